#pragma once

#include "monitor/LineMonitor.h"
#include "protocol/Notifier.h"
#include "serial/LineWorker.h"
#include "service/LineScanView.h"
#include "service/ServiceView.h"
#include "settings/SettingsOperations.h"

namespace kalvor {

// The message box as line work reaches it: handed to the window in order with the job's other
// reports, never waited for, since no job goes on the line after a message; the window's own
// messages are shown at once.
class WindowThreadNotifier : public Notifier {
public:
    WindowThreadNotifier(Notifier& notifier, LineWorker& worker)
        : notifier_(notifier), worker_(worker) {}
    void showMessage(const QString& text) override;

private:
    Notifier& notifier_;
    LineWorker& worker_;
};

// The main window as the operations on the line worker report to it.
class WindowThreadServiceView : public ServiceView {
public:
    WindowThreadServiceView(ServiceView& view, LineWorker& worker) : view_(view), worker_(worker) {}

    void clearSettings() override;
    void showSettings(std::uint8_t index, const ControllerSettings& settings) override;
    void clearOfflineSettings() override;
    void showOfflineSettings(const OfflineSettings& settings) override;
    void showRestartWait(const QString& caption) override;
    void hideRestartWait() override;
    void tickDefaultIndex() override;
    void lockOnDefaultIndex() override;
    void setLastIndex(int index) override;
    void showMemoryTest() override;
    void closeMemoryTest() override;

private:
    ServiceView& view_;
    LineWorker& worker_;
};

class WindowThreadTransferTestView : public TransferTestView {
public:
    WindowThreadTransferTestView(TransferTestView& view, LineWorker& worker)
        : view_(view), worker_(worker) {}

    void transferTestStarts(int progressSteps) override;
    void transferProgressStep() override;
    void transferTestFailed() override;
    void transferTestPassed() override;
    void transferTestErrors(int rejected, int corrupted) override;
    void transferTestStopped(int rejected, int corrupted) override;

private:
    TransferTestView& view_;
    LineWorker& worker_;
};

class WindowThreadLineScanView : public LineScanView {
public:
    WindowThreadLineScanView(LineScanView& view, LineWorker& worker)
        : view_(view), worker_(worker) {}

    void scanStarts(int indexCount) override;
    void indexesProbed(int probed) override;
    void found(const ScanFinding& finding) override;

private:
    LineScanView& view_;
    LineWorker& worker_;
};

class WindowThreadCommissioningView : public CommissioningView {
public:
    WindowThreadCommissioningView(CommissioningView& view, LineWorker& worker)
        : view_(view), worker_(worker) {}

    void terminalWriteStarts(std::uint8_t index) override;
    void terminalWritten(std::uint8_t index, const TerminalWriteResult& result) override;

private:
    CommissioningView& view_;
    LineWorker& worker_;
};

// The monitor's reports are not held back by an operation's message box: the pane shows what
// the monitor takes and answers while the box is open.
class WindowThreadMonitorView : public MonitorView {
public:
    WindowThreadMonitorView(MonitorView& view, LineWorker& worker) : view_(view), worker_(worker) {}

    void showReceived(const QByteArray& bytes) override;
    void echoAcknowledgement(const QByteArray& bytes) override;

private:
    MonitorView& view_;
    LineWorker& worker_;
};

}  // namespace kalvor
