/*
 * Starts kalvor by parsing the command line twice. The first parse reads raw argv, so help and
 * version need no display; the second runs after QApplication has taken out its own options.
 * main() then checks the Windows-1251 codec and builds the port store, clock, line device,
 * notifier and file chooser. These go to Program before the event loop runs. The exit status is
 * the event loop's, 0 or 2 for an answered or refused command line, or 1 without the codec.
 */
#include "app/CommandLine.h"
#include "app/Program.h"
#include "monitor/TrafficMemory.h"
#include "protocol/Cp1251.h"
#include "serial/PortLineDevice.h"
#include "serial/QtClock.h"
#include "ui/DialogFileChooser.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxNotifier.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Decoded with the local 8-bit encoding, the same one print() uses on the way out.
QStringList argumentList(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The answer to a command line that asks for no window, and the exit status.
int answer(const kalvor::CommandLine& commandLine, kalvor::CommandLine::Outcome outcome) {
    // main() calls this only for outcomes other than Run; Run shares the refusal branch so the
    // switch covers every value.
    switch (outcome) {
        case kalvor::CommandLine::Outcome::ShowHelp:
            print(stdout, commandLine.helpText());
            return 0;
        case kalvor::CommandLine::Outcome::ShowVersion:
            print(stdout, commandLine.versionText());
            return 0;
        case kalvor::CommandLine::Outcome::Refuse:
        case kalvor::CommandLine::Outcome::Run:
            break;
    }
    print(stderr, commandLine.refusal());
    return kalvor::CommandLine::ExitBadOptions;
}

}  // namespace

int main(int argc, char* argv[]) {
    kalvor::CommandLine early;
    const auto earlyOutcome = early.parse(argumentList(argc, argv));
    // A refusal made only of Qt-style options goes on to QApplication, which takes those options
    // out. Any other refusal, and help or version, is answered here without a window system.
    if (earlyOutcome != kalvor::CommandLine::Outcome::Run &&
        !(earlyOutcome == kalvor::CommandLine::Outcome::Refuse &&
          early.refusedOnlyQtStyleOptions())) {
        return answer(early, earlyOutcome);
    }

    QApplication application(argc, argv);
    // The application has taken its own options out.
    kalvor::CommandLine commandLine;
    // Parsed again because words such as -platform are gone from these arguments; this parse alone
    // decides whether the program runs.
    const auto outcome = commandLine.parse(QCoreApplication::arguments());
    if (outcome != kalvor::CommandLine::Outcome::Run) {
        return answer(commandLine, outcome);
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kalvor-256.png")));
    if (!kalvor::wireCodecAvailable()) {
        QMessageBox::critical(nullptr, QStringLiteral("Kalvor"),
                              QStringLiteral("This system cannot convert text to Windows-1251, "
                                             "the terminals' code page: Kalvor cannot work. "
                                             "Qt needs its ICU support installed."));
        return 1;
    }
    const QString& portDevice = commandLine.options().portDevice;
    // With --port /dev/ttyUSB0 the store maps the name COM1 to that device for this run only;
    // without it no run device is set.
    const kalvor::PortStore store(kalvor::PortStore::DefaultKey,
                                  portDevice.isEmpty() ? std::nullopt
                                                       : std::optional(kalvor::PortStore::RunDevice{
                                                             QStringLiteral("COM1"), portDevice}));
    // What the monitor holds beyond the limit waits in the cache folder.
    kalvor::TrafficMemory::setLimit(kalvor::loadTrafficMemoryLimit());
    kalvor::TrafficMemory::removeStaleFiles();
    kalvor::QtClock clock;
    kalvor::PortLineDevice line{store};
    kalvor::MessageBoxNotifier notifier;
    kalvor::DialogFileChooser fileChooser;
    // Program gets the same store the line device was built from, which Seams requires.
    kalvor::Program program(kalvor::Seams{line, clock, notifier, fileChooser,
                                          kalvor::LineWorker::Mode::OwnThread, store});
    program.mainWindow().showWhenStarted();
    const int status = QApplication::exec();
    // Waits at most the default limit of 1000 ms for the line work to end.
    if (!program.shutDown()) {
        // The line worker is stuck in a device call; the system closes the port with the
        // process.
        std::fflush(nullptr);
        // std::_Exit runs no destructors, so Program's destructor, which would wait without a
        // limit, is skipped. It also flushes no streams, hence the fflush before it.
        std::_Exit(status);
    }
    return status;
}
