#include "DialogFileChooser.h"
#include "MessageBoxNotifier.h"
#include "Program.h"
#include "QSerialLineDevice.h"
#include "QtClock.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QtClock clock;
    QSerialLineDevice line(PortNames(QStringLiteral("Software\\Kalvor")));
    MessageBoxNotifier notifier;
    DialogFileChooser fileChooser;
    Program program(Seams{line, clock, notifier, fileChooser});
    program.mainWindow().show();
    return application.exec();
}
