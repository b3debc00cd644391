#include "app/Program.h"
#include "serial/QSerialLineDevice.h"
#include "serial/QtClock.h"
#include "ui/DialogFileChooser.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    kalvor::QtClock clock;
    kalvor::QSerialLineDevice line{kalvor::PortStore()};
    kalvor::MessageBoxNotifier notifier;
    kalvor::DialogFileChooser fileChooser;
    kalvor::Program program(kalvor::Seams{line, clock, notifier, fileChooser});
    program.mainWindow().show();
    return application.exec();
}
