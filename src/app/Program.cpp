#include "app/Program.h"

#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/LineScanDialog.h"
#include "ui/MainWindow.h"
#include "ui/MemoryTestDialog.h"
#include "ui/PortDialog.h"
#include "ui/ProgressDialog.h"

namespace kalvor {

Program::Program(const Seams& seams)
    : notifier_(seams.notifier),
      store_(seams.store),
      port_(seams.line, seams.clock),
      worker_(seams.lineWork, port_.stopFlag()),
      exchange_(port_, seams.clock),
      portConnection_(port_, store_),
      settings_(exchange_, notifier_),
      service_(exchange_, settings_, notifier_),
      monitor_(exchange_),
      rawSender_(port_, seams.fileChooser),
      lineScan_(exchange_) {
    portDialog_ = std::make_unique<PortDialog>(store_, notifier_);
    aboutDialog_ = std::make_unique<AboutDialog>();
    progressDialog_ = std::make_unique<ProgressDialog>();
    memoryTestDialog_ = std::make_unique<MemoryTestDialog>();
    configuratorDialog_ = std::make_unique<ConfiguratorDialog>();
    lineScanDialog_ = std::make_unique<LineScanDialog>();
    mainWindow_ = std::make_unique<MainWindow>(
        MainWindow::Operations{worker_, portConnection_, settings_, service_, monitor_, rawSender_,
                               lineScan_, lineScanStore_},
        MainWindow::Windows{*portDialog_, *aboutDialog_, *progressDialog_, *memoryTestDialog_,
                            *configuratorDialog_, *lineScanDialog_, seams.fileChooser},
        notifier_);
    port_.setLostHandler([this](const QString& portName) {
        MainWindow* window = mainWindow_.get();
        postToWindowThread(window, [window, portName] { window->portLost(portName); });
    });
}

Program::~Program() {
    notifier_.setClosing();
    // The port closes on the thread it was opened on.
    worker_.shutDown([this] { port_.close(); });
}

}  // namespace kalvor
