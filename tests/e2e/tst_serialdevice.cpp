// The real serial device over a pseudo-terminal, in real time: the one place where the port
// layer meets an operating-system device.
#include "PseudoTerminal.h"
#include "protocol/FrameExchange.h"
#include "serial/QSerialLineDevice.h"
#include "serial/QtClock.h"
#include "serial/SerialPort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <thread>

#include <termios.h>

using namespace kalvor;

class SerialDeviceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void probeIsAnsweredOverARealDevice();
    void secondOpenOfTheSameDeviceIsRefused();
    void outputThatCannotLeaveIsWaitedForBoundedlyAndCanBeDropped();
    void theDeviceGetsTheStopBits_data();
    void theDeviceGetsTheStopBits();
    void aDeviceThatWillNotOpenSaysWhy_data();
    void aDeviceThatWillNotOpenSaysWhy();

private:
    QTemporaryDir settingsDir_;
};

void SerialDeviceTest::initTestCase() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void SerialDeviceTest::probeIsAnsweredOverARealDevice() {
    PseudoTerminal terminal;
    QVERIFY(terminal.isOpen());
    QtClock clock;
    QSerialLineDevice device(PortStore(QStringLiteral("Software\\Kalvor")));
    SerialPort port(device, clock);
    FrameExchange exchange(port, clock);
    port.setDefaults();
    QVERIFY(port.open(terminal.devicePath()));

    // The terminal, on a thread of its own as a real one is, answers the whole probe frame
    // with '$' '?'.
    QByteArray heard;
    std::thread answering([&terminal, &heard] {
        QElapsedTimer waited;
        waited.start();
        while (heard.size() < 11 && waited.elapsed() < 2'000) {
            heard += terminal.readAvailable();
            QThread::msleep(1);
        }
        terminal.write("$?");
    });

    const bool answered = exchange.probeTerminal('H');
    answering.join();
    QVERIFY(answered);
    QCOMPARE(heard, QByteArray::fromHex("ffffffff48482b3f303216"));
    QCOMPARE(exchange.acknowledgedWrite().noAnswerCount(), 0);
    QVERIFY(port.close());
}

void SerialDeviceTest::secondOpenOfTheSameDeviceIsRefused() {
    PseudoTerminal terminal;
    QtClock clock;
    QSerialLineDevice first(PortStore(QStringLiteral("Software\\Kalvor")));
    QSerialLineDevice second(PortStore(QStringLiteral("Software\\Kalvor")));
    SerialPort firstPort(first, clock);
    SerialPort secondPort(second, clock);
    firstPort.setDefaults();
    secondPort.setDefaults();
    QVERIFY(firstPort.open(terminal.devicePath()));
    QVERIFY(!secondPort.open(terminal.devicePath()));
    QVERIFY(!secondPort.purgeInput());
    // A second Kalvor on the same port is told the port is in use.
    QCOMPARE(secondPort.openFailure(), OpenFailure::InUse);
}

void SerialDeviceTest::outputThatCannotLeaveIsWaitedForBoundedlyAndCanBeDropped() {
    PseudoTerminal terminal;
    QSerialLineDevice device(PortStore(QStringLiteral("Software\\Kalvor")));
    QVERIFY(device.open(terminal.devicePath(), SerialPort::defaultSettings()));

    // A frame the other end takes leaves at once.
    device.write("probe", 1'000);
    QVERIFY(device.drain(1'000));
    QCOMPARE(terminal.readAvailable(), QByteArray("probe"));

    // The other end reads nothing more: far more than the device holds cannot leave.
    device.write(QByteArray(1 << 20, 'x'), 100);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!device.drain(200));
    QVERIFY2(waited.elapsed() >= 190 && waited.elapsed() < 1'000,
             qPrintable(QString::number(waited.elapsed())));
    QVERIFY(device.isOpen());

    QVERIFY(device.discardOutput());
    QVERIFY(device.drain(0));
}

void SerialDeviceTest::theDeviceGetsTheStopBits_data() {
    QTest::addColumn<LineSettings::StopBits>("stopBits");
    QTest::addColumn<bool>("longStop");  // CSTOPB, one and a half stop bits with five data bits
    QTest::newRow("one") << LineSettings::StopBits::One << false;
    QTest::newRow("one and a half") << LineSettings::StopBits::OneAndHalf << true;
    QTest::newRow("two") << LineSettings::StopBits::Two << true;
}

void SerialDeviceTest::theDeviceGetsTheStopBits() {
    QFETCH(LineSettings::StopBits, stopBits);
    PseudoTerminal terminal;
    QSerialLineDevice device(PortStore(QStringLiteral("Software\\Kalvor")));
    LineSettings settings = SerialPort::defaultSettings();
    settings.stopBits = stopBits;
    QVERIFY(device.open(terminal.devicePath(), settings));

    // The controlling side reads the settings of the device side.
    termios line{};
    QCOMPARE(tcgetattr(terminal.fd(), &line), 0);
    QTEST((line.c_cflag & CSTOPB) != 0, "longStop");
}

void SerialDeviceTest::aDeviceThatWillNotOpenSaysWhy_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("failure");
    QTest::newRow("no such device")
        << "/dev/kalvor-no-such-device" << int(OpenFailure::NoSuchDevice);
    QTest::newRow("a directory") << QDir::tempPath() << int(OpenFailure::NotSerial);
    QTest::newRow("not a terminal") << "/dev/null" << int(OpenFailure::NotSerial);
}

void SerialDeviceTest::aDeviceThatWillNotOpenSaysWhy() {
    QFETCH(QString, device);
    QtClock clock;
    QSerialLineDevice line(PortStore(QStringLiteral("Software\\Kalvor")));
    SerialPort port(line, clock);
    port.setDefaults();
    QVERIFY(!port.open(device));
    QTEST(int(port.openFailure()), "failure");
}

QTEST_GUILESS_MAIN(SerialDeviceTest)
#include "tst_serialdevice.moc"
