// The real serial device over a pseudo-terminal, in real time: the one place where the port
// layer meets an operating-system device.
#include "FrameExchange.h"
#include "PseudoTerminal.h"
#include "QSerialLineDevice.h"
#include "QtClock.h"
#include "SerialPort.h"

#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

class SerialDeviceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void probeIsAnsweredOverARealDevice();
    void secondOpenOfTheSameDeviceIsRefused();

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
    QSerialLineDevice device(PortNames(QStringLiteral("Software\\Kalvor")));
    SerialPort port(device, clock);
    FrameExchange exchange(port, clock);
    port.SetDefaults();
    QVERIFY(port.Open(terminal.devicePath()));

    // The terminal answers the whole probe frame with '$' '?'.
    QByteArray heard;
    QSocketNotifier readable(terminal.fd(), QSocketNotifier::Read);
    connect(&readable, &QSocketNotifier::activated, this, [&] {
        heard += terminal.readAvailable();
        if (heard.size() >= 11) {
            terminal.write("$?");
        }
    });

    QVERIFY(exchange.ProbeTerminal('H'));
    QCOMPARE(heard, QByteArray::fromHex("ffffffff48482b3f303216"));
    QCOMPARE(port.NoAnswerCount, 0);
    QVERIFY(port.Close());
}

void SerialDeviceTest::secondOpenOfTheSameDeviceIsRefused() {
    PseudoTerminal terminal;
    QtClock clock;
    QSerialLineDevice first(PortNames(QStringLiteral("Software\\Kalvor")));
    QSerialLineDevice second(PortNames(QStringLiteral("Software\\Kalvor")));
    SerialPort firstPort(first, clock);
    SerialPort secondPort(second, clock);
    firstPort.SetDefaults();
    secondPort.SetDefaults();
    QVERIFY(firstPort.Open(terminal.devicePath()));
    QVERIFY(!secondPort.Open(terminal.devicePath()));
    QVERIFY(!secondPort.PurgeInput());
}

QTEST_GUILESS_MAIN(SerialDeviceTest)
#include "tst_serialdevice.moc"
