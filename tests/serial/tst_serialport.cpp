// The serial port's behaviour on the simulated line and clock.
#include "LineFixture.h"
#include "serial/PortStore.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace kalvor;

class SerialPortTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeWaitGrowsWithTheSizeWithinAnInt_data();
    void writeWaitGrowsWithTheSizeWithinAnInt();
    void defaultsSetOnlyCtsFlowAndRtsHandshake();
    void modeDefinitions_data();
    void modeDefinitions();
    void openingNeedsLineSettings();
    void closingTwiceFailsTheSecondTime();
    void readByteTakesTheCallersWait();
    void aByteArrivingAfterThePortsLimitWaitsForTheNextRead();
    void writeWithoutWaitingReturnsAtOnce();
    void storeKeepsThePortAndTheLineSettings();
    void comNamesMapToDevices();
    void aRunDeviceStandsInUntilAPortIsChosen();
    void aRunDeviceEndsWhileAnotherThreadAsks();
};

void SerialPortTest::defaultsSetOnlyCtsFlowAndRtsHandshake() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    QCOMPARE(port.baudRate(), 0u);
    port.setDefaults();
    QCOMPARE(port.baudRate(), 9600u);
    QCOMPARE(port.settings().flagWord(), 0x00002004u);
    QCOMPARE(int(port.settings().ByteSize), 8);
    QCOMPARE(int(port.settings().Parity), 0);
    QCOMPARE(int(port.settings().StopBits), 0);
    QCOMPARE(port.settings().DCBlength, 28u);
}

void SerialPortTest::modeDefinitions_data() {
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");

    QTest::newRow("the program's own")
        << "baud=9600 parity=N data=8 stop=1" << true << 9600u << 0 << 8 << 0;
    QTest::newRow("even, seven, two")
        << "baud=19200 parity=e data=7 stop=2" << true << 19200u << 2 << 7 << 2;
    QTest::newRow("one and a half")
        << "baud=1200 parity=O data=5 stop=1.5" << true << 1200u << 1 << 5 << 1;
    QTest::newRow("unknown parity")
        << "baud=9600 parity=X data=8 stop=1" << false << 0u << 0 << 0 << 0;
    QTest::newRow("text for baud") << "baud=fast" << false << 0u << 0 << 0 << 0;
    QTest::newRow("nine data bits") << "data=9" << false << 0u << 0 << 0 << 0;
    QTest::newRow("unknown word") << "speed=9600" << false << 0u << 0 << 0 << 0;
    QTest::newRow("empty") << "" << false << 0u << 0 << 0 << 0;
}

void SerialPortTest::modeDefinitions() {
    QFETCH(QString, definition);
    QFETCH(bool, valid);
    LineSettings settings;
    QCOMPARE(parseModeDefinition(definition, settings), valid);
    if (!valid) {
        QCOMPARE(settings.BaudRate, 0u);  // a refused definition changes nothing
        return;
    }
    QTEST(uint(settings.BaudRate), "baud");
    QTEST(int(settings.Parity), "parity");
    QTEST(int(settings.ByteSize), "dataBits");
    QTEST(int(settings.StopBits), "stopBits");
    QCOMPARE(settings.fOutxCtsFlow, 0u);
}

void SerialPortTest::openingNeedsLineSettings() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    QVERIFY(!port.open(QStringLiteral("COM1")));
    QVERIFY(!line.isOpen());

    QVERIFY(port.openWithDefinition(QStringLiteral("COM1"),
                                    QStringLiteral("baud=9600 parity=N data=8 stop=1")));
    QCOMPARE(port.baudRate(), 9600u);
    QVERIFY(line.isOpen());
}

void SerialPortTest::closingTwiceFailsTheSecondTime() {
    LineFixture open;
    QVERIFY(open.port.close());
    QVERIFY(!open.port.close());
    QVERIFY(!open.port.purgeInput());

    // A failed open leaves the port unusable too.
    open.line.setPortBusy(QStringLiteral("COM2"), true);
    QVERIFY(!open.port.open(QStringLiteral("COM2")));
    QVERIFY(!open.port.close());
    std::uint8_t byte = 0;
    QVERIFY(!open.port.readByte(byte, 100));
}

void SerialPortTest::readByteTakesTheCallersWait() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    std::uint8_t byte = 0;
    QVERIFY(!port.readByte(byte, 100));
    QCOMPARE(line.nowUs(), 0);  // never opened: no wait at all

    port.setDefaults();
    QVERIFY(port.open(QStringLiteral("COM1")));
    QVERIFY(!port.readByte(byte, 100));
    QCOMPARE(line.nowUs(), 100'000);

    line.injectBytes("AB", line.nowUs() - 5'000);  // both have arrived already
    const std::int64_t before = line.nowUs();
    QVERIFY(port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('A'));
    QVERIFY(port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('B'));
    QCOMPARE(line.nowUs(), before);  // waiting bytes come at once
}

void SerialPortTest::aByteArrivingAfterThePortsLimitWaitsForTheNextRead() {
    LineFixture open;
    std::uint8_t byte = 0;
    open.line.injectBytesAfter("X", 3'000);  // within the port's own few milliseconds
    QVERIFY(open.port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('X'));
    QCOMPARE(open.line.nowUs(), 100'000);  // the whole wait is taken all the same

    open.line.injectBytesAfter("Y", 50'000);
    QVERIFY(!open.port.readByte(byte, 100));
    QCOMPARE(open.line.nowUs(), 200'000);
    QVERIFY(open.port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('Y'));
}

void SerialPortTest::writeWithoutWaitingReturnsAtOnce() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    port.write("abc");  // not even open
    QVERIFY(line.writes().empty());

    port.setDefaults();
    port.open(QStringLiteral("COM1"));
    port.write("abc");
    QCOMPARE(line.writes().size(), std::size_t(1));
    // Only the bytes' own time on the line has passed: 3 bytes at 9600 baud.
    QVERIFY(line.nowUs() < 4'000);
}

void SerialPortTest::storeKeepsThePortAndTheLineSettings() {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString key = QStringLiteral("Software\\Kalvor");
    const PortStore portStore(key);
    sim::VirtualLine line;
    SerialPort port(line, line);

    QCOMPARE(portStore.loadPortName(), QStringLiteral("NULL"));
    portStore.savePortName(QStringLiteral("COM2"));
    QCOMPARE(portStore.loadPortName(), QStringLiteral("COM2"));
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/Kalvor/Kalvor.conf")));

    port.setDefaults();
    portStore.saveLineSettings(port.settings());
    const auto store = openSettingsStore(key);
    const auto storedDouble = [&store](const char* name) {
        const QByteArray raw =
            store->value(QStringLiteral("DCB/") + QLatin1String(name)).toByteArray();
        return raw.size() == 8 ? qFromLittleEndian<double>(raw.constData()) : -1.0;
    };
    QCOMPARE(storedDouble("DCBlength"), 28.0);
    QCOMPARE(storedDouble("BaudRate"), 9600.0);
    QCOMPARE(storedDouble("fOutxCtsFlow"), 1.0);
    QCOMPARE(storedDouble("fRtsControl"), 2.0);
    QCOMPARE(storedDouble("fBinary"), 0.0);
    QCOMPARE(storedDouble("fDummy2"), 0.0);
    QCOMPARE(store->value(QStringLiteral("DCB/ByteSize")).toInt(), 8);
    QCOMPARE(store->value(QStringLiteral("DCB/StopBits")).toInt(), 0);
    QCOMPARE(store->value(QStringLiteral("DCB/wReserved1")).toInt(), 0);
    QCOMPARE(store->value(QStringLiteral("ComSettings/Port")).toString(), QStringLiteral("COM2"));
}

void SerialPortTest::comNamesMapToDevices() {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const PortStore names(QStringLiteral("Software\\Kalvor"));
    QCOMPARE(names.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(names.deviceFor(QStringLiteral("COM4")), QStringLiteral("/dev/ttyS3"));
    QCOMPARE(names.deviceFor(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
    names.storeDevice(QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(names.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(openSettingsStore(QStringLiteral("Software\\Kalvor"))
                 ->value(QStringLiteral("Ports/COM1"))
                 .toString(),
             QStringLiteral("/dev/ttyUSB0"));
    names.storeDevice(QStringLiteral("COM1"), QString{});
    QCOMPARE(names.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
}

void SerialPortTest::aRunDeviceStandsInUntilAPortIsChosen() {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString key = QStringLiteral("Software\\Kalvor");
    const PortStore stored(key);
    stored.savePortName(QStringLiteral("COM2"));
    stored.storeDevice(QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0"));
    const QStringList keysBefore = openSettingsStore(key)->allKeys();

    const PortStore forTheRun(
        key, PortStore::RunDevice{QStringLiteral("COM1"), QStringLiteral("/dev/pts/4")});
    const PortStore copy = forTheRun;
    QCOMPARE(forTheRun.startupPortName(), QStringLiteral("COM1"));
    QCOMPARE(forTheRun.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/pts/4"));
    QCOMPARE(copy.deviceFor(QStringLiteral("com1")), QStringLiteral("/dev/pts/4"));
    QCOMPARE(forTheRun.deviceFor(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(forTheRun.loadPortName(), QStringLiteral("COM2"));

    // Ended through one copy, it is ended for every copy; the store was never written.
    copy.endRunDevice();
    QCOMPARE(forTheRun.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(forTheRun.startupPortName(), QStringLiteral("COM2"));
    QCOMPARE(openSettingsStore(key)->allKeys(), keysBefore);
}

void SerialPortTest::aRunDeviceEndsWhileAnotherThreadAsks() {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString runDevice = QStringLiteral("/dev/pts/4");
    const QString storedDevice = QStringLiteral("/dev/ttyS0");
    const PortStore window(QStringLiteral("Software\\Kalvor"),
                           PortStore::RunDevice{QStringLiteral("COM1"), runDevice});
    const PortStore lineWorker = window;

    // The port dialog shows the devices while its OK ends the run's device on the line worker.
    constexpr int AskedBeforeTheEnd = 50;
    constexpr int AskedAfterTheEnd = 50;
    std::atomic<int> asked{0};
    QStringList seen;
    std::thread dialog([&] {
        int afterTheEnd = 0;
        while (afterTheEnd < AskedAfterTheEnd && seen.size() < 1'000'000) {
            seen.append(window.deviceFor(QStringLiteral("COM1")));
            afterTheEnd += seen.last() == storedDevice;
            ++asked;
        }
    });
    while (asked < AskedBeforeTheEnd) {
        std::this_thread::yield();
    }
    lineWorker.endRunDevice();
    dialog.join();

    // Every answer is one of the two, and once ended the run's device never comes back.
    const qsizetype ended = seen.indexOf(storedDevice);
    QVERIFY(ended >= AskedBeforeTheEnd);
    QCOMPARE(seen.first(ended), QStringList(int(ended), runDevice));
    QCOMPARE(seen.sliced(ended), QStringList(int(seen.size() - ended), storedDevice));
}

void SerialPortTest::writeWaitGrowsWithTheSizeWithinAnInt_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("a frame") << qint64(9) << 90;
    QTest::newRow("just within an int") << qint64(214'748'364) << 2'147'483'640;
    QTest::newRow("past an int") << qint64(214'748'365) << std::numeric_limits<int>::max();
    QTest::newRow("past 2 GiB") << (qint64(1) << 32) << std::numeric_limits<int>::max();
}

void SerialPortTest::writeWaitGrowsWithTheSizeWithinAnInt() {
    QFETCH(qint64, size);
    QTEST(SerialPort::writeWaitFor(size), "waitMs");
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
