/*
 * Checks how SimulatorCommandLine turns kalvor-sim's arguments into SimulatorOptions. Times given
 * in seconds are rounded to whole microseconds and are refused if they round to zero where zero is
 * not allowed, or if they are not above 0 and up to 3600. --listen takes a port from 0 to 65535
 * but not together with --device. Each test parses with a fresh SimulatorCommandLine and reads
 * error() after Refuse or options() after Run.
 */
#include "SimulatorOptions.h"

#include <QtTest>

using namespace sim;

namespace {

// Puts the program name first, where parse expects it, ahead of the options.
SimulatorCommandLine::Outcome parse(SimulatorCommandLine& commandLine, const QStringList& options) {
    return commandLine.parse(QStringList{QStringLiteral("kalvor-sim")} + options);
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesTimesOutOfRange_data();
    void refusesTimesOutOfRange();
    void takesTimesInWholeMicroseconds_data();
    void takesTimesInWholeMicroseconds();
    void listensOnAPort_data();
    void listensOnAPort();
};

void OptionsTest::refusesTimesOutOfRange_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    // Both 1e-9 and 0.0000004 are under half a microsecond and round to 0.
    const QString tooShort = QStringLiteral("rounds to 0 microseconds; the shortest is 0.000001");
    QTest::newRow("noise gap under half a microsecond")
        << QStringList{"--noise", "1e-9"} << "--noise: \"1e-9\" " + tooShort;
    QTest::newRow("sensor packets under half a microsecond apart")
        << QStringList{"--sensor-packets", "0.0000004"}
        << "--sensor-packets: \"0.0000004\" " + tooShort;
    // In the per-terminal form the error quotes only the time after the index.
    QTest::newRow("one terminal's sensor packets")
        << QStringList{"--terminal", "G:15", "--terminal", "H:50", "--sensor-packets", "H:1e-9"}
        << "--sensor-packets: \"1e-9\" " + tooShort;
    // Anything past 3600 s, infinity included, gets the range message instead.
    QTest::newRow("noise gap over an hour")
        << QStringList{"--noise", "3600.1"}
        << QStringLiteral("--noise: \"3600.1\" is not a time in seconds above 0 and up to 3600");
    QTest::newRow("endless noise gap")
        << QStringList{"--noise", "inf"}
        << QStringLiteral("--noise: \"inf\" is not a time in seconds above 0 and up to 3600");
}

void OptionsTest::refusesTimesOutOfRange() {
    QFETCH(QStringList, options);
    QFETCH(QString, error);

    SimulatorCommandLine commandLine;
    QCOMPARE(parse(commandLine, options), SimulatorCommandLine::Outcome::Refuse);
    QCOMPARE(commandLine.error(), error);
}

void OptionsTest::takesTimesInWholeMicroseconds_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<std::int64_t>("noiseGapUs");
    QTest::addColumn<std::int64_t>("packetIntervalUs");
    QTest::addColumn<std::int64_t>("restartUs");

    // The restart time used when --restart-time is not given, taken from TerminalTimings' default.
    const std::int64_t defaultRestartUs = TerminalTimings{}.restartUs;
    QTest::newRow("shortest noise gap") << QStringList{"--noise", "0.000001"} << std::int64_t(1)
                                        << std::int64_t(0) << defaultRestartUs;
    QTest::newRow("longest noise gap")
        << QStringList{"--noise", "3600"} << std::int64_t(3'600'000'000) << std::int64_t(0)
        << defaultRestartUs;
    // 0.0000006 s is 0.6 us and rounds to 1, while 0.4 us rounds to 0 and is refused.
    QTest::newRow("sensor packets rounded up to a microsecond")
        << QStringList{"--sensor-packets", "0.0000006"} << std::int64_t(0) << std::int64_t(1)
        << defaultRestartUs;
    // Where no time is a time, rounding to none is fine.
    QTest::newRow("restart at once") << QStringList{"--restart-time", "1e-9"} << std::int64_t(0)
                                     << std::int64_t(0) << std::int64_t(0);
}

void OptionsTest::takesTimesInWholeMicroseconds() {
    QFETCH(QStringList, options);
    QFETCH(std::int64_t, noiseGapUs);
    QFETCH(std::int64_t, packetIntervalUs);
    QFETCH(std::int64_t, restartUs);

    SimulatorCommandLine commandLine;
    QCOMPARE(parse(commandLine, options), SimulatorCommandLine::Outcome::Run);
    const SimulatorOptions& parsed = commandLine.options();
    // Without --noise, noise stays unset and is compared here as 0.
    QCOMPARE(parsed.noise ? parsed.noise->meanGapUs : 0, noiseGapUs);
    // Even without --terminal the options hold one terminal, whose packet interval is 0 unless
    // --sensor-packets sets it.
    QCOMPARE(parsed.terminals.size(), std::size_t(1));
    QCOMPARE(parsed.terminals[0].faults.sensorPackets.intervalUs, packetIntervalUs);
    QCOMPARE(parsed.terminals[0].timings.restartUs, restartUs);
}

void OptionsTest::listensOnAPort_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("port");  // -1: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("a port") << QStringList{"--listen", "4001"} << 4001 << QString();
    // 0 is accepted as a port, as the row's name says.
    QTest::newRow("any free port") << QStringList{"--listen", "0"} << 0 << QString();
    QTest::newRow("past the last port")
        << QStringList{"--listen", "65536"} << -1
        << QStringLiteral("--listen: \"65536\" is not a port from 0 to 65535");
    QTest::newRow("on a serial device")
        << QStringList{"--device", "/dev/ttyUSB1", "--listen", "4001"} << -1
        << QStringLiteral("--listen: the line is on a serial device already");
}

void OptionsTest::listensOnAPort() {
    QFETCH(QStringList, options);
    QFETCH(int, port);
    QFETCH(QString, error);

    SimulatorCommandLine commandLine;
    // A negative port marks a row that must be refused with exactly its error text.
    if (port < 0) {
        QCOMPARE(parse(commandLine, options), SimulatorCommandLine::Outcome::Refuse);
        QCOMPARE(commandLine.error(), error);
        return;
    }
    QCOMPARE(parse(commandLine, options), SimulatorCommandLine::Outcome::Run);
    QCOMPARE(commandLine.options().listenPort, std::optional<std::uint16_t>(port));
}

int runOptionTests(int argc, char** argv) {
    OptionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_options.moc"
