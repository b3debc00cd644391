#include "app/Program.h"

#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/MainWindow.h"
#include "ui/MemoryTestDialog.h"
#include "ui/PortDialog.h"
#include "ui/ProgressDialog.h"

namespace kalvor {

Program::Program(const Seams& seams)
    : port_(seams.line, seams.clock),
      exchange_(port_, seams.clock),
      portConnection_(port_, store_),
      settings_(exchange_, seams.notifier),
      service_(exchange_, settings_, seams.notifier),
      monitor_(exchange_),
      rawSender_(port_, seams.fileChooser) {
    portDialog_ = std::make_unique<PortDialog>(store_, seams.notifier);
    aboutDialog_ = std::make_unique<AboutDialog>();
    progressDialog_ = std::make_unique<ProgressDialog>();
    memoryTestDialog_ = std::make_unique<MemoryTestDialog>();
    configuratorDialog_ = std::make_unique<ConfiguratorDialog>();
    mainWindow_ = std::make_unique<MainWindow>(
        MainWindow::Operations{portConnection_, settings_, service_, monitor_, rawSender_},
        MainWindow::Windows{*portDialog_, *aboutDialog_, *progressDialog_, *memoryTestDialog_,
                            *configuratorDialog_},
        seams.notifier);
}

Program::~Program() = default;

}  // namespace kalvor
