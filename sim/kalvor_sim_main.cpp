// kalvor-sim: the terminals of an access-control line, simulated in real time on a
// pseudo-terminal (or a serial device) that Kalvor opens as its port, or served over TCP.
#include "Bus.h"
#include "HostSystem.h"
#include "KalvorVersion.h"
#include "LineServer.h"
#include "RealTimeDriver.h"
#include "SimulatorOptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// As fast as the model allows: a byte takes 10 us, which no real-time timer notices.
constexpr std::uint32_t UnpacedBaud = 1'000'000;

// ExitFailure covers a port, link or server that cannot be set up and a device lost while running;
// ExitBadOptions covers options the command line refuses.
constexpr int ExitFailure = 1;
constexpr int ExitBadOptions = 2;

// Every line at once, so that whoever reads the log sees it as it happens.
void printLine(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Unlike printLine, errors are not flushed here.
void printError(const QString& text) {
    std::fputs(QStringLiteral("kalvor-sim: %1\n").arg(text).toUtf8().constData(), stderr);
}

// Each terminal shows as its index byte and its type code in two upper-case hex digits, e.g. index
// 'G' with type 0x0a gives "terminals G type 0A; 9600 baud". An unprintable index comes out as
// <XX>.
QString describeLine(const sim::SimulatorOptions& options) {
    QStringList terminals;
    for (const sim::TerminalSetup& setup : options.terminals) {
        terminals.append(QStringLiteral("%1 type %2")
                             .arg(sim::describeBytes(QByteArray(1, char(setup.index))))
                             .arg(QString::number(setup.typeCode, 16)
                                      .rightJustified(2, QLatin1Char('0'))
                                      .toUpper()));
    }
    return QStringLiteral("terminals %1; %2")
        .arg(terminals.join(QStringLiteral(", ")),
             options.paced ? QStringLiteral("9600 baud") : QStringLiteral("unpaced"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalvor-sim"));
    QCoreApplication::setApplicationVersion(QLatin1String(KalvorVersion));

    sim::SimulatorCommandLine commandLine;
    switch (commandLine.parse(QCoreApplication::arguments())) {
        case sim::SimulatorCommandLine::Outcome::ShowHelp:
            std::fputs(commandLine.helpText().toUtf8().constData(), stdout);
            return 0;
        case sim::SimulatorCommandLine::Outcome::ShowVersion:
            printLine(QStringLiteral("kalvor-sim ") + QCoreApplication::applicationVersion());
            return 0;
        case sim::SimulatorCommandLine::Outcome::Refuse:
            printError(commandLine.error());
            printError(QStringLiteral("try 'kalvor-sim --help' for the options"));
            return ExitBadOptions;
        case sim::SimulatorCommandLine::Outcome::Run:
            break;
    }
    const sim::SimulatorOptions& options = commandLine.options();

    // Paced runs keep real 9600-baud byte times; unpaced ones shrink each byte to 10 us.
    sim::Bus bus(options.paced ? sim::DefaultBaud : UnpacedBaud);
    for (const sim::TerminalSetup& setup : options.terminals) {
        sim::Terminal& terminal = bus.addTerminal(setup.index, setup.typeCode);
        terminal.setTimings(setup.timings);
        terminal.setFaults(setup.faults);
        // Without a card in the options, the terminal's presented card is left as it is.
        if (setup.presentedCard) {
            terminal.setPresentedCard(setup.presentedCard);
        }
    }
    bus.setNoise(options.noise);

    std::unique_ptr<sim::HostPort> port;
    std::optional<sim::DeviceLink> link;
    std::unique_ptr<sim::StopSignals> stopSignals;
    std::unique_ptr<sim::LineServer> server;
    // Any runtime_error while setting up the stop signals, port, link or server ends the run with
    // ExitFailure before anything is written to stdout.
    try {
        stopSignals = std::make_unique<sim::StopSignals>();
        // With no device given, a fresh pseudo-terminal becomes the port that Kalvor opens.
        port = options.device.isEmpty() ? sim::HostPort::openPseudoTerminal()
                                        : sim::HostPort::openSerialDevice(options.device);
        if (!options.link.isEmpty()) {
            link.emplace(options.link, port->devicePath());
        }
        if (options.listenPort) {
            server = std::make_unique<sim::LineServer>(port->devicePath(), *options.listenPort,
                                                       printLine);
        }
    } catch (const std::runtime_error& error) {
        printError(QString::fromLocal8Bit(error.what()));
        return ExitFailure;
    }

    // The first line printed is where to connect: the server's address when serving over TCP, the
    // device path otherwise. The second line describes the line.
    printLine(server ? server->address() : port->devicePath());
    printLine(QStringLiteral("kalvor-sim: %1%2%3")
                  .arg(describeLine(options),
                       options.link.isEmpty() ? QString()
                                              : QStringLiteral("; linked from ") + options.link,
                       server ? QStringLiteral("; served on ") + server->address() : QString()));

    // The driver logs through printLine; losing the device prints the reason to stderr and exits
    // with ExitFailure.
    sim::RealTimeDriver driver(bus, *port, printLine);
    QObject::connect(&driver, &sim::RealTimeDriver::deviceLost, &application,
                     [](const QString& reason) {
                         printError(reason);
                         QCoreApplication::exit(ExitFailure);
                     });
    // Stop signals arrive as readable data on a descriptor, so stopping runs inside the event
    // loop: pending output is printed first, then the name of the signal taken, and the exit code
    // is 0.
    QSocketNotifier stopRequested(stopSignals->descriptor(), QSocketNotifier::Read);
    QObject::connect(&stopRequested, &QSocketNotifier::activated, &application, [&] {
        driver.printPending();
        printLine(QStringLiteral("kalvor-sim: stopped by ") + stopSignals->take());
        QCoreApplication::exit(0);
    });
    // Returns the code passed to QCoreApplication::exit.
    return application.exec();
}
