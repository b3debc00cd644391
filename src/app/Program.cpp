/*
 * Builds the program's objects from the seams and wires the port's traffic and loss reports to the
 * main window through the line worker. It also takes all of this down again. The port passes each
 * moved byte to the exchange recorder, which is flushed after every job; the finished runs are
 * posted to the window's traffic display. The dialog accessors all reach through the main window,
 * so they need mainWindow_ to be set.
 */
#include "app/Program.h"

#include "serial/Clock.h"
#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/LineScanDialog.h"
#include "ui/MainWindow.h"
#include "ui/MemoryTestDialog.h"
#include "ui/MonitorControls.h"
#include "ui/PortDialog.h"
#include "ui/RestartWaitAndTransferTestDialog.h"

namespace kalvor {

// Members initialise in their declaration order, not the order of this list. The recorder's sink
// and the lost handler read mainWindow_ only when they run, not here.
Program::Program(const Seams& seams)
    : notifier_(seams.notifier, worker_),
      clock_(seams.clock),
      store_(seams.store),
      port_(seams.line, seams.clock),
      worker_(seams.lineWork, port_.stopFlag()),
      exchange_(port_, seams.clock),
      portConnection_(port_, store_),
      settings_(exchange_, notifier_),
      service_(exchange_, settings_, notifier_),
      monitor_(exchange_),
      rawSender_(port_, seams.fileChooser),
      exchangeRecorder_(
          [this](const QByteArray& bytes, TrafficLog::Direction direction, qint64 timeMs) {
              // In the monitor's queue, so that the log takes the runs in the line's order.
              worker_.reportToWindowAtOnce([this, bytes, direction, timeMs] {
                  mainWindow_->monitorControls().display().recordExchange(bytes, direction, timeMs);
              });
          }),
      lineScan_(exchange_) {
    // Before the window, whose start already gives the line work jobs.
    port_.setTap(&exchangeRecorder_);
    // Ending a run at each job's end keeps the bytes of two jobs out of one run. The log also gets
    // the run without waiting for the next change of direction.
    worker_.setAfterEachJob([this] { exchangeRecorder_.flush(); });
    mainWindow_ = std::make_unique<MainWindow>(
        MainWindow::Operations{worker_, portConnection_, settings_, service_, monitor_, traffic_,
                               rawSender_, lineScan_, lineScanStore_, windowStore_},
        store_, seams.fileChooser, notifier_);
    // The loss is passed to the window through the worker instead of being called directly. The
    // posted call carries copies of the raw window pointer and the port name.
    port_.setLostHandler([this](const QString& portName) {
        worker_.reportToWindowAtOnce(
            [window = mainWindow_.get(), portName] { window->portLost(portName); });
    });
}

PortDialog& Program::portDialog() {
    return mainWindow_->portDialog();
}

AboutDialog& Program::aboutDialog() {
    return mainWindow_->aboutDialog();
}

RestartWaitAndTransferTestDialog& Program::restartWaitAndTransferTestDialog() {
    return mainWindow_->restartWaitAndTransferTestDialog();
}

MemoryTestDialog& Program::memoryTestDialog() {
    return mainWindow_->memoryTestDialog();
}

ConfiguratorDialog& Program::configuratorDialog() {
    return mainWindow_->configuratorDialog();
}

LineScanDialog& Program::lineScanDialog() {
    return mainWindow_->lineScanDialog();
}

// With a limit of -1 this waits however long the worker takes; it runs even when main() has
// already called shutDown().
Program::~Program() {
    shutDown(-1);
}

// The windows are hidden first, so nothing new is started from them while the worker stops. The
// first callback abandons the port and interrupts the clock to cut the job under way short. The
// second one closes the port.
bool Program::shutDown(int limitMs) {
    // Whatever runs is abandoned: no window of it comes back.
    for (QWidget* window :
         std::initializer_list<QWidget*>{&lineScanDialog(), &configuratorDialog(),
                                         &memoryTestDialog(), &restartWaitAndTransferTestDialog(),
                                         &aboutDialog(), &portDialog(), mainWindow_.get()}) {
        window->hide();
    }
    return worker_.shutDown(
        [this] {
            port_.abandon();
            clock_.interrupt();
        },
        // The port closes on the thread it was opened on.
        [this] { port_.close(); }, limitMs);
}

}  // namespace kalvor
