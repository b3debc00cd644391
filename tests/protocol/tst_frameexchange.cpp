// Frames, replies and probes, on the simulated line and clock.
#include "LineFixture.h"
#include "protocol/CheckByte.h"
#include "protocol/Cp1251.h"

#include <QtTest>

using namespace kalvor;

namespace {
struct Exchange : LineFixture {
    using LineFixture::LineFixture;
    QByteArray payload(int size) const {
        // Copies the first size bytes of the payload buffer. These can include bytes left after
        // the current reply's '?'.
        return QByteArray(reinterpret_cast<const char*>(exchange.replyPayload().data()), size);
    }
};
}  // namespace

class FrameExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void templatesAreWindows1251Bytes();
    void frames_data();
    void frames();
    void sendFrameOnAClosedPortWritesNothing();
    void sendFrameClearsWhatWasReceivedBefore();
    void replies_data();
    void replies();
    void aShorterReplyKeepsTheOlderTail();
    void silentLineGivesUpAfterItsCycles_data();
    void silentLineGivesUpAfterItsCycles();
    void aStreamWithoutEndNeverOverrunsTheBuffer();
    void probeFindsTheTerminalsOnTheLine();
};

void FrameExchangeTest::templatesAreWindows1251Bytes() {
    const CommandTemplates templates = CommandTemplates::standard();
    QCOMPARE(templates.setIndex, QByteArray::fromHex("ffffffff474724303f"));
    QCOMPARE(templates.read, QByteArray::fromHex("ffffffff24243f"));
    QCOMPARE(templates.cancelIndex, QByteArray::fromHex("ffffffff24313f"));
    QCOMPARE(templates.write, QByteArray::fromHex("ffffffff213f"));
    QCOMPARE(templates.masterCard, QByteArray::fromHex("ffffffff24343f"));
    QCOMPARE(templates.probe, QByteArray::fromHex("ffffffff2b3f3032"));
    // toWire and fromWire convert between QString and the Windows-1251 bytes the templates are
    // written in.
    QCOMPARE(toWire(QStringLiteral("яяяя")), QByteArray::fromHex("ffffffff"));
    QCOMPARE(fromWire(QByteArray::fromHex("ffc0")), QStringLiteral("яА"));
}

void FrameExchangeTest::frames_data() {
    QTest::addColumn<QByteArray>("commandTemplate");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("frame");

    const CommandTemplates t = CommandTemplates::standard();
    // The index goes in twice, before the byte at position - 1, and a check byte follows.
    QTest::newRow("cancel index H")
        << t.cancelIndex << 0x48 << 5 << QByteArray::fromHex("ffffffff484824313f2a");
    QTest::newRow("cancel index z")
        << t.cancelIndex << 0x7A << 5 << QByteArray::fromHex("ffffffff7a7a24313f2a");
    // Position equal to the template size puts the pair just before the final '?'.
    QTest::newRow("set index to H") << t.setIndex << 0x48 << int(t.setIndex.size())
                                    << QByteArray::fromHex("ffffffff4747243048483f2b");
    QTest::newRow("master card H")
        << t.masterCard << 0x48 << 5 << QByteArray::fromHex("ffffffff484824343f2f");
    QTest::newRow("memory test H")
        << t.memoryTest << 0x48 << 5 << QByteArray::fromHex("ffffffff48482f383f28");
    QTest::newRow("acknowledge H") << CommandTemplates::standard().acknowledge << 0x48 << 5
                                   << QByteArray::fromHex("ffffffff48482b3f14");
    QTest::newRow("factory settings G")
        << t.factorySettings << 0x47 << 5 << QByteArray::fromHex("ffffffff474724313f2a");
    QTest::newRow("read with addresses")
        << withParameters(t.read, "10111216171318191A01") << 0x48 << 5
        << QByteArray(
               "\xff\xff\xff\xff"
               "HH$$10111216171318191A01?") +
               char(checkByte("$$10111216171318191A01?"));
    QTest::newRow("position past the end appends")
        << QByteArray("ab") << 0x47 << 9 << QByteArray("abGG") + char('a' ^ 'b');
}

void FrameExchangeTest::frames() {
    QFETCH(QByteArray, commandTemplate);
    QFETCH(int, index);
    QFETCH(int, position);
    QFETCH(QByteArray, frame);
    const QByteArray templateBefore = commandTemplate;
    QCOMPARE(buildFrame(commandTemplate, std::uint8_t(index), position), frame);
    // buildFrame must leave the caller's template unchanged.
    QCOMPARE(commandTemplate, templateBefore);

    // What SendFrame puts on the line is exactly that frame.
    Exchange open;
    // Every write is answered 2 ms later, so one attempt suffices and exactly one write is logged.
    open.line.setWriteHook([&open](const QByteArray&) { open.line.injectBytesAfter("$?", 2'000); });
    QVERIFY(open.exchange.sendFrame(commandTemplate, std::uint8_t(index), position));
    QCOMPARE(open.line.writes().size(), std::size_t(1));
    QCOMPARE(open.line.writes().front().bytes, frame);
}

void FrameExchangeTest::sendFrameOnAClosedPortWritesNothing() {
    Exchange closed(false);
    // On a closed port, sendFrame fails without writing, advancing the clock or counting an
    // unanswered attempt.
    QVERIFY(!closed.exchange.sendFrame(CommandTemplates::standard().acknowledge, 'H', 5));
    QVERIFY(closed.line.writes().empty());
    QCOMPARE(closed.line.nowUs(), 0);
    QCOMPARE(closed.exchange.acknowledgedWrite().noAnswerCount(), 0);
}

void FrameExchangeTest::sendFrameClearsWhatWasReceivedBefore() {
    Exchange open;
    // A stale answer already waiting must not count for the new frame.
    open.line.injectBytes("$?", open.line.nowUs() - 10'000);
    QVERIFY(!open.exchange.sendFrame(CommandTemplates::standard().acknowledge, 'H', 5));
    QCOMPARE(open.line.writes().size(), std::size_t(5));
}

void FrameExchangeTest::replies_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("payload");  // the start of ReplyPayload
    QTest::addColumn<int>("checkByte");       // the byte after the '?'; -1 for none

    QTest::newRow("plain reply") << QByteArray("H:0A1B?") << true << QByteArray("0A1B?") << -1;
    QTest::newRow("check byte after the end")
        << QByteArray("H:0A1B?\x2a") << true << QByteArray("0A1B?") << 0x2a;
    QTest::newRow("leading bytes dropped")
        << QByteArray("\xff\x12zq$?H:0A1B?") << true << QByteArray("0A1B?") << -1;
    // A wrong byte after 'H' drops that reply. Reading resumes at the next 'H', and the check byte
    // after that '?' is kept.
    QTest::newRow("wrong second byte, then a good reply")
        << QByteArray("H;12?H:34?\x07") << true << QByteArray("34?") << 0x07;
    QTest::newRow("another terminal's reply ignored")
        << QByteArray("J:99?H:34?") << true << QByteArray("34?") << -1;
    // Once "H:" is matched, a later 'H' is data until the '?'.
    QTest::newRow("index inside the data does not restart the reply")
        << QByteArray("H:1H2?") << true << QByteArray("1H2?") << -1;
    // Without a good reply, no check byte is reported either.
    QTest::newRow("wrong second byte only")
        << QByteArray("H;12?\x07") << false << QByteArray() << -1;
    QTest::newRow("no index at all") << QByteArray(":12?") << false << QByteArray() << -1;
}

void FrameExchangeTest::replies() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, payload);
    QFETCH(int, checkByte);
    Exchange open;
    // The stream arrives 20 ms after the read starts.
    open.line.injectBytesAfter(stream, 20'000);
    QCOMPARE(open.exchange.readReply('H'), accepted);
    const auto check = open.exchange.replyCheckByte();
    QCOMPARE(check ? int(*check) : -1, checkByte);
    if (accepted) {
        QCOMPARE(open.payload(payload.size()), payload);
        // The reply buffer starts with the index and ':'; the payload starts after them.
        QCOMPARE(open.exchange.replyBuffer()[0], std::uint8_t('H'));
        QCOMPARE(open.exchange.replyBuffer()[1], std::uint8_t(':'));
    }
}

void FrameExchangeTest::aShorterReplyKeepsTheOlderTail() {
    Exchange open;
    open.line.injectBytesAfter("H:0A1B2C?", 0);
    QVERIFY(open.exchange.readReply('H'));
    open.line.injectBytesAfter("H:77?", 0);
    QVERIFY(open.exchange.readReply('H'));
    // The second reply overwrites only its own length, so the older reply's "B2C?" still follows
    // "77?".
    QCOMPARE(open.payload(7), QByteArray("77?B2C?"));
    // payloadData stops before the '?'.
    QCOMPARE(open.exchange.payloadData(), QByteArray("77"));
}

void FrameExchangeTest::silentLineGivesUpAfterItsCycles_data() {
    QTest::addColumn<int>("cyclesAsked");  // 0: the ordinary reply wait
    QTest::addColumn<int>("cycles");

    QTest::newRow("ordinary reply") << 0 << 40;
    QTest::newRow("memory test, 3k") << int(FrameExchange::SmallMemoryTestCycles) << 100;
    QTest::newRow("memory test, 12k") << int(FrameExchange::LargeMemoryTestCycles) << 400;
}

void FrameExchangeTest::silentLineGivesUpAfterItsCycles() {
    QFETCH(int, cyclesAsked);
    QFETCH(int, cycles);
    Exchange open;
    QVERIFY(cyclesAsked == 0 ? !open.exchange.readReply('H')
                             : !open.exchange.readReply('H', cyclesAsked));
    // A silent cycle: 50 ms asleep and a read that waits 100 ms for nothing.
    QCOMPARE(open.line.nowUs(), std::int64_t(cycles) * 150'000);
}

void FrameExchangeTest::aStreamWithoutEndNeverOverrunsTheBuffer() {
    Exchange open;
    // 'H' then 1200 bytes without a '?', then a good reply: the first is dropped unharmed.
    const QByteArray endless = "H" + QByteArray(1200, 'A');
    open.line.injectBytesAfter(endless + "H:5A?", 10'000);
    QVERIFY(open.exchange.readReply('H'));
    QCOMPARE(open.payload(3), QByteArray("5A?"));

    // Exactly one byte more than the buffer holds: the kept reply stays as it was.
    const QByteArray overlong = "H" + QByteArray(FrameExchange::ReplySize - 1, 'A') + "Z";
    open.line.injectBytesAfter(overlong, 10'000);
    QVERIFY(!open.exchange.readReply('H'));
    QCOMPARE(open.exchange.payloadData(), QByteArray("5A"));

    open.line.injectBytesAfter("H" + QByteArray(1200, 'A'), 10'000);
    // Without a good reply after the long run, the read fails.
    QVERIFY(!open.exchange.readReply('H'));
}

void FrameExchangeTest::probeFindsTheTerminalsOnTheLine() {
    Exchange open;
    // A simulated terminal answers probes sent to 'H'.
    open.line.addTerminal('H', 0x15);
    QVERIFY(open.exchange.probeTerminal('H'));
    QCOMPARE(open.line.writes().back().bytes, QByteArray::fromHex("ffffffff48482b3f303216"));
    // The probe is answered on its first attempt.
    QCOMPARE(open.exchange.acknowledgedWrite().noAnswerCount(), 0);

    open.line.clearLog();
    QVERIFY(!open.exchange.probeTerminal('J'));
    // 'J' has no terminal, so all five attempts go out, each with J's probe frame.
    QCOMPARE(open.line.writes().size(), std::size_t(5));
    QCOMPARE(open.line.writes().front().bytes, QByteArray::fromHex("ffffffff4a4a2b3f303216"));
}

QTEST_GUILESS_MAIN(FrameExchangeTest)
#include "tst_frameexchange.moc"
