// The real serial device over a pseudo-terminal, in real time: the one place where the port
// layer meets an operating-system device.
#include "PseudoTerminal.h"
#include "protocol/FrameExchange.h"
#include "serial/QSerialLineDevice.h"
#include "serial/QtClock.h"
#include "serial/SerialPort.h"

#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

using namespace kalvor;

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
    QSerialLineDevice device(PortStore(QStringLiteral("Software\\Kalvor")));
    SerialPort port(device, clock);
    FrameExchange exchange(port, clock);
    port.setDefaults();
    QVERIFY(port.open(terminal.devicePath()));

    // The terminal answers the whole probe frame with '$' '?'.
    QByteArray heard;
    QSocketNotifier readable(terminal.fd(), QSocketNotifier::Read);
    connect(&readable, &QSocketNotifier::activated, this, [&] {
        heard += terminal.readAvailable();
        if (heard.size() >= 11) {
            terminal.write("$?");
        }
    });

    QVERIFY(exchange.probeTerminal('H'));
    QCOMPARE(heard, QByteArray::fromHex("ffffffff48482b3f303216"));
    QCOMPARE(port.noAnswerCount(), 0);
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
}

QTEST_GUILESS_MAIN(SerialDeviceTest)
#include "tst_serialdevice.moc"
