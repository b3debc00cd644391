// kalvor-sim as a user runs it: its command line, its device and link, its answers in real
// time, and a clean stop.
#include "Frames.h"
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every wait in this file is bounded by this: each read loop, each write flush and each wait for a
// refused simulator to exit. A silent or hung simulator therefore fails a check after three
// seconds instead of stalling the run.
constexpr int AnswerTimeoutMs = 3'000;

// Reads until `count` bytes have come or the time is up.
QByteArray readBytes(QSerialPort& port, qsizetype count) {
    // What has arrived is returned even when it is short, so a short answer shows up in QCOMPARE
    // as the bytes that did come. Because readAll takes everything waiting, the result can also be
    // longer than count.
    QByteArray bytes;
    QDeadlineTimer deadline(AnswerTimeoutMs);
    while (bytes.size() < count && !deadline.hasExpired()) {
        // Buffered bytes are taken without blocking. Otherwise waitForReadyRead gets only what is
        // left of the deadline, so the loop as a whole never outlasts AnswerTimeoutMs.
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(int(deadline.remainingTime()))) {
            bytes += port.readAll();
        }
    }
    return bytes;
}

// The write is flushed before the caller goes on to read, so any time measured by the caller
// includes the bytes leaving the port.
void send(QSerialPort& port, const QByteArray& bytes) {
    port.write(bytes);
    QVERIFY(port.waitForBytesWritten(AnswerTimeoutMs));
}

}  // namespace

class KalvorSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badCommandLinesAreRefused_data();
    void badCommandLinesAreRefused();
    void answersOnItsLinkInRealTimeAndCleansUpOnStop();
    void neverReplacesAFileWithItsLink();
};

// Each row pairs a command line with the first line of standard error it must produce.
void KalvorSimTest::badCommandLinesAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QStringLiteral("kalvor-sim: Unknown option 'bogus'.");
    QTest::newRow("terminal without type")
        << QStringList{"--terminal", "H"}
        << QStringLiteral(
               "kalvor-sim: --terminal: \"H\" is not I:TT (an index from G to ~, a "
               "type code in hex)");
    QTest::newRow("index below G")
        << QStringList{"--terminal", "F:15"}
        << QStringLiteral(
               "kalvor-sim: --terminal: \"F\" is not a terminal index (one "
               "character from G to ~)");
    QTest::newRow("rate above 1") << QStringList{"--reject", "1.5"}
                                  << QStringLiteral(
                                         "kalvor-sim: --reject: \"1.5\" is not a rate "
                                         "from 0 to 1");
    QTest::newRow("fault for a terminal not on the line")
        << QStringList{"--terminal", "H:50", "--drop-acks", "G:0.1"}
        << QStringLiteral("kalvor-sim: --drop-acks: no terminal G on the line");
    QTest::newRow("short card number")
        << QStringList{"--master-card", "0123"}
        << QStringLiteral("kalvor-sim: --master-card: \"0123\" is not 10 hex digits");
    QTest::newRow("unknown reply fault")
        << QStringList{"--bad-reply", "late"}
        << QStringLiteral(
               "kalvor-sim: --bad-reply: \"late\" is not one of wrong-separator, "
               "no-end, short, not-hex");
    QTest::newRow("unpaced serial device")
        << QStringList{"--no-pace", "--device", "/dev/null"}
        << QStringLiteral("kalvor-sim: --no-pace: a serial device keeps its own pace");
    QTest::newRow("stray argument")
        << QStringList{"G:15"} << QStringLiteral("kalvor-sim: unexpected argument \"G:15\"");
}

// A refused command line must exit normally with code 2 and print nothing on standard output. Only
// the first line of standard error is compared, so anything printed after it is not checked.
void KalvorSimTest::badCommandLinesAreRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess simulator;
    simulator.start(SimulatorProcess::program(), arguments);
    QVERIFY(simulator.waitForFinished(AnswerTimeoutMs));
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.exitCode(), 2);
    QCOMPARE(simulator.readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromUtf8(simulator.readAllStandardError()).section(QLatin1Char('\n'), 0, 0),
             message);
}

// The link is made to point at /dev/null first, so the run must replace a symbolic link that
// already exists.
void KalvorSimTest::answersOnItsLinkInRealTimeAndCleansUpOnStop() {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("COM1"));
    // A link left behind by an earlier run is replaced.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    SimulatorProcess simulator(
        {"--terminal", "G:15", "--terminal", "H:50", "--bad-reply", "H:short", "--link", link});
    QVERIFY2(simulator.devicePath().startsWith(QStringLiteral("/dev/")),
             qPrintable(simulator.log()));
    // The link now leads to the simulator's own device, not to /dev/null.
    QCOMPARE(QFileInfo(link).symLinkTarget(), simulator.devicePath());

    QSerialPort port(link);
    port.setBaudRate(9600);
    QVERIFY(port.open(QIODevice::ReadWrite));

    // The acknowledgement, then G's type code 0x15 and its relay-1 time 20 (0x14) at 9600 baud:
    // 14 bytes out, 3 ms turnaround, 2 bytes, 3 ms, 8 bytes: at least 30 ms on the wire.
    QElapsedTimer roundTrip;
    roundTrip.start();
    send(port, frames::command('G', "$$1001?"));
    // Ten bytes are the nine characters of "$?G:1415?" plus the byte that follows them.
    QCOMPARE(readBytes(port, 10), QByteArray("$?G:1415?") + char(0x43));
    // The elapsed time is read only after the whole answer has arrived, so it covers both writes
    // and both answers: the 30 ms worked out above.
    QVERIFY2(roundTrip.elapsed() >= 30, qPrintable(QString::number(roundTrip.elapsed())));

    // The spoiled reply is H's alone: its last digit is missing.
    send(port, frames::command('H', "$$1001?"));
    // Nine bytes are the eight characters plus the trailing byte. Only H's reply is short, because
    // --bad-reply names H alone and G's answer above was whole.
    QCOMPARE(readBytes(port, 9), QByteArray("$?H:145?") + char(0x7D));

    // The port is closed before the stop, and the simulator must then end with code 0.
    port.close();
    QVERIFY(simulator.stop());
    QCOMPARE(simulator.exitCode(), 0);
    // QFileInfo::exists follows the link, so a dangling link would count as absent. The isSymLink
    // check is what proves the link itself is gone.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());

    // The log shows each exchange three ways: the bytes from the PC in hex and text, what H made
    // of them, and the bytes back to the PC. Its last line shows the stop came as SIGTERM.
    const QString log = simulator.log();
    QVERIFY2(log.contains(QStringLiteral("  PC -> line  FF FF FF FF 47 47 24 24 31 30 30 31 3F 3F  "
                                         "\"<FF><FF><FF><FF>GG$$1001??\"\n")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral(
        "  H heard <FF><FF><FF><FF>HH$$1001?<3F>: read 10 01, answered \"$?\" then H:145?<7D>\n")));
    QVERIFY2(log.contains(QStringLiteral("  line -> PC  48 3A 31 34 35 3F 7D  \"H:145?}\"\n")),
             qPrintable(log));
    QVERIFY(log.endsWith(QStringLiteral("kalvor-sim: stopped by SIGTERM\n")));
}

// A regular file at the --link path must survive untouched. The simulator exits with 1, not the 2
// used for command-line errors, and the whole of standard error is compared.
void KalvorSimTest::neverReplacesAFileWithItsLink() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    QProcess simulator;
    simulator.start(SimulatorProcess::program(), {"--link", path});
    QVERIFY(simulator.waitForFinished(AnswerTimeoutMs));
    QCOMPARE(simulator.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(simulator.readAllStandardError()),
             QStringLiteral("kalvor-sim: %1 exists and is not a symbolic link\n").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(KalvorSimTest)
#include "tst_kalvorsim.moc"
