#include "app/Program.h"
#include "protocol/Cp1251.h"
#include "serial/QSerialLineDevice.h"
#include "serial/QtClock.h"
#include "ui/DialogFileChooser.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (!kalvor::wireCodecAvailable()) {
        QMessageBox::critical(nullptr, QStringLiteral("Kalvor"),
                              QStringLiteral("This system cannot convert text to Windows-1251, "
                                             "the terminals' code page: Kalvor cannot work. "
                                             "Qt needs its ICU support installed."));
        return 1;
    }
    kalvor::QtClock clock;
    kalvor::QSerialLineDevice line{kalvor::PortStore()};
    kalvor::MessageBoxNotifier notifier;
    kalvor::DialogFileChooser fileChooser;
    kalvor::Program program(kalvor::Seams{line, clock, notifier, fileChooser});
    program.mainWindow().show();
    return application.exec();
}
