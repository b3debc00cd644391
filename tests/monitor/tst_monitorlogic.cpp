/*
 * Tests the monitor's byte-level logic without a window. Sensor packets go through
 * SensorPacketRecogniser, and typed text and files get check bytes. A file goes out through
 * RawSender over a discarding port or a simulated line with queued writes. Bytes are mapped to
 * visible characters, and TrafficLog stores and reads back runs and shares them with snapshots.
 * Two memory tests compare the resident size from /proc/self/statm before and after a large job.
 * They are skipped where that file is absent or a sanitizer build is set.
 */
#include "Frames.h"
#include "ScriptedFileChooser.h"
#include "VirtualLine.h"
#include "monitor/RawSend.h"
#include "monitor/RawSender.h"
#include "monitor/SensorPacketRecogniser.h"
#include "monitor/TrafficCharacters.h"
#include "monitor/TrafficLog.h"
#include "protocol/AcknowledgedWrite.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace kalvor;

namespace {

// Encodes test text the way the string-send rows need it, so 'я' becomes 0xFF as the expected
// preambles show; the assertion stops a debug build on a character the code page lacks instead of
// letting a row pass on a wrong encoding.
QByteArray windows1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    Q_ASSERT(!encoder.hasError());
    return bytes;
}

}  // namespace

// Each slot with a _data twin runs once per row that twin adds, reading the row's columns through
// QFETCH.
class TestMonitorLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sensorPackets_data();
    void sensorPackets();

    void stringSend_data();
    void stringSend();
    void fileSend_data();
    void fileSend();
    void aHugeFileGoesOutInBoundedMemory();
    void aStopKeepsTheRestOfTheFileOffTheLine();
    void aFileSentWholeHasLeftBeforeTheNextFrame();

    void trafficCharacters_data();
    void trafficCharacters();
    void everyVisibleByteIsRecognisable();
    void trafficLog_data();
    void trafficLog();
    void trafficLogCostsAByteABytePlusItsRuns();
    void aTrafficLogSnapshotStaysAsTaken();
};

void TestMonitorLogic::sensorPackets_data() {
    // Each tick's received bytes in hex; the answers as "offset:index" over all ticks' bytes.
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("answers");

    // The '?' closing FFFFFFFF 47 47 31 3F is byte 7 of the stream, so the answer is "7:47".
    QTest::newRow("packet with one data byte")
        << QStringList{"FFFFFFFF4747313F"} << QStringList{"7:47"};
    QTest::newRow("packet with six data bytes")
        << QStringList{"FFFFFFFF48483132333435363F"} << QStringList{};
    QTest::newRow("packet with seven data bytes")
        << QStringList{"FFFFFFFF4848313233343536373F"} << QStringList{"13:48"};
    QTest::newRow("count 3, then five more bytes and '?'")
        << QStringList{"FFFFFFFF474731323F33343536373F"} << QStringList{"14:47"};
    QTest::newRow("count 3, then four more bytes and '?'")
        << QStringList{"FFFFFFFF474731323F333435363F"} << QStringList{};
    QTest::newRow("count 3, then six more bytes and '?'")
        << QStringList{"FFFFFFFF474731323F3334353637383F"} << QStringList{};
    QTest::newRow("'?' in the next tick") << QStringList{"FFFFFFFF474731", "3F"} << QStringList{};
    // The first tick holds six bytes, so the second tick's closing '?' at its own position 7 is
    // offset 13 of the whole stream.
    QTest::newRow("a whole packet after a broken one")
        << QStringList{"FFFFFFFF4747", "FFFFFFFF4848313F"} << QStringList{"13:48"};
    QTest::newRow("two packets in one tick")
        << QStringList{"FFFFFFFF4747313FFFFFFFFF4848323F"} << QStringList{"7:47", "15:48"};
    QTest::newRow("index byte 0x80 and above never captured")
        << QStringList{"FFFFFFFFC7C7313F80FE313F"} << QStringList{};
    // Rows without the FFFFFFFF preamble show that capture does not need it; the index byte alone
    // decides.
    QTest::newRow("0x40 not captured") << QStringList{"4040313F"} << QStringList{};
    QTest::newRow("0x41 captured though no valid index")
        << QStringList{"4141313F"} << QStringList{"3:41"};
    QTest::newRow("0x7F captured") << QStringList{"7F7F313F"} << QStringList{"3:7F"};
    QTest::newRow("bytes 0x80 and above counted once captured")
        << QStringList{"4747FF3F"} << QStringList{"3:47"};
    QTest::newRow("'?' right after the index") << QStringList{"FFFFFFFF473F"} << QStringList{};
}

void TestMonitorLogic::sensorPackets() {
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, answers);

    SensorPacketRecogniser recogniser;
    QStringList seen;
    int offset = 0;
    for (const QString& tick : ticks) {
        // The recogniser restarts at each tick while the offset keeps counting, so a packet split
        // over ticks is never answered, yet answers are still placed by their position in all
        // ticks' bytes together.
        recogniser.reset();
        for (char byte : QByteArray::fromHex(tick.toLatin1())) {
            // feed returns an index only on the byte that completes a packet, so the recorded
            // offset is that of the closing byte.
            if (const auto index = recogniser.feed(std::uint8_t(byte))) {
                // The offset is written in decimal and the index as two hex digits; toUpper then
                // only changes the hex letters.
                seen.append(QStringLiteral("%1:%2")
                                .arg(offset)
                                .arg(int(*index), 2, 16, QChar(u'0'))
                                .toUpper());
            }
            ++offset;
        }
    }
    QCOMPARE(seen, answers);
}

void TestMonitorLogic::stringSend_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("addCheckByte");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("preamble") << QStringLiteral("яяяя") << false << QByteArray::fromHex("FFFFFFFF");
    QTest::newRow("preamble, check byte")
        << QStringLiteral("яяяя") << true << QByteArray::fromHex("FFFFFFFF00");
    // The check byte in these rows is the XOR of every byte before it: 0x61 ^ 0x62 ^ 0x63 = 0x60,
    // and the four 0xFF of the preamble cancel to 0x00.
    QTest::newRow("abc, check byte") << "abc" << true << QByteArray::fromHex("61626360");
    QTest::newRow("frame, check byte")
        << QStringLiteral("яяяя$4?") << true << QByteArray::fromHex("FFFFFFFF24343F2F");
    QTest::newRow("frame") << QStringLiteral("яяяя$4?") << false
                           << QByteArray::fromHex("FFFFFFFF24343F");
    // Typed text gets a single check byte over all of it, so two identical frames XOR to 0x00.
    QTest::newRow("two frames typed: one check byte at the end")
        << QStringLiteral("яяяя$4?яяяя$4?") << true
        << QByteArray::fromHex("FFFFFFFF24343FFFFFFFFF24343F00");
    QTest::newRow("empty") << "" << false << QByteArray();
    // Even empty text gets its check byte, which is then 0x00.
    QTest::newRow("empty, check byte") << "" << true << QByteArray(1, '\0');
}

void TestMonitorLogic::stringSend() {
    QFETCH(QString, text);
    QFETCH(bool, addCheckByte);
    QFETCH(QByteArray, expected);
    // The text goes through windows1251 first, because stringSendData works on the bytes the line
    // would carry.
    QCOMPARE(stringSendData(windows1251(text), addCheckByte), expected);
}

void TestMonitorLogic::fileSend_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("addCheckBytes");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray twoFrames = QByteArray::fromHex("FFFFFFFF24343F0D0AFFFFFFFF24343F");
    // Each '?' gets a check byte over the bytes since the previous '?', not counting that earlier
    // check byte: 0x2F ^ 0x0D ^ 0x0A = 0x28 for the second frame.
    QTest::newRow("two frames, line break counted in the second")
        << twoFrames << true << QByteArray::fromHex("FFFFFFFF24343F2F0D0AFFFFFFFF24343F28");
    QTest::newRow("two frames, option off") << twoFrames << false << twoFrames;
    QTest::newRow("bytes after the last '?' get none")
        << QByteArray::fromHex("FFFFFFFF24343F78797A") << true
        << QByteArray::fromHex("FFFFFFFF24343F2F78797A");
    QTest::newRow("no '?'") << QByteArray("abc\r\n") << true << QByteArray("abc\r\n");
    // Each '?' closes a frame of its own, so a lone 0x3F gets the check byte 0x3F.
    QTest::newRow("consecutive '?'") << QByteArray("??") << true << QByteArray::fromHex("3F3F3F3F");
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
}

void TestMonitorLogic::fileSend() {
    QFETCH(QByteArray, content);
    QFETCH(bool, addCheckBytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(fileSendData(content, addCheckBytes), expected);

    // Sent in pieces of any size, the file gets the same check bytes.
    if (addCheckBytes) {
        // Pieces of one to four bytes cut the frames at every place, so FileCheckBytes must carry
        // its running XOR from one add call to the next.
        for (qsizetype pieceSize = 1; pieceSize <= 4; ++pieceSize) {
            FileCheckBytes checkBytes;
            QByteArray sent;
            for (qsizetype at = 0; at < content.size(); at += pieceSize) {
                // The last piece is shortened to what is left, so the slice never reads past the
                // end of the content.
                sent += checkBytes.add(QByteArrayView(content).sliced(at).first(
                    std::min(pieceSize, content.size() - at)));
            }
            QCOMPARE(sent, expected);
        }
    }
}

namespace {
// A port that takes every byte and keeps none.
class DiscardingDevice : public LineDevice {
public:
    // open always succeeds and close always returns true, so the port can be opened by any name.
    bool open(const QString&, const LineSettings&) override { return open_ = true; }
    bool close() override { return !(open_ = false); }
    bool isOpen() const override { return open_; }
    bool discardInput() override { return open_; }
    std::optional<std::uint8_t> takeByte() override { return std::nullopt; }
    bool waitForByte(int) override { return false; }
    // Only counts the bytes and ignores the timeout; the test compares this count with what the
    // sender reported.
    void write(const QByteArray& bytes, int) override { written += bytes.size(); }
    bool drain(int) override { return open_; }
    bool discardOutput() override { return open_; }
    std::optional<std::uint32_t> waitForLineEvent(int) override { return std::nullopt; }
    OpenFailure openFailure() const override { return OpenFailure::None; }
    bool lost() const override { return false; }
    bool present(const QString&) const override { return true; }

    qint64 written = 0;

private:
    bool open_ = false;
};

// Time never moves and sleeps return at once, so the huge send is not held back by simulated wire
// time.
class StillClock : public Clock {
public:
    void sleep(int) override {}
    std::int64_t nowUs() const override { return 0; }
};

// The second field of /proc/self/statm is the resident size in pages, taken here as 4096 bytes
// each; -1 means the file is missing or malformed, and callers skip on it.
qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> pages = status.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * 4096 : -1;
}
}  // namespace

void TestMonitorLogic::aHugeFileGoesOutInBoundedMemory() {
    if (residentBytes() < 0) {
        QSKIP("no /proc/self/statm here");
    }
#if defined(KALVOR_ASAN) || defined(KALVOR_TSAN)
    QSKIP("A sanitizer's shadow memory counts in the resident size");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.bin"));
    // 100 MiB, written as 100 blocks of 1 MiB.
    constexpr qint64 Size = 100 << 20;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is all '?', so every byte ends a frame and gets a check byte, which doubles
        // what goes out.
        const QByteArray block(1 << 20, '?');
        for (qint64 written = 0; written < Size; written += block.size()) {
            QCOMPARE(file.write(block), qint64(block.size()));
        }
    }
    DiscardingDevice device;
    StillClock clock;
    SerialPort port(device, clock);
    port.setDefaults();
    QVERIFY(port.open(QStringLiteral("COM1")));
    ScriptedFileChooser chooser;
    RawSender sender(port, chooser);

    // Measured only around sendFile, so the memory used while writing the file above is not
    // counted.
    const qint64 before = residentBytes();
    qint64 echoed = 0;
    qint64 largestPiece = 0;
    sender.sendFile(path, true, [&](const QByteArray& piece) {
        echoed += piece.size();
        largestPiece = std::max(largestPiece, qint64(piece.size()));
    });
    const qint64 grown = residentBytes() - before;

    // Every '?' got its check byte, all of it went out, a piece at a time.
    QCOMPARE(echoed, 2 * Size);
    QCOMPARE(device.written, echoed);
    // A full piece of FilePieceSize '?' read from the file leaves as twice that with its check
    // bytes, and nothing larger ever reaches the callback.
    QCOMPARE(largestPiece, 2 * RawSender::FilePieceSize);
    // 20 MB is a fifth of the file, so reading the file whole would fail here; the message shows
    // the growth.
    QVERIFY2(grown < 20'000'000, qPrintable(QString::number(grown)));
}

namespace {
// A file of `pieces` pieces of 'a' sent on the simulated line where, as on a real port, a write
// ends once the driver has the bytes, long before they are out.
struct QueuedFileSend {
    // Members are built in declaration order: dir before path, line before port, and port and
    // chooser before sender. The line serves both as the port's device and as its clock.
    explicit QueuedFileSend(qint64 pieces) : port(line, line), sender(port, chooser) {
        QFile file(path);
        // qFatal ends the whole run, since no test here means anything without the file.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(pieces * RawSender::FilePieceSize, 'a')) < 0) {
            qFatal("cannot write the test file");
        }
        // With queued writes a write returns once the simulated driver holds the bytes, as the
        // struct comment describes.
        line.setWritesQueued(true);
        line.addTerminal('G', 0x15);
        port.setDefaults();
        port.open(QStringLiteral("COM1"));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    sim::VirtualLine line;
    SerialPort port;
    ScriptedFileChooser chooser;
    RawSender sender;
};
}  // namespace

void TestMonitorLogic::aStopKeepsTheRestOfTheFileOffTheLine() {
    QueuedFileSend send(10);

    // The callback runs as each piece is handed over, so Stop is requested during the first piece.
    send.sender.sendFile(send.path, false,
                         [&send](const QByteArray&) { send.port.stopFlag().request(); });

    // The user pressed Stop as the first piece was handed over: none of it is left to go out.
    QCOMPARE(send.line.writes().size(), std::size_t(1));
    // Draining with no wait succeeds only if nothing is still queued, so the bytes of the first
    // piece were dropped too.
    QVERIFY(send.line.drain(0));
}

void TestMonitorLogic::aFileSentWholeHasLeftBeforeTheNextFrame() {
    // Four seconds on the line at 9600 baud.
    QueuedFileSend send(16);

    const std::int64_t startedUs = send.line.nowUs();
    send.sender.sendFile(send.path, false, [](const QByteArray&) {});

    // The send ended once the file was out, so the frame after it is heard and answered at its
    // first attempt.
    QVERIFY(send.line.nowUs() - startedUs >= send.port.wireTimeUs(16 * RawSender::FilePieceSize));
    QVERIFY(send.line.drain(0));
    AcknowledgedWrite acknowledged(send.port);
    // 'G' is the terminal QueuedFileSend added to the line.
    QVERIFY(acknowledged.write(frames::probe('G')));
    // No missed answer means the probe was not lost in the tail of the file.
    QCOMPARE(acknowledged.noAnswerCount(), 0);
}

void TestMonitorLogic::trafficCharacters_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");

    QTest::newRow("0x00 invisible") << 0x00 << 0x200B;
    QTest::newRow("0x01 as an OEM font draws it") << 0x01 << 0x263A;
    QTest::newRow("0x07 not as the bullet 0x95") << 0x07 << 0x25E6;
    QTest::newRow("line feed") << 0x0A << 0x25D9;
    QTest::newRow("carriage return") << 0x0D << 0x266A;
    QTest::newRow("0x14 not as the pilcrow 0xB6") << 0x14 << 0x25AA;
    QTest::newRow("0x15 not as the section sign 0xA7") << 0x15 << 0x25AB;
    QTest::newRow("0x1F") << 0x1F << 0x25BC;
    QTest::newRow("space") << 0x20 << 0x20;
    QTest::newRow("'?'") << 0x3F << 0x3F;
    QTest::newRow("'~'") << 0x7E << 0x7E;
    QTest::newRow("0x7F") << 0x7F << 0x2302;
    QTest::newRow("0x80 Cyrillic") << 0x80 << 0x0402;
    QTest::newRow("0x88 euro sign") << 0x88 << 0x20AC;
    QTest::newRow("0x98 has no character") << 0x98 << 0xFFFD;
    QTest::newRow("0xA0 no-break space") << 0xA0 << 0xA0;
    QTest::newRow("0xAD soft hyphen would not show") << 0xAD << 0xFFFD;
    QTest::newRow("0xC0 capital A") << 0xC0 << 0x0410;
    QTest::newRow("0xFF small ya") << 0xFF << 0x044F;
}

void TestMonitorLogic::trafficCharacters() {
    QFETCH(int, byte);
    QFETCH(int, character);
    // Both the single-byte mapping and the whole-text conversion must give the same character.
    QCOMPARE(int(trafficCharacter(std::uint8_t(byte)).unicode()), character);
    QCOMPARE(trafficText(QByteArray(1, char(byte))), QString(QChar(character)));
}

// Only 0x98 and 0xAD may map to the replacement character; every other byte must get a character
// no other byte has, checked through the hash. A failure names both bytes in hex.
void TestMonitorLogic::everyVisibleByteIsRecognisable() {
    QHash<QChar, int> byteOf;
    for (int byte = 0; byte < 256; ++byte) {
        const QChar character = trafficCharacter(std::uint8_t(byte));
        if (character == QChar(QChar::ReplacementCharacter)) {
            QVERIFY2(byte == 0x98 || byte == 0xAD, qPrintable(QString::number(byte, 16)));
            continue;
        }
        QVERIFY2(!byteOf.contains(character), qPrintable(QStringLiteral("%1 and %2 look alike")
                                                             .arg(byteOf.value(character), 0, 16)
                                                             .arg(byte, 0, 16)));
        byteOf.insert(character, byte);
    }
}

void TestMonitorLogic::trafficLog_data() {
    // Runs as "r" (received) or "s" (sent) and a length; the bytes count up from 0.
    QTest::addColumn<QStringList>("runs");

    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("one run") << QStringList{"r5"};
    QTest::newRow("an empty run adds none") << QStringList{"r3", "s0", "r2"};
    QTest::newRow("runs of one way stay apart") << QStringList{"r3", "r4", "s1", "s2"};
    // The bytes are kept in pieces of 64 KiB.
    QTest::newRow("a run up to a piece's end") << QStringList{"r65535", "s1", "r1"};
    QTest::newRow("a run over a piece's end") << QStringList{"s65530", "r10", "s3"};
    QTest::newRow("a run over several pieces") << QStringList{"r7", "s200000", "r1"};
}

void TestMonitorLogic::trafficLog() {
    QFETCH(QStringList, runs);

    TrafficLog log;
    QByteArray all;
    QList<qint64> starts;
    for (const QString& run : runs) {
        // Each byte holds its position in the whole log, cut to a char, so a byte read from the
        // wrong place shows a wrong value, repeating only every 256 bytes.
        QByteArray bytes(run.mid(1).toInt(), Qt::Uninitialized);
        for (char& byte : bytes) {
            byte = char(all.size() + (&byte - bytes.data()));
        }
        const auto direction =
            run[0] == u's' ? TrafficLog::Direction::Sent : TrafficLog::Direction::Received;
        // An empty run starts no run, so only non-empty runs record a start.
        if (!bytes.isEmpty()) {
            starts.append(all.size());
        }
        // The time passed is 1000 plus the number of non-empty runs so far, so the k-th stored run
        // (from 0) has 1000 + k + 1; an empty run gets the same time as the run before but is not
        // stored.
        log.append(bytes, direction, 1000 + starts.size());
        all += bytes;
    }

    QCOMPARE(log.size(), qint64(all.size()));
    QCOMPARE(log.bytes(0, log.size()), all);
    QCOMPARE(log.text(0, log.size()), trafficText(all));
    QCOMPARE(log.runCount(), qint64(starts.size()));
    int nonEmpty = 0;
    for (const QString& run : runs) {
        if (run.mid(1).toInt() == 0) {
            continue;
        }
        // Empty rows are skipped so that nonEmpty follows the index of the stored run.
        const TrafficLog::Run& stored = log.run(nonEmpty);
        QCOMPARE(stored.start, starts[nonEmpty]);
        QCOMPARE(stored.timeMs, qint64(1000 + nonEmpty + 1));
        QCOMPARE(stored.direction == TrafficLog::Direction::Sent, run[0] == u's');
        const qint64 end = log.runEnd(nonEmpty);
        QCOMPARE(end - stored.start, qint64(run.mid(1).toInt()));
        // Both the first and the last byte of each run must map back to that run.
        QCOMPARE(log.runAt(stored.start), qint64(nonEmpty));
        QCOMPARE(log.runAt(end - 1), qint64(nonEmpty));
        ++nonEmpty;
    }
    // Positions before the log and at its end belong to no run and give -1.
    QCOMPARE(log.runAt(-1), qint64(-1));
    QCOMPARE(log.runAt(log.size()), qint64(-1));
    // Any range, also one that runs over the end.
    for (const auto& [from, to] : {std::pair<qint64, qint64>{1, 3},
                                   {65530, 65541},
                                   {qint64(all.size()) - 2, qint64(all.size()) + 5}}) {
        QCOMPARE(log.bytes(from, to), all.mid(from, std::max<qint64>(0, to - from)));
    }

    // After clear the log must be usable again from position 0.
    log.clear();
    QCOMPARE(log.size(), qint64(0));
    QCOMPARE(log.runCount(), qint64(0));
    QCOMPARE(log.bytes(0, 10), QByteArray());
    log.append("xy", TrafficLog::Direction::Sent, 5);
    QCOMPARE(log.bytes(0, 2), QByteArray("xy"));
    QCOMPARE(log.runAt(1), qint64(0));
}

void TestMonitorLogic::trafficLogCostsAByteABytePlusItsRuns() {
    if (residentBytes() < 0) {
        QSKIP("no /proc/self/statm here");
    }
#if defined(KALVOR_ASAN) || defined(KALVOR_TSAN)
    QSKIP("A sanitizer's shadow memory counts in the resident size");
#endif
    // Forty megabytes in ticks of 96 bytes, as a busy line brings them.
    constexpr qint64 Size = 40'000'000;
    const QByteArray tick(96, 'x');
    TrafficLog log;
    const qint64 before = residentBytes();
    qint64 held = 0;
    // Each append adds a run of 96 bytes, using held as its time.
    for (; held < Size; held += tick.size()) {
        log.append(tick, TrafficLog::Direction::Received, held);
    }
    const qint64 grown = residentBytes() - before;
    QCOMPARE(log.size(), held);
    // A byte and a quarter: the bytes, and 24 bytes of run for every 96.
    QVERIFY2(grown < Size * 3 / 2, qPrintable(QString::number(grown)));
}

void TestMonitorLogic::aTrafficLogSnapshotStaysAsTaken() {
    // Two pieces of bytes, and more runs than a block of runs holds.
    TrafficLog log;
    QByteArray held;
    // Run lengths cycle from 1 to 50: 100 cycles of 1275 bytes make 127,500 bytes, more than one
    // 64 KiB piece and less than two.
    constexpr int Runs = 5000;
    for (int i = 0; i < Runs; ++i) {
        // Each run is filled with its own number cut to a char, and its direction alternates.
        const QByteArray run(i % 50 + 1, char(i));
        log.append(run, i % 2 ? TrafficLog::Direction::Sent : TrafficLog::Direction::Received, i);
        held += run;
    }
    const std::shared_ptr<const TrafficLog> snapshot = log.snapshot();
    // Nothing held was copied.
    QCOMPARE(snapshot->piece(0, 1).data(), log.piece(0, 1).data());

    // The log goes on in the piece and the block of runs it shares with the snapshot, then is
    // emptied and fills again.
    log.append("after", TrafficLog::Direction::Received, Runs);
    log.clear();
    log.append(QByteArray(70'000, 'x'), TrafficLog::Direction::Sent, Runs + 1);

    QCOMPARE(snapshot->size(), qint64(held.size()));
    // Asking for ten bytes past the end gives only what is held.
    QCOMPARE(snapshot->bytes(0, snapshot->size() + 10), held);
    QCOMPARE(snapshot->runCount(), qint64(Runs));
    QCOMPARE(snapshot->runAt(held.size() - 1), qint64(Runs - 1));
    QCOMPARE(snapshot->runEnd(Runs - 1), qint64(held.size()));
    QCOMPARE(snapshot->run(Runs - 1).timeMs, qint64(Runs - 1));
    // The log itself shows only its new content.
    QCOMPARE(log.bytes(0, 3), QByteArray("xxx"));
}

QTEST_GUILESS_MAIN(TestMonitorLogic)
#include "tst_monitorlogic.moc"
