#pragma once

#include "serial/LineWorker.h"
#include "service/ServiceView.h"
#include "settings/SettingsFile.h"
#include "ui/LineControls.h"
#include "ui/TrafficDisplay.h"
#include "ui/WindowThread.h"

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace Ui {
class MainWindow;
}

namespace kalvor {

class AboutDialog;
class ConfiguratorDialog;
class FileChooser;
class FrameFilterMenu;
class IndexSelector;
class LineMonitor;
class LineScan;
class LineScanDialog;
class LineScanStore;
class MemoryTestDialog;
class MonitorControls;
class Notifier;
class PortConnection;
class PortDialog;
class PortStore;
class RawSender;
class RestartWaitAndTransferTestDialog;
class ServiceOperations;
class SettingsOperations;
class SettingsPanel;
class WindowStore;
struct LineScanRequest;
struct PortChoice;

// The main window: reads what the user typed and ticked, starts the operations and shows
// what they report.
class MainWindow : public QMainWindow, public ServiceView {
    Q_OBJECT
public:
    struct Operations {
        LineWorker& worker;
        PortConnection& portConnection;
        SettingsOperations& settings;
        ServiceOperations& service;
        LineMonitor& monitor;
        TrafficLog& traffic;  // what the monitor pane shows
        RawSender& rawSender;
        LineScan& lineScan;
        const LineScanStore& lineScanStore;
        const WindowStore& windowStore;
    };

    // `store` is what the port dialog shows; `fileChooser` the file dialogs; `notifier` the
    // message box as the line worker reaches it.
    MainWindow(const Operations& operations, const PortStore& store, FileChooser& fileChooser,
               Notifier& notifier);
    ~MainWindow() override;

    PortDialog& portDialog() { return *portDialog_; }
    AboutDialog& aboutDialog() { return *aboutDialog_; }
    RestartWaitAndTransferTestDialog& restartWaitAndTransferTestDialog() {
        return *restartWaitAndTransferTestDialog_;
    }
    MemoryTestDialog& memoryTestDialog() { return *memoryTestDialog_; }
    ConfiguratorDialog& configuratorDialog() { return *configuratorDialog_; }
    LineScanDialog& lineScanDialog() { return *lineScanDialog_; }

    // Shows the window once the stored port's open has its outcome, so that what the open has
    // to say comes first.
    void showWhenStarted();

    IndexSelector& indexSelector() { return *indexSelector_; }
    MonitorControls& monitorControls() { return *monitorControls_; }

    void readSettings();
    void writeSettings();
    void saveSettingsFile();
    void loadSettingsFile();
    void readOfflineSettings();
    void writeOfflineSettings();
    void setIndex();
    void cancelIndex();
    void resetToFactory();
    void initMasterCard();
    void runMemoryTest();
    void runTransferTest();
    void startTransferTest();
    void showLineScan();
    void runLineScan(const LineScanRequest& request);
    // Writes the settings fields to the terminals ticked in the scan window.
    void commissionTickedTerminals();
    void saveScanReport();
    void showPortDialog();
    void connectPort(const PortChoice& choice);
    void showAboutBox();
    void showConfigurator();
    // Kept above every other window, where it stays without being moved or resized.
    void showConfiguratorOnTop();
    // The open port's device went away: the caption drops it, the user is told once no
    // operation runs, and the port is watched for its device to come back.
    void portLost(const QString& portName);
    // Reopens the lost port if its device is back; the watch's timer calls it every second.
    void reopenLostPort();

    // Checks the selection as it stands; the index, or 0 once the refusal has been shown.
    int checkedIndex();
    // The index the last check took, valid or not.
    int lastIndex() const;
    void setLastIndex(int index) override;
    void tickDefaultIndex() override;
    void lockOnDefaultIndex() override;
    void clearSettings() override;
    void showSettings(std::uint8_t index, const ControllerSettings& settings) override;
    void clearOfflineSettings() override;
    void showOfflineSettings(const OfflineSettings& settings) override;
    void showRestartWait(const QString& caption) override;
    void hideRestartWait() override;
    void showMemoryTest() override;
    void closeMemoryTest() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts the job on the line worker unless an operation is active; `done` follows on the
    // window thread. `id`, when given, names the job from before it starts (0 when refused).
    void runOperation(std::function<void()> job, std::function<void()> done = {},
                      LineWorker::JobId* id = nullptr);
    // Checks the selection and, when it gives an index, runs the operation on it; `job`, when
    // given, names the job started.
    void runOnSelectedTerminal(const std::function<void(std::uint8_t index)>& operation,
                               LineWorker::JobId* job = nullptr);
    void operationActiveChanged(bool active);
    void addLineControls();
    void connectControls();
    std::array<std::pair<QAction*, TrafficView>, 4> viewItems() const;
    void addTrafficViews();
    // Shows the traffic in `view`; the frame filters only apply to the frames.
    void showView(TrafficView view);
    void showStoredView();
    // The monitor pane takes whatever the window has beyond its default size.
    void growTrafficPane();
    void prepareAtStartup();
    void openStoredPort();
    void showPortState(const QString& portName, bool open);
    // The port's state, and the journal the monitor pane shows if it shows one.
    void showCaption();
    void showLostPortMessage();

    std::unique_ptr<Ui::MainWindow> ui_;
    // As laid out: every control stays where it is when the window grows.
    QSize defaultSize_;
    QRect defaultPaneGeometry_;
    Operations operations_;
    FileChooser& fileChooser_;
    Notifier& notifier_;
    // The secondary windows: this window's children, which Qt deletes with it.
    PortDialog* const portDialog_;
    AboutDialog* const aboutDialog_;
    RestartWaitAndTransferTestDialog* const restartWaitAndTransferTestDialog_;
    MemoryTestDialog* const memoryTestDialog_;
    ConfiguratorDialog* const configuratorDialog_;
    LineScanDialog* const lineScanDialog_;
    LineControls lineControls_;
    WindowThreadServiceView viewFromWorker_;
    WindowThreadTransferTestView transferTestFromWorker_;
    WindowThreadLineScanView lineScanFromWorker_;
    WindowThreadCommissioningView commissioningFromWorker_;
    std::unique_ptr<IndexSelector> indexSelector_;
    std::unique_ptr<SettingsPanel> settingsPanel_;
    std::unique_ptr<MonitorControls> monitorControls_;
    FrameFilterMenu* frameFilterMenu_ = nullptr;  // a child of the view menu
    // The terminal whose settings the fields show, while they show what was read from it.
    std::optional<TerminalRecord> shownTerminal_;
    // The jobs that a window of theirs may stop.
    LineWorker::JobId transferTestJob_ = 0;
    LineWorker::JobId memoryTestJob_ = 0;
    LineWorker::JobId lineScanJob_ = 0;  // a scan or a write to the ticked terminals
    std::uint8_t transferTestIndex_ = 0;
    bool portOpenedAtStartup_ = false;
    bool showWhenStarted_ = false;
    QString portCaption_;
    QString lostPort_;
    bool lostPortMessageDue_ = false;
    QTimer lostPortWatch_;
};

}  // namespace kalvor
