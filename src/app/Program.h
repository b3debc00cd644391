#pragma once

#include "monitor/ExchangeRecorder.h"
#include "monitor/LineMonitor.h"
#include "monitor/RawSender.h"
#include "monitor/TrafficLog.h"
#include "protocol/FrameExchange.h"
#include "serial/LineWorker.h"
#include "serial/PortConnection.h"
#include "serial/PortStore.h"
#include "serial/SerialPort.h"
#include "service/LineScan.h"
#include "service/LineScanStore.h"
#include "service/ServiceOperations.h"
#include "settings/SettingsOperations.h"
#include "ui/WindowStore.h"
#include "ui/WindowThread.h"

#include <memory>

namespace kalvor {

class AboutDialog;
class Clock;
class ConfiguratorDialog;
class FileChooser;
class LineDevice;
class LineScanDialog;
class MainWindow;
class MemoryTestDialog;
class Notifier;
class PortDialog;
class RestartWaitAndTransferTestDialog;

// What the program touches of the outside world; main() gives the real ones, tests fakes.
struct Seams {
    LineDevice& line;
    Clock& clock;
    Notifier& notifier;
    FileChooser& fileChooser;
    // Tests run the line work at once on their own thread, on the simulated line's clock.
    LineWorker::Mode lineWork = LineWorker::Mode::OwnThread;
    // The settings store; the line device must look its devices up in a copy of this one.
    PortStore store = PortStore();
};

// The whole program: the port, the frame exchange, the line worker, the operations and the
// windows, created in their order and kept until it ends.
class Program {
public:
    explicit Program(const Seams& seams);
    // Ends as shutDown(), waiting as long as the line work takes.
    ~Program();

    // Ends the program's line work within `limitMs` (negative: however long it takes): the
    // windows go, the job under way is abandoned after the byte in flight, nothing more goes on
    // the line and the port is closed. False when a device call that cannot be cut short still
    // holds the line worker; the process must then end without waiting for it.
    bool shutDown(int limitMs = 1000);

    MainWindow& mainWindow() { return *mainWindow_; }
    // The other windows, which the main window owns.
    PortDialog& portDialog();
    AboutDialog& aboutDialog();
    RestartWaitAndTransferTestDialog& restartWaitAndTransferTestDialog();
    MemoryTestDialog& memoryTestDialog();
    ConfiguratorDialog& configuratorDialog();
    LineScanDialog& lineScanDialog();

    LineWorker& lineWorker() { return worker_; }
    SerialPort& port() { return port_; }
    FrameExchange& exchange() { return exchange_; }
    RawSender& rawSender() { return rawSender_; }

private:
    // Before the windows that show it and the line work that records into it.
    TrafficLog traffic_;
    WindowThreadNotifier notifier_;
    Clock& clock_;
    PortStore store_;
    SerialPort port_;
    LineWorker worker_;
    FrameExchange exchange_;
    PortConnection portConnection_;
    SettingsOperations settings_;
    ServiceOperations service_;
    LineMonitor monitor_;
    RawSender rawSender_;
    ExchangeRecorder exchangeRecorder_;
    LineScan lineScan_;
    LineScanStore lineScanStore_;
    WindowStore windowStore_;
    std::unique_ptr<MainWindow> mainWindow_;
};

}  // namespace kalvor
