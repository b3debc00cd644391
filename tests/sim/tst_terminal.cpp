/*
 * Drives one simulated terminal byte by byte on a virtual clock and checks what it sends back, its
 * index, memory, log lines and fault behaviour. hearBytes feeds a frame with 9600-baud timing,
 * each byte arriving when its last bit is done. advanceTo moves the clock so restarts, memory
 * tests and sensor packets fall due. takeTransmissions and takeEvents drain what the terminal
 * queued, each item with its time. Expected frames come from the frames helpers, not from the
 * terminal's own parser, and the last test checks FrameReader on its own.
 */
#include "Frames.h"
#include "Terminal.h"
#include "Timing.h"

#include <QtTest>

using namespace sim;
using frames::dataReply;

namespace {

constexpr std::uint8_t DoorType = 0x15;       // ЛИРС2-3К b4.2
constexpr std::uint8_t TurnstileType = 0x21;  // ЛИРС2-12К V1.2

// Hands the terminal the bytes as the line delivers them at 9600 baud, the first one starting
// at `startUs`; returns when the last one is whole.
std::int64_t hearBytes(Terminal& terminal, const QByteArray& bytes, std::int64_t startUs) {
    // For an empty array the loop never runs and startUs comes back unchanged.
    std::int64_t arrival = startUs;
    for (int i = 0; i < bytes.size(); ++i) {
        // Byte i is handed over only once i+1 whole bytes have crossed the line since startUs,
        // about 1041.7 us each, so a 12-byte frame started at 0 is whole at 12500 us.
        arrival = transmissionEndUs(startUs, i + 1, DefaultBaud);
        terminal.hear(std::uint8_t(bytes[i]), arrival);
    }
    return arrival;
}

// Drains every queued transmission and joins their bytes, losing the start times; tests that care
// about timing call takeTransmissions themselves.
QByteArray sentBytes(Terminal& terminal) {
    QByteArray bytes;
    for (const Transmission& transmission : terminal.takeTransmissions()) {
        bytes += transmission.bytes;
    }
    return bytes;
}

}  // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies rows that the slot of the
// same name reads with QFETCH.
class TerminalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersEachFrame_data();
    void answersEachFrame();
    void answersAfterTheTurnaround_data();
    void answersAfterTheTurnaround();
    void writeStoresValuesButKeepsTheTypeCode();
    void restartsAsGWithFactorySettings_data();
    void restartsAsGWithFactorySettings();
    void memoryTestRepliesWhenDone_data();
    void memoryTestRepliesWhenDone();
    void masterCardInitialisation_data();
    void masterCardInitialisation();
    void logsOneLinePerFrame();
    void silentTerminalSendsNothing();
    void lostAcknowledgementStillCarriesOutTheCommand();
    void rejectionFaultRefusesGoodFrames();
    void faultRatesFollowTheSeed();
    void spoiledReplies_data();
    void spoiledReplies();
    void stopsAnsweringAfterItsLimit();
    void sendsSensorPacketsAtItsInterval_data();
    void sendsSensorPacketsAtItsInterval();
    void sensorPacketsDueFasterGoBackToBack();
    void sensorPacketsCostNoWakesWhileUnsent();
    void longPreamblesFrameAndLogShort_data();
    void longPreamblesFrameAndLogShort();
    void readerCountsAPreambleWithoutKeepingIt();
};

// A row gives the starting index, the type code, the bytes heard, every byte expected back and the
// index afterwards; an empty answer means silence, '#' a refusal, and "$?" the acknowledgement
// that a read follows with a data reply.
void TerminalTest::answersEachFrame_data() {
    QTest::addColumn<char>("index");
    QTest::addColumn<std::uint8_t>("typeCode");
    QTest::addColumn<QByteArray>("heard");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<char>("indexAfter");

    const QByteArray ack("$?");
    const QByteArray preamble(4, '\xFF');
    QTest::newRow("probe") << 'G' << DoorType << frames::command('G', "+?02") << ack << 'G';
    QTest::newRow("sensor acknowledgement")
        << 'G' << DoorType << frames::command('G', "+?") << ack << 'G';
    // Addresses 10,11,12,16,17,13,18,19,1A,01 come back in the order asked, one digit pair each;
    // the last pair, from 01, is the type code, 15 for the door type and 21 for the turnstile
    // type.
    QTest::newRow("read the settings of a door controller")
        << 'G' << DoorType << frames::command('G', "$$10111216171318191A01?")
        << ack + dataReply('G', "14141414144400100015") << 'G';
    QTest::newRow("read the settings of a turnstile controller")
        << 'G' << TurnstileType << frames::command('G', "$$10111216171318191A01?")
        << ack + dataReply('G', "0505140505472F100021") << 'G';
    QTest::newRow("read the off-line settings")
        << 'G' << DoorType << frames::command('G', "$$20212223241514?")
        << ack + dataReply('G', "00000000001E0A") << 'G';
    QTest::newRow("read at another index")
        << 'H' << DoorType << frames::command('H', "$$01?") << ack + dataReply('H', "15") << 'H';
    QTest::newRow("write") << 'G' << DoorType << frames::command('G', "!1005?") << ack << 'G';
    QTest::newRow("master card") << 'G' << DoorType << frames::command('G', "$4?") << ack << 'G';
    QTest::newRow("restart") << 'G' << DoorType << frames::command('G', "$1?") << ack << 'G';
    QTest::newRow("memory test") << 'G' << DoorType << frames::command('G', "/8?") << ack << 'G';
    // Written out as raw hex rather than through frames::command, so this row checks the line
    // bytes on their own; the index afterwards is 'H'.
    QTest::newRow("set index at 'G'")
        << 'G' << DoorType << QByteArray::fromHex("FFFFFFFF4747243048483F2B") << ack << 'H';
    // Set index is taken only at 'G', only with both new digits equal and only for an index not
    // below 'G'; each of these three rows breaks one condition, gets '#' and leaves the index
    // unchanged.
    QTest::newRow("set index refused away from 'G'")
        << 'H' << DoorType << frames::command('H', "$0JJ?") << QByteArray("#") << 'H';
    QTest::newRow("set index to an unequal pair")
        << 'G' << DoorType << frames::command('G', "$0HJ?") << QByteArray("#") << 'G';
    QTest::newRow("set index below 'G'")
        << 'G' << DoorType << frames::command('G', "$0AA?") << QByteArray("#") << 'G';
    // These rows are refused with '#': a command the terminal does not know, or a read or write
    // whose digits are not whole upper-case hex pairs.
    QTest::newRow("unknown command")
        << 'G' << DoorType << frames::command('G', "$9?") << QByteArray("#") << 'G';
    QTest::newRow("read with an odd number of digits")
        << 'G' << DoorType << frames::command('G', "$$101?") << QByteArray("#") << 'G';
    QTest::newRow("read in lower case")
        << 'G' << DoorType << frames::command('G', "$$1a?") << QByteArray("#") << 'G';
    QTest::newRow("write with half a pair")
        << 'G' << DoorType << frames::command('G', "!101?") << QByteArray("#") << 'G';

    // Flipping the lowest bit of the last byte spoils only the XOR check byte and leaves the rest
    // of the frame intact.
    QByteArray badCheck = frames::command('G', "$$10?");
    badCheck.back() = char(badCheck.back() ^ 0x01);
    QTest::newRow("bad check byte") << 'G' << DoorType << badCheck << QByteArray("#") << 'G';
    QTest::newRow("check byte missing")
        << 'G' << DoorType << preamble + "GG+?" << QByteArray("#") << 'G';
    // The cut-short frame draws '#', yet the frame right behind it is still heard and
    // acknowledged, so the first must not swallow the second.
    QTest::newRow("check byte missing, the next frame right behind")
        << 'G' << DoorType << preamble + "GG+?" + frames::command('G', "+?") << QByteArray("#$?")
        << 'G';
    QTest::newRow("probe with a spoiled trailer")
        << 'G' << DoorType << preamble + "GG+?03\x16" << QByteArray("#") << 'G';
    // A frame for another index, or with two different index bytes, draws no answer at all rather
    // than '#'.
    QTest::newRow("frame for another index")
        << 'G' << DoorType << frames::command('H', "+?02") << QByteArray() << 'G';
    QTest::newRow("index pair not a pair")
        << 'G' << DoorType << frames::withCheckByte(preamble + "GH+?") << QByteArray() << 'G';
    // Three 0xFF bytes are too few to open a frame, so nothing is answered; six are enough.
    QTest::newRow("three preamble bytes")
        << 'G' << DoorType << frames::withCheckByte(QByteArray(3, '\xFF') + "GG+?") << QByteArray()
        << 'G';
    QTest::newRow("longer preamble")
        << 'G' << DoorType << frames::withCheckByte(QByteArray(6, '\xFF') + "GG+?") << ack << 'G';
}

void TerminalTest::answersEachFrame() {
    QFETCH(char, index);
    QFETCH(std::uint8_t, typeCode);
    QFETCH(QByteArray, heard);
    QFETCH(QByteArray, answer);
    QFETCH(char, indexAfter);

    Terminal terminal(std::uint8_t(index), typeCode);
    const std::int64_t end = hearBytes(terminal, heard, 0);
    // Moving the clock 100 ms past the frame's end lets anything due by then be sent before the
    // answer is read.
    terminal.advanceTo(end + 100'000);

    QCOMPARE(sentBytes(terminal), answer);
    QCOMPARE(terminal.index(), std::uint8_t(indexAfter));
}

// The acknowledgement waits one turnaround after the frame is whole and the data reply waits
// another after the acknowledgement ends: by default 12500+3000=15500, the acknowledgement ends at
// 17583.3, and 17583.3+3000 is taken up to 20584.
void TerminalTest::answersAfterTheTurnaround_data() {
    QTest::addColumn<std::int64_t>("turnaroundUs");
    QTest::addColumn<std::int64_t>("ackUs");
    QTest::addColumn<std::int64_t>("replyUs");

    // The 12-byte frame is whole at 12500 us; the two answer bytes take 2083.3 us.
    QTest::newRow("default") << std::int64_t(3000) << std::int64_t(15500) << std::int64_t(20584);
    QTest::newRow("quick") << std::int64_t(1000) << std::int64_t(13500) << std::int64_t(16584);
    QTest::newRow("at once") << std::int64_t(0) << std::int64_t(12500) << std::int64_t(14584);
}

void TerminalTest::answersAfterTheTurnaround() {
    QFETCH(std::int64_t, turnaroundUs);
    QFETCH(std::int64_t, ackUs);
    QFETCH(std::int64_t, replyUs);

    Terminal terminal('G', DoorType);
    TerminalTimings timings;
    timings.turnaroundUs = turnaroundUs;
    terminal.setTimings(timings);
    // No advanceTo is needed: both answers are already queued, with start times ahead of the
    // clock, once the last byte is heard.
    QCOMPARE(hearBytes(terminal, frames::command('G', "$$10?"), 0), std::int64_t(12500));

    const auto sent = terminal.takeTransmissions();
    QCOMPARE(sent.size(), std::size_t(2));
    QCOMPARE(sent[0].startUs, ackUs);
    QCOMPARE(sent[0].bytes, QByteArray("$?"));
    QCOMPARE(sent[1].startUs, replyUs);
    QCOMPARE(sent[1].bytes, dataReply('G', "14"));
}

void TerminalTest::writeStoresValuesButKeepsTheTypeCode() {
    Terminal terminal('G', DoorType);
    // The pairs are 10=FF, 01=33 and A5=01; the write to 01, where the type code is read from, is
    // acknowledged yet typeCode() stays DoorType.
    hearBytes(terminal, frames::command('G', "!10FF0133A501?"), 0);

    QCOMPARE(sentBytes(terminal), QByteArray("$?"));
    QCOMPARE(terminal.memory()[0x10], std::uint8_t(0xFF));
    QCOMPARE(terminal.memory()[0xA5], std::uint8_t(0x01));
    QCOMPARE(terminal.typeCode(), DoorType);
}

void TerminalTest::restartsAsGWithFactorySettings_data() {
    QTest::addColumn<std::int64_t>("restartUs");
    QTest::newRow("within the program's wait") << std::int64_t(6'000'000);
    QTest::newRow("slower than the program's wait") << std::int64_t(10'000'000);
}

void TerminalTest::restartsAsGWithFactorySettings() {
    QFETCH(std::int64_t, restartUs);

    Terminal terminal('H', DoorType);
    TerminalTimings timings;
    timings.restartUs = restartUs;
    terminal.setTimings(timings);
    // The changed value at 0x10 lets the later comparison with factoryMemory show the restart
    // resetting memory.
    terminal.setMemory(0x10, 0x63);
    terminal.setMasterCard({1, 2, 3, 4, 5});

    // The 10-byte frame is whole at 10417 us, "$?" goes out from 13417 to 15501 us.
    hearBytes(terminal, frames::command('H', "$1?"), 0);
    QCOMPARE(sentBytes(terminal), QByteArray("$?"));
    // The restart period counts from the end of the acknowledgement, 15501 us, not from the end of
    // the frame.
    const std::int64_t restartedUs = 15'501 + restartUs;
    QVERIFY(terminal.restarting());
    QCOMPARE(terminal.nextWakeUs(), std::optional<std::int64_t>(restartedUs));

    // Deaf to both indexes until the very end.
    hearBytes(terminal, frames::command('H', "+?02"), restartedUs - 40'000);
    hearBytes(terminal, frames::command('G', "+?02"), restartedUs - 20'000);
    terminal.advanceTo(restartedUs - 1);
    QCOMPARE(sentBytes(terminal), QByteArray());
    QCOMPARE(terminal.index(), std::uint8_t('H'));

    // At restartedUs exactly the terminal is back as 'G' with factory memory, so afterwards the
    // probe to 'H' is ignored and only the probe to 'G' is acknowledged.
    terminal.advanceTo(restartedUs);
    QVERIFY(!terminal.restarting());
    QCOMPARE(terminal.index(), std::uint8_t('G'));
    QVERIFY(terminal.memory() == Terminal::factoryMemory(DoorType));

    const std::int64_t end = hearBytes(terminal, frames::command('H', "+?02"), restartedUs);
    hearBytes(terminal, frames::command('G', "+?02"), end);
    QCOMPARE(sentBytes(terminal), QByteArray("$?"));
}

void TerminalTest::memoryTestRepliesWhenDone_data() {
    QTest::addColumn<std::uint8_t>("typeCode");
    QTest::addColumn<bool>("memoryFault");
    QTest::addColumn<std::optional<std::int64_t>>("configuredUs");
    QTest::addColumn<std::int64_t>("durationUs");
    QTest::addColumn<QByteArray>("reply");

    // An empty optional leaves the duration to the type code, 5 s for the door type and 20 s for
    // the turnstile type, while a set value replaces it.
    const std::optional<std::int64_t> bySize;
    QTest::newRow("3k passes") << DoorType << false << bySize << std::int64_t(5'000'000)
                               << dataReply('G', "21");
    QTest::newRow("12k passes") << TurnstileType << false << bySize << std::int64_t(20'000'000)
                                << dataReply('G', "21");
    QTest::newRow("memory fault") << DoorType << true << bySize << std::int64_t(5'000'000)
                                  << dataReply('G', "45");
    QTest::newRow("slow test") << DoorType << false << std::optional<std::int64_t>(16'000'000)
                               << std::int64_t(16'000'000) << dataReply('G', "21");
}

void TerminalTest::memoryTestRepliesWhenDone() {
    QFETCH(std::uint8_t, typeCode);
    QFETCH(bool, memoryFault);
    QFETCH(std::optional<std::int64_t>, configuredUs);
    QFETCH(std::int64_t, durationUs);
    QFETCH(QByteArray, reply);

    Terminal terminal('G', typeCode);
    TerminalFaults faults;
    faults.memoryFault = memoryFault;
    terminal.setFaults(faults);
    TerminalTimings timings;
    timings.memoryTestUs = configuredUs;
    terminal.setTimings(timings);

    hearBytes(terminal, frames::command('G', "/8?"), 0);
    QCOMPARE(sentBytes(terminal), QByteArray("$?"));
    // The test begins once the acknowledgement has gone out at 15501 us, so with 5 s the result is
    // due at 5015501 us.
    const std::int64_t doneUs = 15'501 + durationUs;  // after "$?" has gone out

    // Busy testing: a probe meanwhile goes unanswered.
    hearBytes(terminal, frames::command('G', "+?02"), 1'000'000);
    terminal.advanceTo(doneUs - 1);
    QCOMPARE(sentBytes(terminal), QByteArray());

    terminal.advanceTo(doneUs);
    const auto sent = terminal.takeTransmissions();
    QCOMPARE(sent.size(), std::size_t(1));
    // The result reply starts at doneUs itself with no turnaround, and testingMemory() is false
    // again.
    QCOMPARE(sent[0].startUs, doneUs);
    QCOMPARE(sent[0].bytes, reply);
    QVERIFY(!terminal.testingMemory());
}

// The two rows differ only in whether a card is at the reader when the master-card command
// arrives.
void TerminalTest::masterCardInitialisation_data() {
    QTest::addColumn<std::optional<CardNumber>>("presented");
    QTest::addColumn<CardNumber>("stored");

    const CardNumber before{0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    const CardNumber card{0x00, 0x3A, 0x91, 0x0C, 0x7F};
    QTest::newRow("card presented") << std::optional<CardNumber>(card) << card;
    QTest::newRow("no card presented") << std::optional<CardNumber>() << before;
}

void TerminalTest::masterCardInitialisation() {
    QFETCH(std::optional<CardNumber>, presented);
    QFETCH(CardNumber, stored);

    Terminal terminal('J', DoorType);
    terminal.setMasterCard({0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    terminal.setPresentedCard(presented);
    // The acknowledgement comes either way; without a presented card the stored master card is
    // kept.
    hearBytes(terminal, QByteArray::fromHex("FFFFFFFF4A4A24343F2F"), 0);

    QCOMPARE(sentBytes(terminal), QByteArray("$?"));
    QCOMPARE(terminal.masterCard(), stored);
    // Addresses 20 to 24 hold the master card: bytes 4 to 13 of what is sent, after "$?" and "J:",
    // are its ten hex digits.
    hearBytes(terminal, frames::command('J', "$$20212223241514?"), 100'000);
    QCOMPARE(sentBytes(terminal).mid(4, 10), QByteArray(presented ? "003A910C7F" : "AABBCCDDEE"));
}

void TerminalTest::logsOneLinePerFrame() {
    Terminal terminal('G', DoorType);
    // A frame's log line carries the time its last byte arrived, readEnd for this read.
    const std::int64_t readEnd = hearBytes(terminal, frames::command('G', "$$1001?"), 0);
    QByteArray spoiled = frames::command('G', "+?02");
    // Replacing the check byte with 'x' makes it log as <78> with the reason "bad check byte".
    spoiled.back() = 'x';
    hearBytes(terminal, spoiled, 50'000);
    hearBytes(terminal, frames::command('H', "+?02"), 100'000);  // not addressed: no line
    hearBytes(terminal, frames::command('G', "$0HH?"), 150'000);

    // Four frames but three lines, as the frame for 'H' is not logged; bytes outside printable
    // text show as <hex>, and a read lists its data reply after the acknowledgement.
    const auto events = terminal.takeEvents();
    QCOMPARE(events.size(), std::size_t(3));
    QCOMPARE(events[0].timeUs, readEnd);
    QCOMPARE(events[0].text, QStringLiteral("G heard <FF><FF><FF><FF>GG$$1001?<3F>: read 10 01, "
                                            "answered \"$?\" then G:1415?<43>"));
    QCOMPARE(events[1].text,
             QStringLiteral("G heard <FF><FF><FF><FF>GG+?02<78>: bad check byte, answered \"#\""));
    QCOMPARE(events[2].text, QStringLiteral("G heard <FF><FF><FF><FF>GG$0HH?<2B>: set index to H, "
                                            "answered \"$?\""));
}

void TerminalTest::silentTerminalSendsNothing() {
    Terminal terminal('G', DoorType);
    TerminalFaults faults;
    // Silence covers acknowledgements, data replies, the memory-test result and sensor packets
    // alike; the 30 s wait is longer than the 5 s memory test.
    faults.silent = true;
    faults.sensorPackets.intervalUs = 100'000;
    terminal.setFaults(faults);

    std::int64_t end = hearBytes(terminal, frames::command('G', "+?02"), 0);
    end = hearBytes(terminal, frames::command('G', "$$10?"), end);
    end = hearBytes(terminal, frames::command('G', "/8?"), end);
    terminal.advanceTo(end + 30'000'000);

    QCOMPARE(sentBytes(terminal), QByteArray());
}

void TerminalTest::lostAcknowledgementStillCarriesOutTheCommand() {
    Terminal terminal('G', DoorType);
    TerminalFaults faults;
    // A rate of 1.0 drops every acknowledgement.
    faults.ackDropRate = 1.0;
    terminal.setFaults(faults);

    hearBytes(terminal, frames::command('G', "!1063?"), 0);
    QCOMPARE(sentBytes(terminal), QByteArray());
    QCOMPARE(terminal.memory()[0x10], std::uint8_t(0x63));

    // The data still follows when the answer would have ended.
    hearBytes(terminal, frames::command('G', "$$10?"), 100'000);
    const auto sent = terminal.takeTransmissions();
    QCOMPARE(sent.size(), std::size_t(1));
    // The reply time still counts the unsent acknowledgement: 100000 plus the same 20584 us as the
    // default turnaround row.
    QCOMPARE(sent[0].startUs, std::int64_t(100'000 + 20'584));
    QCOMPARE(sent[0].bytes, dataReply('G', "63"));
}

void TerminalTest::rejectionFaultRefusesGoodFrames() {
    Terminal terminal('G', DoorType);
    TerminalFaults faults;
    // A rate of 1.0 refuses every frame, even a well-formed write, and memory at 0x10 keeps its
    // factory 20, which a read gives back as "14".
    faults.rejectRate = 1.0;
    terminal.setFaults(faults);

    hearBytes(terminal, frames::command('G', "!1063?"), 0);
    QCOMPARE(sentBytes(terminal), QByteArray("#"));
    QCOMPARE(terminal.memory()[0x10], std::uint8_t(20));
}

void TerminalTest::faultRatesFollowTheSeed() {
    // A 9-byte acknowledgement frame is heard every 20 ms and each answer is recorded by its first
    // byte: '$' accepted, '#' rejected, '-' dropped.
    const auto answers = [](std::uint64_t seed) {
        Terminal terminal('G', DoorType);
        TerminalFaults faults;
        faults.ackDropRate = 0.3;
        faults.rejectRate = 0.2;
        faults.seed = seed;
        terminal.setFaults(faults);
        QByteArray answers;
        for (int frame = 0; frame < 200; ++frame) {
            hearBytes(terminal, frames::command('G', "+?"), frame * 20'000);
            const QByteArray sent = sentBytes(terminal);
            answers += sent.isEmpty() ? '-' : sent.at(0);
        }
        return answers;
    };
    const QByteArray first = answers(7);

    // The same seed must repeat the exact sequence, and another seed must change it.
    QCOMPARE(answers(7), first);
    QVERIFY(answers(8) != first);
    // 200 frames: about 40 rejected, and of the rest about 30% lost.
    QVERIFY2(first.count('#') > 20 && first.count('#') < 60, first.constData());
    QVERIFY2(first.count('-') > 30 && first.count('-') < 70, first.constData());
    // Every frame ends in exactly one of the three outcomes.
    QCOMPARE(first.count('#') + first.count('-') + first.count('$'), 200);
}

void TerminalTest::spoiledReplies_data() {
    QTest::addColumn<ReplyFault>("fault");
    QTest::addColumn<QByteArray>("reply");

    // Each ReplyFault spoils the data reply to a read of 10 in one way, while the acknowledgement
    // before it stays as it is.
    QTest::newRow("wrong second byte")
        << ReplyFault::WrongSecondByte << frames::withCheckByte("G;14?");
    QTest::newRow("no end") << ReplyFault::NoEnd << QByteArray("G:14");
    QTest::newRow("short") << ReplyFault::Short << frames::withCheckByte("G:1?");
    QTest::newRow("not hex") << ReplyFault::NotHex << frames::withCheckByte("G:1*?");
}

void TerminalTest::spoiledReplies() {
    QFETCH(ReplyFault, fault);
    QFETCH(QByteArray, reply);

    Terminal terminal('G', DoorType);
    TerminalFaults faults;
    faults.replyFault = fault;
    terminal.setFaults(faults);
    hearBytes(terminal, frames::command('G', "$$10?"), 0);

    QCOMPARE(sentBytes(terminal), "$?" + reply);
}

void TerminalTest::stopsAnsweringAfterItsLimit() {
    Terminal terminal('G', DoorType);
    TerminalFaults faults;
    // After three answers the terminal falls silent; '|' separates the five frames so that empty
    // answers still show.
    faults.answerLimit = 3;
    terminal.setFaults(faults);

    QByteArray answers;
    for (int frame = 0; frame < 5; ++frame) {
        hearBytes(terminal, frames::command('G', "+?"), frame * 20'000);
        answers += sentBytes(terminal) + '|';
    }
    QCOMPARE(answers, QByteArray("$?|$?|$?|||"));
}

void TerminalTest::sendsSensorPacketsAtItsInterval_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("short form") << QByteArray("1");
    QTest::newRow("seven data bytes") << QByteArray("K012345");
}

void TerminalTest::sendsSensorPacketsAtItsInterval() {
    QFETCH(QByteArray, data);

    Terminal terminal('H', DoorType);
    // The interval counts from when sensor packets are set, 1000 us here, so the first is due at
    // 501000.
    terminal.advanceTo(1'000);
    TerminalFaults faults;
    faults.sensorPackets = {500'000, data};
    terminal.setFaults(faults);
    QCOMPARE(terminal.nextWakeUs(), std::optional<std::int64_t>(501'000));

    terminal.advanceTo(1'001'000);
    // A packet has the preamble, the index twice, the data and '?', with no check byte; the one
    // due exactly at the time advanced to is sent.
    const QByteArray packet = QByteArray(4, '\xFF') + "HH" + data + '?';
    auto sent = terminal.takeTransmissions();
    QCOMPARE(sent.size(), std::size_t(2));
    QCOMPARE(sent[0].startUs, std::int64_t(501'000));
    QCOMPARE(sent[0].bytes, packet);
    QCOMPARE(sent[1].startUs, std::int64_t(1'001'000));
    QCOMPARE(sent[1].bytes, packet);

    // None while it restarts.
    hearBytes(terminal, frames::command('H', "$1?"), 1'100'000);
    terminal.advanceTo(5'000'000);
    sent = terminal.takeTransmissions();
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0].bytes, QByteArray("$?"));
}

void TerminalTest::sensorPacketsDueFasterGoBackToBack() {
    Terminal terminal('H', DoorType);
    TerminalFaults faults;
    faults.sensorPackets = {1, "1"};  // 1 us apart, 8.3 ms long
    terminal.setFaults(faults);
    terminal.advanceTo(1'000'000);

    const auto sent = terminal.takeTransmissions();
    // At 8333.3 us per packet, 120 fit into the first second, since each starts the moment the
    // previous one ends rather than 1 us after it.
    QCOMPARE(sent.size(), std::size_t(120));
    for (std::size_t i = 1; i < sent.size(); ++i) {
        QCOMPARE(sent[i].startUs, transmissionEndUs(sent[i - 1].startUs, 8, DefaultBaud));
    }
}

void TerminalTest::sensorPacketsCostNoWakesWhileUnsent() {
    TerminalFaults faults;
    faults.sensorPackets = {1, "1"};

    // Silent: none are ever sent, so none are due.
    Terminal silent('H', DoorType);
    faults.silent = true;
    silent.setFaults(faults);
    // A silent terminal never sends a packet, so it schedules no wake for one.
    silent.advanceTo(10);
    QCOMPARE(silent.nextWakeUs(), std::optional<std::int64_t>());

    // Restarting: the next one is due when it is back.
    Terminal restarting('H', DoorType);
    faults.silent = false;
    restarting.setFaults(faults);
    hearBytes(restarting, frames::command('H', "$1?"), 100'000);
    restarting.advanceTo(200'000);
    QVERIFY(restarting.restarting());
    // The next wake is the end of the restart, not the packets that fell due meanwhile, and it
    // lies at least 6 s in.
    const std::int64_t backUs = *restarting.nextWakeUs();
    QVERIFY2(backUs >= 6'000'000, QByteArray::number(qint64(backUs)));
    // Drops the restart's acknowledgement so only what is sent on return is compared.
    restarting.takeTransmissions();
    restarting.advanceTo(backUs);
    QVERIFY(!restarting.restarting());
    QCOMPARE(sentBytes(restarting), QByteArray::fromHex("FFFFFFFF4747313F"));  // back as G
}

void TerminalTest::longPreamblesFrameAndLogShort_data() {
    QTest::addColumn<int>("preambleLength");
    QTest::addColumn<QString>("logged");

    const QString bytes = QStringLiteral("GG+?02<16>");
    // Up to 68 preamble bytes are logged one by one; from 69 on they are written as <FF>×count.
    QTest::newRow("five") << 5 << QStringLiteral("<FF>").repeated(5) + bytes;
    QTest::newRow("longest shown byte by byte")
        << 68 << QStringLiteral("<FF>").repeated(68) + bytes;
    QTest::newRow("one more") << 69 << QStringLiteral("<FF>×69") + bytes;
    QTest::newRow("a megabyte") << (1 << 20) << QStringLiteral("<FF>×1048576") + bytes;
}

void TerminalTest::longPreamblesFrameAndLogShort() {
    QFETCH(int, preambleLength);
    QFETCH(QString, logged);

    Terminal terminal('G', DoorType);
    // The probe's own four-byte preamble is replaced; its check byte, computed with four 0xFF
    // bytes that cancel in the XOR, must still pass for odd lengths such as 5 and 69.
    const QByteArray frame = QByteArray(preambleLength, '\xFF') + frames::probe('G').mid(4);
    hearBytes(terminal, frame, 0);

    QCOMPARE(sentBytes(terminal), QByteArray("$?"));
    const auto events = terminal.takeEvents();
    QCOMPARE(events.size(), std::size_t(1));
    QCOMPARE(events[0].text, QStringLiteral("G heard %1: probe, answered \"$?\"").arg(logged));
}

void TerminalTest::readerCountsAPreambleWithoutKeepingIt() {
    // 2^20 preamble bytes go in one at a time, at times 0 to 2^20−1, and none of them completes a
    // frame.
    FrameReader reader(3'125);
    for (int i = 0; i < 1 << 20; ++i) {
        QVERIFY(!reader.take(0xFF, i));
    }
    const QByteArray rest = frames::acknowledgement('G').mid(4);
    std::optional<HeardFrame> frame;
    for (char byte : rest) {
        frame = reader.take(std::uint8_t(byte), 1 << 20);
    }

    QVERIFY(frame);
    QVERIFY(frame->checkOk);
    QCOMPARE(frame->index, std::uint8_t('G'));
    // The length is counted, yet raw holds only the bytes after the preamble.
    QCOMPARE(frame->preambleLength, std::int64_t(1 << 20));
    QCOMPARE(frame->raw, rest);
}

// Runs every test slot through Qt Test, data-driven slots row by row, and returns qExec's result,
// zero when all pass.
int runTerminalTests(int argc, char** argv) {
    TerminalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminal.moc"
