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
    void storeWritesEveryLineSettingUnderTheDriversName_data();
    void storeWritesEveryLineSettingUnderTheDriversName();
    void comNamesMapToDevices();
    void aRunDeviceStandsInUntilAPortIsChosen();
    void aRunDeviceEndsWhileAnotherThreadAsks();
};

void SerialPortTest::defaultsSetOnlyCtsFlowAndRtsHandshake() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    // A newly built port reports a baud rate of 0 until line settings are given to it.
    QCOMPARE(port.baudRate(), 0u);
    port.setDefaults();
    QCOMPARE(port.baudRate(), 9600u);
    // The flag word packs the same flags that are stored as doubles under the DCB names, using
    // their bit positions there: fOutxCtsFlow on is 0x4, and fRtsControl 2 in bits 12 to 13 is
    // 0x2000, which gives 0x00002004.
    QCOMPARE(PortStore::flagWord(port.settings()), 0x00002004u);
    QCOMPARE(int(port.settings().dataBits), 8);
    QCOMPARE(port.settings().parity, LineSettings::Parity::None);
    QCOMPARE(port.settings().stopBits, LineSettings::StopBits::One);
}

// Valid rows carry the fields the definition must produce. Refused rows carry placeholders that
// modeDefinitions never compares.
void SerialPortTest::modeDefinitions_data() {
    using Parity = LineSettings::Parity;
    using StopBits = LineSettings::StopBits;
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("baud");
    QTest::addColumn<Parity>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<StopBits>("stopBits");

    QTest::newRow("the program's own") << "baud=9600 parity=N data=8 stop=1" << true << 9600u
                                       << Parity::None << 8 << StopBits::One;
    // Parity letters are taken in either case: lower-case "e" gives Even, just as upper-case "N"
    // and "O" give None and Odd.
    QTest::newRow("even, seven, two") << "baud=19200 parity=e data=7 stop=2" << true << 19200u
                                      << Parity::Even << 7 << StopBits::Two;
    // The stop text "1.5" selects StopBits::OneAndHalf.
    QTest::newRow("one and a half") << "baud=1200 parity=O data=5 stop=1.5" << true << 1200u
                                    << Parity::Odd << 5 << StopBits::OneAndHalf;
    // The baud part of this definition is valid, yet the test expects baud 0, so one bad word
    // refuses the whole definition, not just its own setting.
    QTest::newRow("unknown parity")
        << "baud=9600 parity=X data=8 stop=1" << false << 0u << Parity::None << 0 << StopBits::One;
    // A baud value that is not a number is refused.
    QTest::newRow("text for baud")
        << "baud=fast" << false << 0u << Parity::None << 0 << StopBits::One;
    // Nine data bits are refused.
    QTest::newRow("nine data bits")
        << "data=9" << false << 0u << Parity::None << 0 << StopBits::One;
    // A key other than baud, parity, data or stop is refused.
    QTest::newRow("unknown word") << "speed=9600" << false << 0u << Parity::None << 0
                                  << StopBits::One;
    // An empty definition is refused as well, so at least one word is required.
    QTest::newRow("empty") << "" << false << 0u << Parity::None << 0 << StopBits::One;
}

void SerialPortTest::modeDefinitions() {
    QFETCH(QString, definition);
    QFETCH(bool, valid);
    LineSettings settings;
    QCOMPARE(settings.applyModeDefinition(definition), valid);
    if (!valid) {
        QCOMPARE(settings.baudRate, 0u);  // a refused definition changes nothing
        return;
    }
    // QTEST compares each field against the column of the same name in the current row.
    QTEST(uint(settings.baudRate), "baud");
    QTEST(settings.parity, "parity");
    QTEST(int(settings.dataBits), "dataBits");
    QTEST(settings.stopBits, "stopBits");
    // A valid mode definition leaves CTS flow off, unlike setDefaults, whose flag word has the CTS
    // bit set.
    QVERIFY(!settings.ctsFlow);
}

void SerialPortTest::openingNeedsLineSettings() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    // Opening before any settings are given fails, and the simulated line is never opened.
    QVERIFY(!port.open(QStringLiteral("COM1")));
    QVERIFY(!line.isOpen());

    // openWithDefinition parses the definition first, so the same port then opens and reports the
    // parsed baud rate.
    QVERIFY(port.openWithDefinition(QStringLiteral("COM1"),
                                    QStringLiteral("baud=9600 parity=N data=8 stop=1")));
    QCOMPARE(port.baudRate(), 9600u);
    QVERIFY(line.isOpen());
}

void SerialPortTest::closingTwiceFailsTheSecondTime() {
    LineFixture open;
    // The fixture's port starts open, since this first close succeeds.
    QVERIFY(open.port.close());
    QVERIFY(!open.port.close());
    // Once the port is closed, purging its input fails as well.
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
    // Reading from a port that was never opened fails without advancing the simulated clock.
    QVERIFY(!port.readByte(byte, 100));
    QCOMPARE(line.nowUs(), 0);  // never opened: no wait at all

    port.setDefaults();
    QVERIFY(port.open(QStringLiteral("COM1")));
    QVERIFY(!port.readByte(byte, 100));
    // The wait is given in milliseconds and the clock counts microseconds, so a failed 100 ms read
    // moves the clock from 0 to 100'000.
    QCOMPARE(line.nowUs(), 100'000);

    // Both bytes get an arrival time 5 ms in the past, so they are already waiting when the reads
    // start.
    line.injectBytes("AB", line.nowUs() - 5'000);  // both have arrived already
    const std::int64_t before = line.nowUs();
    QVERIFY(port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('A'));
    QVERIFY(port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('B'));
    // Because both bytes were waiting, neither read advances the clock.
    QCOMPARE(line.nowUs(), before);  // waiting bytes come at once
}

void SerialPortTest::aByteArrivingAfterThePortsLimitWaitsForTheNextRead() {
    LineFixture open;
    std::uint8_t byte = 0;
    // X arrives 3 ms into the 100 ms read.
    open.line.injectBytesAfter("X", 3'000);  // within the port's own few milliseconds
    QVERIFY(open.port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('X'));
    // The read still uses up the caller's full 100 ms before returning X, so the clock reads
    // 100'000.
    QCOMPARE(open.line.nowUs(), 100'000);  // the whole wait is taken all the same

    // Y arrives 50 ms into the next read, which is past the port's own limit. That read fails
    // after its full 100 ms, reaching 200'000, and the following read returns Y.
    open.line.injectBytesAfter("Y", 50'000);
    QVERIFY(!open.port.readByte(byte, 100));
    QCOMPARE(open.line.nowUs(), 200'000);
    QVERIFY(open.port.readByte(byte, 100));
    QCOMPARE(byte, std::uint8_t('Y'));
}

void SerialPortTest::writeWithoutWaitingReturnsAtOnce() {
    sim::VirtualLine line;
    SerialPort port(line, line);
    // Writing to a port that is not open sends nothing to the line.
    port.write("abc");  // not even open
    QVERIFY(line.writes().empty());

    port.setDefaults();
    port.open(QStringLiteral("COM1"));
    port.write("abc");
    // One write() call shows up as exactly one write on the line.
    QCOMPARE(line.writes().size(), std::size_t(1));
    // Only the bytes' own time on the line has passed: 3 bytes at 9600 baud.
    QVERIFY(line.nowUs() < 4'000);
}

void SerialPortTest::storeKeepsThePortAndTheLineSettings() {
    QTemporaryDir dir;
    // Pointing user-scope native settings at the temporary directory keeps the test away from the
    // user's real store. The directory is removed when the test ends.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString key = QStringLiteral("Software\\Kalvor");
    const PortStore portStore(key);
    sim::VirtualLine line;
    SerialPort port(line, line);

    // With nothing stored yet, loadPortName returns "NULL".
    QCOMPARE(portStore.loadPortName(), QStringLiteral("NULL"));
    portStore.savePortName(QStringLiteral("COM2"));
    QCOMPARE(portStore.loadPortName(), QStringLiteral("COM2"));
    // The key "Software\Kalvor" ends up as Kalvor/Kalvor.conf under the chosen path.
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/Kalvor/Kalvor.conf")));

    port.setDefaults();
    portStore.saveLineSettings(port.settings());
    // openSettingsStore reads the same store back, separately from portStore.
    const auto store = openSettingsStore(key);
    // storedDouble returns -1.0 when the value is not exactly 8 bytes. No expected value is -1, so
    // a value stored in the wrong form fails the comparison.
    const auto storedDouble = [&store](const char* name) {
        const QByteArray raw =
            store->value(QStringLiteral("DCB/") + QLatin1String(name)).toByteArray();
        return raw.size() == 8 ? qFromLittleEndian<double>(raw.constData()) : -1.0;
    };
    // DCBlength is stored as 28 in every row.
    QCOMPARE(storedDouble("DCBlength"), 28.0);
    QCOMPARE(storedDouble("BaudRate"), 9600.0);
    QCOMPARE(storedDouble("fOutxCtsFlow"), 1.0);
    QCOMPARE(storedDouble("fRtsControl"), 2.0);
    QCOMPARE(storedDouble("fBinary"), 0.0);
    QCOMPARE(storedDouble("fDummy2"), 0.0);
    // ByteSize and StopBits are plain integers, not byte arrays. One stop bit is stored as 0.
    QCOMPARE(store->value(QStringLiteral("DCB/ByteSize")).toInt(), 8);
    QCOMPARE(store->value(QStringLiteral("DCB/StopBits")).toInt(), 0);
    QCOMPARE(store->value(QStringLiteral("DCB/wReserved1")).toInt(), 0);
    // The port name lives in the ComSettings group of the same store, apart from the DCB group.
    QCOMPARE(store->value(QStringLiteral("ComSettings/Port")).toString(), QStringLiteral("COM2"));
}

using StoredNumbers = QMap<QString, qint64>;

// Each row gives the settings, every DCB key expected as a double and as an integer, and the flag
// word. The test compares the full key list, so these maps must name every key that is written.
void SerialPortTest::storeWritesEveryLineSettingUnderTheDriversName_data() {
    QTest::addColumn<LineSettings>("settings");
    // The counts and flags go as 8-byte floating-point numbers, the rest as integers.
    QTest::addColumn<StoredNumbers>("doubles");
    QTest::addColumn<StoredNumbers>("integers");
    QTest::addColumn<uint>("flagWord");

    // All fourteen flag keys start at zero, so a row only needs to list the flags it sets.
    const StoredNumbers noFlags{
        {"fBinary", 0},           {"fParity", 0},     {"fOutxCtsFlow", 0},
        {"fOutxDsrFlow", 0},      {"fDtrControl", 0}, {"fDsrSensitivity", 0},
        {"fTXContinueOnXoff", 0}, {"fOutX", 0},       {"fInX", 0},
        {"fErrorChar", 0},        {"fNull", 0},       {"fRtsControl", 0},
        {"fAbortOnError", 0},     {"fDummy2", 0},
    };
    // QMap::insert with a whole map replaces entries with equal keys, so the row's flags overwrite
    // the zeros. DCBlength and BaudRate are then added for every row.
    const auto doubles = [&noFlags](qint64 baud, const StoredNumbers& flags) {
        StoredNumbers numbers = noFlags;
        numbers.insert(flags);
        numbers.insert(QStringLiteral("DCBlength"), 28);
        numbers.insert(QStringLiteral("BaudRate"), baud);
        return numbers;
    };
    // The limits, the characters and wReserved1 all default to zero in the same way.
    const StoredNumbers noCharacters{
        {"XonLim", 0},    {"XoffLim", 0}, {"XonChar", 0}, {"XoffChar", 0},
        {"ErrorChar", 0}, {"EofChar", 0}, {"EvtChar", 0}, {"wReserved1", 0},
    };
    // The row's framing values, and any limits or characters it gives, replace the zeros here.
    const auto integers = [&noCharacters](const StoredNumbers& framing) {
        StoredNumbers numbers = noCharacters;
        numbers.insert(framing);
        return numbers;
    };

    // The defaults set only fOutxCtsFlow 1 (0x4) and fRtsControl 2 (0x2000), which gives flag word
    // 0x00002004.
    QTest::newRow("defaults") << SerialPort::defaultSettings()
                              << doubles(9600, {{"fOutxCtsFlow", 1}, {"fRtsControl", 2}})
                              << integers({{"ByteSize", 8}, {"Parity", 0}, {"StopBits", 0}})
                              << 0x00002004u;

    LineSettings parsed;
    // If the definition were refused, QVERIFY would abort this data function and the test would
    // fail before any row runs.
    QVERIFY(parsed.applyModeDefinition(QStringLiteral("baud=19200 parity=E data=7 stop=2")));
    // Unlike the defaults, a mode definition sets binary, parity checking, DTR control 1 and RTS
    // control 1, and leaves CTS off. Even parity is stored as 2 and two stop bits as 2. The flag
    // word is 0x1 + 0x2 + 0x10 + 0x1000 = 0x00001013.
    QTest::newRow("a mode definition")
        << parsed
        << doubles(19200, {{"fBinary", 1}, {"fParity", 1}, {"fDtrControl", 1}, {"fRtsControl", 1}})
        << integers({{"ByteSize", 7}, {"Parity", 2}, {"StopBits", 2}}) << 0x00001013u;

    // Every field gets a value other than its default, so a field stored under the wrong name, or
    // not stored at all, shows up as a mismatch.
    LineSettings everyField;
    everyField.baudRate = 115200;
    everyField.dataBits = 5;
    everyField.parity = LineSettings::Parity::Mark;
    everyField.stopBits = LineSettings::StopBits::OneAndHalf;
    everyField.binary = true;
    everyField.dsrFlow = true;
    everyField.dtrControl = LineSettings::DtrControl::Handshake;
    everyField.dsrSensitivity = true;
    everyField.xonXoffOut = true;
    everyField.replaceErrors = true;
    everyField.rtsControl = LineSettings::RtsControl::Toggle;
    everyField.abortOnError = true;
    everyField.xonLimit = 2048;
    everyField.xoffLimit = 512;
    everyField.xonChar = 0x11;
    everyField.xoffChar = 0x13;
    // 0xBF and 0x80 have the top bit set, so they test the sign extension expected below: -65 and
    // -128.
    everyField.errorChar = char(0xBF);
    everyField.eofChar = 0x1A;
    everyField.eventChar = char(0x80);
    const StoredNumbers everyFieldDoubles = doubles(115200, {{"fBinary", 1},
                                                             {"fOutxDsrFlow", 1},
                                                             {"fDtrControl", 2},
                                                             {"fDsrSensitivity", 1},
                                                             {"fOutX", 1},
                                                             {"fErrorChar", 1},
                                                             {"fRtsControl", 3},
                                                             {"fAbortOnError", 1}});
    // The characters sign-extended, as the driver declares them signed.
    const StoredNumbers everyFieldIntegers = integers({{"ByteSize", 5},
                                                       {"Parity", 3},
                                                       {"StopBits", 1},
                                                       {"XonLim", 2048},
                                                       {"XoffLim", 512},
                                                       {"XonChar", 0x11},
                                                       {"XoffChar", 0x13},
                                                       {"ErrorChar", -65},
                                                       {"EofChar", 0x1A},
                                                       {"EvtChar", -128}});
    // In DCB bit order these flags give 0x1 (binary) + 0x8 (DSR flow) + 0x20 (DTR 2) + 0x40 (DSR
    // sensitivity) + 0x100 (XON/XOFF out) + 0x400 (error char) + 0x3000 (RTS 3) + 0x4000 (abort) =
    // 0x00007569.
    QTest::newRow("every field its own value")
        << everyField << everyFieldDoubles << everyFieldIntegers << 0x00007569u;
}

void SerialPortTest::storeWritesEveryLineSettingUnderTheDriversName() {
    QFETCH(LineSettings, settings);
    QFETCH(StoredNumbers, doubles);
    QFETCH(StoredNumbers, integers);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString key = QStringLiteral("Software\\Kalvor");
    // A temporary PortStore writes the settings, and the checks below read them through a separate
    // store object.
    PortStore(key).saveLineSettings(settings);

    const auto store = openSettingsStore(key);
    // Entering the DCB group makes childKeys list only the line-settings keys.
    store->beginGroup(QStringLiteral("DCB"));
    QStringList expectedKeys = doubles.keys() + integers.keys();
    expectedKeys.sort();
    QStringList storedKeys = store->childKeys();
    storedKeys.sort();
    // Comparing the sorted key lists shows that no key is missing and no extra key was written.
    QCOMPARE(storedKeys, expectedKeys);

    // Every mismatch is collected first, so one failing run reports all the wrong keys together.
    QStringList wrong;
    for (const auto& [name, expected] : doubles.asKeyValueRange()) {
        const QVariant stored = store->value(name);
        const QByteArray raw = stored.toByteArray();
        // A double must be stored as a byte array of exactly sizeof(double), 8 bytes, decoded as
        // little-endian.
        if (stored.typeId() != QMetaType::QByteArray || raw.size() != sizeof(double)) {
            wrong << name + QStringLiteral(": not 8 raw bytes");
        } else if (const double value = qFromLittleEndian<double>(raw.constData());
                   value != double(expected)) {
            wrong << QStringLiteral("%1: %2, not %3").arg(name).arg(value).arg(expected);
        }
    }
    // An integer must not be stored as a byte array, and it must convert to an int equal to the
    // expected value.
    for (const auto& [name, expected] : integers.asKeyValueRange()) {
        const QVariant stored = store->value(name);
        bool isInteger = false;
        const int value = stored.toInt(&isInteger);
        if (stored.typeId() == QMetaType::QByteArray || !isInteger || value != expected) {
            wrong << QStringLiteral("%1: %2, not %3").arg(name, stored.toString()).arg(expected);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // The flag word is checked after the stored keys, against the same settings.
    QTEST(uint(PortStore::flagWord(settings)), "flagWord");
}

void SerialPortTest::comNamesMapToDevices() {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const PortStore names(QStringLiteral("Software\\Kalvor"));
    // A COM name maps to the serial device one lower in number: COM1 becomes /dev/ttyS0 and COM4
    // becomes /dev/ttyS3.
    QCOMPARE(names.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(names.deviceFor(QStringLiteral("COM4")), QStringLiteral("/dev/ttyS3"));
    // A name that is not a COM name is returned unchanged.
    QCOMPARE(names.deviceFor(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
    // A chosen device overrides the default mapping and is stored under Ports/COM1.
    names.storeDevice(QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(names.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(openSettingsStore(QStringLiteral("Software\\Kalvor"))
                 ->value(QStringLiteral("Ports/COM1"))
                 .toString(),
             QStringLiteral("/dev/ttyUSB0"));
    // Storing an empty device drops the override, so COM1 maps to /dev/ttyS0 again.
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
    // The key list is saved here to show later that the run device never writes to the store.
    const QStringList keysBefore = openSettingsStore(key)->allKeys();

    // The run device maps COM1 to a pseudo-terminal only for the lifetime of this PortStore and
    // its copies.
    const PortStore forTheRun(
        key, PortStore::RunDevice{QStringLiteral("COM1"), QStringLiteral("/dev/pts/4")});
    // The copy shares the run device with forTheRun: ending it through the copy also ends it for
    // the original.
    const PortStore copy = forTheRun;
    QCOMPARE(forTheRun.startupPortName(), QStringLiteral("COM1"));
    QCOMPARE(forTheRun.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/pts/4"));
    // The lookup ignores case, so "com1" finds the run device too.
    QCOMPARE(copy.deviceFor(QStringLiteral("com1")), QStringLiteral("/dev/pts/4"));
    // Other names keep their default mapping: COM2 becomes /dev/ttyS1.
    QCOMPARE(forTheRun.deviceFor(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"));
    // startupPortName prefers the run device's name, while loadPortName still returns the stored
    // COM2.
    QCOMPARE(forTheRun.loadPortName(), QStringLiteral("COM2"));

    // Ended through one copy, it is ended for every copy; the store was never written.
    copy.endRunDevice();
    // Once the run device is ended, COM1 falls back to the stored override, and the startup name
    // falls back to the stored port.
    QCOMPARE(forTheRun.deviceFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(forTheRun.startupPortName(), QStringLiteral("COM2"));
    // An unchanged key list shows that neither the run device nor its end wrote anything to the
    // store.
    QCOMPARE(openSettingsStore(key)->allKeys(), keysBefore);
}

void SerialPortTest::aRunDeviceEndsWhileAnotherThreadAsks() {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString runDevice = QStringLiteral("/dev/pts/4");
    const QString storedDevice = QStringLiteral("/dev/ttyS0");
    const PortStore window(QStringLiteral("Software\\Kalvor"),
                           PortStore::RunDevice{QStringLiteral("COM1"), runDevice});
    // This second copy acts as the line worker, which ends the run device shared with window.
    const PortStore lineWorker = window;

    // The port dialog shows the devices while its OK ends the run's device on the line worker.
    constexpr int AskedBeforeTheEnd = 50;
    constexpr int AskedAfterTheEnd = 50;
    // asked is atomic because both threads use it. seen is touched only by the dialog thread until
    // the join.
    std::atomic<int> asked{0};
    QStringList seen;
    std::thread dialog([&] {
        int afterTheEnd = 0;
        // The loop stops after 50 answers naming the stored device. The cap of 1,000,000 answers
        // stops it if the end never becomes visible.
        while (afterTheEnd < AskedAfterTheEnd && seen.size() < 1'000'000) {
            seen.append(window.deviceFor(QStringLiteral("COM1")));
            // The comparison adds 1 only for an answer that names the stored device.
            afterTheEnd += seen.last() == storedDevice;
            ++asked;
        }
    });
    // The run device is ended only after the dialog thread has asked at least 50 times, so the
    // first 50 answers must all be the run device.
    while (asked < AskedBeforeTheEnd) {
        std::this_thread::yield();
    }
    lineWorker.endRunDevice();
    // seen is read only after the join, once the dialog thread has stopped changing it.
    dialog.join();

    // Every answer is one of the two, and once ended the run's device never comes back.
    const qsizetype ended = seen.indexOf(storedDevice);
    // If the stored device never appeared, indexOf would give -1 and this check would fail too.
    QVERIFY(ended >= AskedBeforeTheEnd);
    QCOMPARE(seen.first(ended), QStringList(int(ended), runDevice));
    // Every answer after the first stored one names the stored device, so the ended run device
    // never returns.
    QCOMPARE(seen.sliced(ended), QStringList(int(seen.size() - ended), storedDevice));
}

// The expected wait is 10 ms per byte, held at the largest int. For 9 bytes it is 90 ms. For
// 214'748'364 bytes it is 2'147'483'640 ms, which still fits. One byte more would need
// 2'147'483'650 ms, past 2'147'483'647, so it is capped.
void SerialPortTest::writeWaitGrowsWithTheSizeWithinAnInt_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("a frame") << qint64(9) << 90;
    QTest::newRow("just within an int") << qint64(214'748'364) << 2'147'483'640;
    QTest::newRow("past an int") << qint64(214'748'365) << std::numeric_limits<int>::max();
    // 2^32 bytes is capped at the same largest int rather than wrapping around.
    QTest::newRow("past 2 GiB") << (qint64(1) << 32) << std::numeric_limits<int>::max();
}

void SerialPortTest::writeWaitGrowsWithTheSizeWithinAnInt() {
    QFETCH(qint64, size);
    QTEST(SerialPort::writeWaitFor(size), "waitMs");
}

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
