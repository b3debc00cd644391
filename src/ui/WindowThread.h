#pragma once

#include "monitor/LineMonitor.h"
#include "protocol/Notifier.h"
#include "service/LineScanView.h"
#include "service/ServiceView.h"
#include "settings/SettingsOperations.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <type_traits>

namespace kalvor {

// Runs `task` on the window thread and waits for it: at once when already there (the tests'
// line work, and the window's own calls).
template <class Task>
auto onWindowThread(Task task) -> std::invoke_result_t<Task> {
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread()) {
        return task();
    }
    if constexpr (std::is_void_v<std::invoke_result_t<Task>>) {
        QMetaObject::invokeMethod(application, std::move(task), Qt::BlockingQueuedConnection);
    } else {
        std::invoke_result_t<Task> result{};
        QMetaObject::invokeMethod(application, std::move(task), Qt::BlockingQueuedConnection,
                                  &result);
        return result;
    }
}

// Hands `task` to the window thread without waiting for it: at once when already there.
template <class Task>
void postToWindowThread(QObject* context, Task task) {
    if (QThread::currentThread() == context->thread()) {
        task();
    } else {
        QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
    }
}

// The message box for the line worker: the worker waits until it is closed. Once the program
// is closing, messages are dropped rather than shown over a window that is going away.
class WindowThreadNotifier : public Notifier {
public:
    explicit WindowThreadNotifier(Notifier& notifier) : notifier_(notifier) {}
    void showMessage(const QString& text) override;
    void setClosing() { closing_ = true; }

private:
    Notifier& notifier_;
    std::atomic<bool> closing_{false};
};

// The main window as the operations on the line worker see it.
class WindowThreadServiceView : public ServiceView {
public:
    explicit WindowThreadServiceView(ServiceView& view) : view_(view) {}

    int checkedIndex() override;
    int lastIndex() const override;
    void clearSettings() override;
    void showSettings(const ControllerSettings& settings) override;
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
};

class WindowThreadTransferTestView : public TransferTestView {
public:
    explicit WindowThreadTransferTestView(TransferTestView& view) : view_(view) {}

    void transferTestStarts(int progressSteps) override;
    void transferProgressStep() override;
    void transferTestFailed() override;
    void transferTestPassed() override;
    void transferTestErrors(int rejected, int corrupted) override;
    void transferTestStopped(int rejected, int corrupted) override;

private:
    TransferTestView& view_;
};

// The scan window for the line worker. The scan needs nothing back from the window, so its
// reports are handed over in order without holding up the line; `window` is the object they
// go to, and they are dropped once it is gone.
class WindowThreadLineScanView : public LineScanView {
public:
    WindowThreadLineScanView(LineScanView& view, QObject& window) : view_(view), window_(window) {}

    void scanStarts(int indexCount) override;
    void indexesProbed(int probed) override;
    void found(const ScanFinding& finding) override;

private:
    LineScanView& view_;
    QObject& window_;
};

// The scan window as a write to many terminals reports to it; handed over in order, like the
// scan's reports.
class WindowThreadCommissioningView : public CommissioningView {
public:
    WindowThreadCommissioningView(CommissioningView& view, QObject& window)
        : view_(view), window_(window) {}

    void terminalWriteStarts(std::uint8_t index) override;
    void terminalWritten(std::uint8_t index, const TerminalWriteResult& result) override;

private:
    CommissioningView& view_;
    QObject& window_;
};

class WindowThreadMonitorView : public MonitorView {
public:
    explicit WindowThreadMonitorView(MonitorView& view) : view_(view) {}

    void showReceived(const QByteArray& bytes) override;
    void echoAcknowledgement(const QByteArray& bytes) override;

private:
    MonitorView& view_;
};

}  // namespace kalvor
