/*
 * Exercises sim::VirtualLine, a simulated serial port whose clock moves only through writes,
 * waits, sleeps and advanceTo, all in microseconds. Bytes become readable only once their last bit
 * has arrived. Terminals added to the line hear frames from the bus, log TerminalEvents and answer
 * after a turnaround, and replies that overlap on the bus are combined bit by bit. The tests cover
 * opening and closing ports, write, drain and discard timing, CTS holds, line-event reports,
 * seeded noise and long backlogs, plus the range of Random::between. At 9600 baud a ten-bit byte
 * takes 1041.67 us, and byte ends are rounded up to whole microseconds.
 */
#include "Frames.h"
#include "Random.h"
#include "Terminal.h"
#include "Timing.h"
#include "VirtualLine.h"

#include <QtTest>
#include <limits>

using namespace sim;
using frames::dataReply;

namespace {

// Type codes given to addTerminal; the turnstile's shows up as the digits "21" when
// onlyTheAddressedTerminalAnswers reads address 01.
constexpr std::uint8_t DoorType = 0x15;
constexpr std::uint8_t TurnstileType = 0x21;

// Port settings for open(): the given baud with eight data bits. A baud of 0 makes open() fail, as
// opensOnlyPortsTheLineHas checks.
kalvor::LineSettings lineSettings(std::uint32_t baud = 9600) {
    kalvor::LineSettings settings;
    settings.baudRate = baud;
    settings.dataBits = 8;
    return settings;
}

// The bytes read and, index for index, the simulated time at which each was seen to arrive.
struct Received {
    QByteArray bytes;
    std::vector<std::int64_t> arrivalsUs;
};

// Everything the port receives until the line has been quiet for `quietMs`.
Received receiveUntilQuiet(VirtualLine& line, int quietMs = 100) {
    // waitForByte moves the clock to the byte's arrival, so nowUs() right after it is that byte's
    // arrival time. A wait that runs out ends the loop with the clock quietMs later.
    Received received;
    while (line.waitForByte(quietMs)) {
        received.bytes += char(*line.takeByte());
        received.arrivalsUs.push_back(line.nowUs());
    }
    return received;
}

// Models two replies on one wire at the same moment: each byte is the bitwise AND of the two, so a
// 0 bit wins. Only as many bytes as the shorter reply has are kept.
QByteArray wiredAnd(const QByteArray& a, const QByteArray& b) {
    QByteArray result(std::min(a.size(), b.size()), '\0');
    for (int i = 0; i < result.size(); ++i) {
        result[i] = char(a[i] & b[i]);
    }
    return result;
}

}  // namespace

// Each slot with a _data partner runs once for each row that the partner adds.
class LineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writeCostsTenBitTimesPerByte_data();
    void writeCostsTenBitTimesPerByte();
    void byteReadableOnlyAfterItsArrival();
    void waitForByteMovesTimeToTheArrival_data();
    void waitForByteMovesTimeToTheArrival();
    void discardKeepsBytesStillOnTheirWay();
    void drainWaitsUntilTheLastByteHasLeft_data();
    void drainWaitsUntilTheLastByteHasLeft();
    void discardedOutputNeverReachesTheTerminals_data();
    void discardedOutputNeverReachesTheTerminals();
    void opensOnlyPortsTheLineHas_data();
    void opensOnlyPortsTheLineHas();
    void portOpensOnceAndClosesOnce();
    void closedPortNeitherSendsNorReceives();
    void reportsTheConfiguredLineEvents_data();
    void reportsTheConfiguredLineEvents();
    void logsWritesAndRunsTheHook();
    void terminalAnswersAfterItsTurnaround();
    void onlyTheAddressedTerminalAnswers();
    void terminalsWithOneIndexCollide();
    void staggeredAnswersGarbleEachOther();
    void portAtAnotherBaudRateHearsNoSense();
    void sensorPacketsReachThePort();
    void noiseFollowsItsSeed();
    void continuousNoiseComesByteAfterByte();
    void noiseTakesAnyMeanGap_data();
    void noiseTakesAnyMeanGap();
    void randomDrawsStayInTheirRange_data();
    void randomDrawsStayInTheirRange();
    void longBacklogGoesOutByteAfterByte_data();
    void longBacklogGoesOutByteAfterByte();
    void eventsComeInTimeOrder();
};

// Each cost is count * 10 bits / baud in microseconds, rounded up. One byte at 9600 is 1041.67,
// giving 1042. Eleven bytes are 11458.3, giving 11459. Nine bytes are exactly 9375. Nine bytes at
// 19200 are 4687.5, giving 4688.
void LineTest::writeCostsTenBitTimesPerByte_data() {
    QTest::addColumn<std::uint32_t>("baud");
    QTest::addColumn<int>("count");
    QTest::addColumn<std::int64_t>("costUs");

    QTest::newRow("one byte at 9600") << 9600u << 1 << std::int64_t(1042);
    QTest::newRow("a probe at 9600") << 9600u << 11 << std::int64_t(11459);
    QTest::newRow("nine bytes at 9600") << 9600u << 9 << std::int64_t(9375);
    QTest::newRow("nine bytes at 19200") << 19200u << 9 << std::int64_t(4688);
}

void LineTest::writeCostsTenBitTimesPerByte() {
    QFETCH(std::uint32_t, baud);
    QFETCH(int, count);
    QFETCH(std::int64_t, costUs);

    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings(baud)));
    // Starting at 500 us shows that the cost is added to the current time. The 1000 ms timeout is
    // never reached, so write() returns when the last byte is out.
    line.advanceTo(500);
    line.write(QByteArray(count, 'x'), 1000);
    QCOMPARE(line.nowUs(), 500 + costUs);
}

void LineTest::byteReadableOnlyAfterItsArrival() {
    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    // The given time is when the first byte has fully arrived. The second follows one byte time
    // later: 5000 + 1041.67, rounded up to 6042.
    line.injectBytes("AB", 5000);

    line.advanceTo(4999);
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>());
    line.advanceTo(5000);
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>('A'));
    line.advanceTo(6041);  // the second byte one byte time later
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>());
    line.advanceTo(6042);
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>('B'));
}

void LineTest::waitForByteMovesTimeToTheArrival_data() {
    QTest::addColumn<std::optional<std::int64_t>>("arrivalUs");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<std::int64_t>("afterUs");

    using Arrival = std::optional<std::int64_t>;
    // With an arrival inside the wait, the clock stops at the arrival. Otherwise it stops at the
    // end of the wait, so 2 ms gives 2000 us. An arrival exactly at the end still counts, and a
    // byte already there costs no time.
    QTest::newRow("arrives within the wait") << Arrival(3000) << 10 << true << std::int64_t(3000);
    QTest::newRow("arrives after the wait") << Arrival(3000) << 2 << false << std::int64_t(2000);
    QTest::newRow("arrives at the end of the wait")
        << Arrival(5000) << 5 << true << std::int64_t(5000);
    QTest::newRow("already waiting") << Arrival(0) << 10 << true << std::int64_t(0);
    QTest::newRow("nothing comes") << Arrival() << 5 << false << std::int64_t(5000);
}

void LineTest::waitForByteMovesTimeToTheArrival() {
    QFETCH(std::optional<std::int64_t>, arrivalUs);
    QFETCH(int, waitMs);
    QFETCH(bool, arrived);
    QFETCH(std::int64_t, afterUs);

    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    if (arrivalUs) {
        line.injectBytes("A", *arrivalUs);
    }
    QCOMPARE(line.waitForByte(waitMs), arrived);
    QCOMPARE(line.nowUs(), afterUs);
}

void LineTest::discardKeepsBytesStillOnTheirWay() {
    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    // A has arrived by 2000, so discardInput drops it. B is still on its way and arrives at 5000
    // untouched.
    line.injectBytes("A", 1000);
    line.injectBytes("B", 5000);
    line.advanceTo(2000);

    QVERIFY(line.discardInput());
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>());
    line.advanceTo(5000);
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>('B'));
}

void LineTest::drainWaitsUntilTheLastByteHasLeft_data() {
    QTest::addColumn<bool>("writesQueued");
    QTest::addColumn<std::int64_t>("ctsHeldUntilUs");
    QTest::addColumn<int>("drainMs");
    QTest::addColumn<std::int64_t>("writeEndsUs");
    QTest::addColumn<bool>("drained");
    QTest::addColumn<std::int64_t>("drainEndsUs");

    // Ten bytes at 9600 baud take 10417 us; the write waits at most 50 ms.
    QTest::newRow("the write waited: nothing left to wait for")
        << false << std::int64_t(0) << 100 << std::int64_t(10417) << true << std::int64_t(10417);
    // With writes queued, write() returns at once at 0. drain() then waits for the ten bytes to
    // finish at 10417, or gives up at its own limit, where 5 ms means false at 5000.
    QTest::newRow("queued: until the last byte is out")
        << true << std::int64_t(0) << 100 << std::int64_t(0) << true << std::int64_t(10417);
    QTest::newRow("queued: no longer than asked")
        << true << std::int64_t(0) << 5 << std::int64_t(0) << false << std::int64_t(5000);
    // CTS held until 20000 delays the start, so the last byte leaves at 20000 + 10417 = 30417.
    QTest::newRow("held by CTS: out once CTS is back")
        << true << std::int64_t(20'000) << 100 << std::int64_t(0) << true << std::int64_t(30'417);
    // Without queueing and with CTS never released, write() blocks for its whole 50 ms. drain()
    // then adds its 100 ms, ending at 150000 without draining.
    QTest::newRow("held by CTS for good: the write's wait runs out, then the drain's")
        << false << std::numeric_limits<std::int64_t>::max() << 100 << std::int64_t(50'000) << false
        << std::int64_t(150'000);
}

void LineTest::drainWaitsUntilTheLastByteHasLeft() {
    QFETCH(bool, writesQueued);
    QFETCH(std::int64_t, ctsHeldUntilUs);
    QFETCH(int, drainMs);
    VirtualLine line;
    // drain() fails at once while no port is open.
    QVERIFY(!line.drain(drainMs));  // not open
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    line.setWritesQueued(writesQueued);
    line.holdCtsUntil(ctsHeldUntilUs);

    line.write(QByteArray(10, 'x'), 50);
    QTEST(line.nowUs(), "writeEndsUs");
    QTEST(line.drain(drainMs), "drained");
    QTEST(line.nowUs(), "drainEndsUs");
}

void LineTest::discardedOutputNeverReachesTheTerminals_data() {
    QTest::addColumn<std::int64_t>("ctsHeldUntilUs");
    QTest::addColumn<bool>("reopened");  // closed and opened again instead of discarding
    QTest::addColumn<std::int64_t>("outUs");

    // Discarded 2.5 ms after the write.
    QTest::newRow("held by CTS") << std::int64_t(10'000) << false << std::int64_t(2'500);
    // Without CTS the frame starts at 0. At 2500 the third byte is under way (2084 to 3125), so
    // the line stays busy until 3125 and the rest never goes out.
    QTest::newRow("partly out: the byte under way is finished")
        << std::int64_t(0) << false << std::int64_t(3'125);
    QTest::newRow("held by CTS when the port closes")
        << std::int64_t(10'000) << true << std::int64_t(2'500);
}

void LineTest::discardedOutputNeverReachesTheTerminals() {
    QFETCH(std::int64_t, ctsHeldUntilUs);
    QFETCH(bool, reopened);
    VirtualLine line;
    line.addTerminal('G', DoorType);
    // discardOutput returns false while no port is open.
    QVERIFY(!line.discardOutput());  // not open
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    line.setWritesQueued(true);
    line.holdCtsUntil(ctsHeldUntilUs);

    line.write(frames::typeCodeRead('G'), 1000);
    line.advanceTo(2'500);
    // Closing the port must drop output held by CTS just as discardOutput does.
    if (reopened) {
        QVERIFY(line.close());
        QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    } else {
        QVERIFY(line.discardOutput());
    }
    QVERIFY(line.drain(100));
    QTEST(line.nowUs(), "outUs");
    // The terminal never heard a whole frame, so it never answers.
    QCOMPARE(receiveUntilQuiet(line, 1'000).bytes, QByteArray());
}

void LineTest::opensOnlyPortsTheLineHas_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("port");
    QTest::addColumn<std::uint32_t>("baud");
    QTest::addColumn<bool>("opens");

    // An empty list keeps the line's own port names, which include COM1 and COM4 but not COM5.
    const QStringList standard;
    QTest::newRow("COM1") << standard << QString() << "COM1" << 9600u << true;
    QTest::newRow("COM4") << standard << QString() << "COM4" << 9600u << true;
    QTest::newRow("missing COM5") << standard << QString() << "COM5" << 9600u << false;
    QTest::newRow("busy COM2") << standard << "COM2"
                               << "COM2" << 9600u << false;
    QTest::newRow("another port busy") << standard << "COM2"
                                       << "COM3" << 9600u << true;
    QTest::newRow("line settings never set") << standard << QString() << "COM1" << 0u << false;
    QTest::newRow("a device path")
        << QStringList{"/dev/ttyUSB0"} << QString() << "/dev/ttyUSB0" << 9600u << true;
    // setPortNames replaces the list, so COM1 is gone once only COM2 is named.
    QTest::newRow("COM1 taken away")
        << QStringList{"COM2"} << QString() << "COM1" << 9600u << false;
}

void LineTest::opensOnlyPortsTheLineHas() {
    QFETCH(QStringList, names);
    QFETCH(QString, busy);
    QFETCH(QString, port);
    QFETCH(std::uint32_t, baud);
    QFETCH(bool, opens);

    VirtualLine line;
    if (!names.isEmpty()) {
        line.setPortNames(names);
    }
    if (!busy.isEmpty()) {
        line.setPortBusy(busy, true);
    }
    QCOMPARE(line.open(port, lineSettings(baud)), opens);
    QCOMPARE(line.isOpen(), opens);
    // openPort() names the port only while it is open; a failed open leaves it empty.
    QCOMPARE(line.openPort(), opens ? port : QString());
}

void LineTest::portOpensOnceAndClosesOnce() {
    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    // A second open() while a port is open fails and keeps the first port.
    QVERIFY(!line.open(QStringLiteral("COM2"), lineSettings()));
    QCOMPARE(line.openPort(), QStringLiteral("COM1"));

    QVERIFY(line.close());
    QVERIFY(!line.close());
    QVERIFY(!line.isOpen());
    // A busy port refuses to open until it is marked free again.
    line.setPortBusy(QStringLiteral("COM1"), true);
    QVERIFY(!line.open(QStringLiteral("COM1"), lineSettings()));
    line.setPortBusy(QStringLiteral("COM1"), false);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
}

void LineTest::closedPortNeitherSendsNorReceives() {
    VirtualLine line;
    Terminal& terminal = line.addTerminal('G', DoorType);
    TerminalFaults faults;
    // One sensor packet every 100 ms, so one falls inside the 150 ms sleep below.
    faults.sensorPackets.intervalUs = 100'000;
    terminal.setFaults(faults);

    // While the port is closed, write() logs nothing and costs no time, and the input calls return
    // false without moving the clock.
    line.write(frames::command('G', "+?02"), 1000);
    QVERIFY(line.writes().empty());
    QCOMPARE(line.nowUs(), std::int64_t(0));
    QVERIFY(!line.discardInput());
    QVERIFY(!line.waitForByte(10));
    QCOMPARE(line.nowUs(), std::int64_t(0));

    line.sleep(150);  // a packet arrives while the port is closed
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    // The packet reached the bus, which logged it, but the port kept nothing of it, so no bytes
    // wait after open().
    QCOMPARE(line.bytesWaiting(), 0);
    QCOMPARE(line.takeByte(), std::optional<std::uint8_t>());
    QCOMPARE(line.bus().takeEvents().size(), std::size_t(1));  // the packet went out
}

void LineTest::reportsTheConfiguredLineEvents_data() {
    QTest::addColumn<VirtualLine::LineEvents>("mode");
    QTest::addColumn<std::optional<std::uint32_t>>("events");
    QTest::addColumn<std::int64_t>("afterUs");

    // NotReported gives no value and returns at once. CtsChanged returns the expected mask at
    // once. None waits the full 90 ms and returns 0.
    QTest::newRow("not reported") << VirtualLine::LineEvents::NotReported
                                  << std::optional<std::uint32_t>() << std::int64_t(0);
    QTest::newRow("CTS changed") << VirtualLine::LineEvents::CtsChanged
                                 << std::optional<std::uint32_t>(0x0008) << std::int64_t(0);
    QTest::newRow("no change") << VirtualLine::LineEvents::None << std::optional<std::uint32_t>(0)
                               << std::int64_t(90'000);
}

void LineTest::reportsTheConfiguredLineEvents() {
    QFETCH(VirtualLine::LineEvents, mode);
    QFETCH(std::optional<std::uint32_t>, events);
    QFETCH(std::int64_t, afterUs);

    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    line.setLineEvents(mode);
    QCOMPARE(line.waitForLineEvent(90), events);
    QCOMPARE(line.nowUs(), afterUs);
}

void LineTest::logsWritesAndRunsTheHook() {
    VirtualLine line;
    QVERIFY(line.open(QStringLiteral("COM3"), lineSettings()));
    int written = 0;
    // The hook runs on each write and queues bytes 2000 us after it: "##" after the first write,
    // "$?" after the second.
    line.setWriteHook([&line, &written](const QByteArray&) {
        line.injectBytesAfter(++written == 1 ? "##" : "$?", 2000);
    });

    const QByteArray frame = QByteArray::fromHex("FFFFFFFF48482B3F14");
    line.advanceTo(100);
    line.write(frame, 90);
    const std::int64_t firstSentUs = line.nowUs();
    line.sleep(50);
    line.write(frame, 90);

    QCOMPARE(line.writes().size(), std::size_t(2));
    // Each logged write holds its start time, its bytes and the port it went to; the first started
    // at 100.
    QCOMPARE(line.writes()[0].timeUs, std::int64_t(100));
    QCOMPARE(line.writes()[0].bytes, frame);
    QCOMPARE(line.writes()[0].port, QStringLiteral("COM3"));
    // The second write starts 50 ms after the first finished, because write() returned only once
    // its bytes were sent.
    QCOMPARE(line.writes()[1].timeUs, firstSentUs + 50'000);
    // Nobody read the first answer: it waits ahead of the second.
    QCOMPARE(receiveUntilQuiet(line).bytes, QByteArray("##$?"));

    // clearLog empties the write log.
    line.clearLog();
    QVERIFY(line.writes().empty());
}

void LineTest::terminalAnswersAfterItsTurnaround() {
    VirtualLine line;
    line.addTerminal('G', DoorType);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // write() returns when the 12-byte frame has gone out, at 12 * 1041.67 = 12500.
    line.write(frames::command('G', "$$10?"), 1000);
    QCOMPARE(line.nowUs(), std::int64_t(12500));
    const Received received = receiveUntilQuiet(line);

    // "$?" from 15500 us; the reply three milliseconds after it, one byte time apart.
    QCOMPARE(received.bytes, "$?" + dataReply('G', "14"));
    // The terminal waits 3000 us after the frame ends at 12500 before sending "$?". That ends at
    // 17584, and it waits 3000 us again before its reply starts at 20584.
    const std::vector<std::int64_t> arrivals{15500 + 1042, 15500 + 2084, 20584 + 1042,
                                             20584 + 2084, 20584 + 3125, 20584 + 4167,
                                             20584 + 5209, 20584 + 6250};
    QCOMPARE(received.arrivalsUs, arrivals);
}

void LineTest::onlyTheAddressedTerminalAnswers() {
    VirtualLine line;
    line.addTerminal('G', DoorType);
    Terminal& h = line.addTerminal('H', TurnstileType);
    line.addTerminal('J', DoorType);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // H answers the read of address 01 with its type code, the digits 21.
    line.write(frames::command('H', "$$01?"), 1000);
    QCOMPARE(receiveUntilQuiet(line).bytes, "$?" + dataReply('H', "21"));
    // The write to G draws only the acknowledgement.
    line.write(frames::command('G', "!1063?"), 1000);
    QCOMPARE(receiveUntilQuiet(line).bytes, QByteArray("$?"));

    // Only G took 0x63 at address 0x10, while H keeps 5 and J keeps 20. terminalWithIndex finds J
    // as the third terminal added.
    QCOMPARE(line.terminal(0).memory()[0x10], std::uint8_t(0x63));
    QCOMPARE(h.memory()[0x10], std::uint8_t(5));
    QCOMPARE(line.terminal(2).memory()[0x10], std::uint8_t(20));
    QCOMPARE(line.terminalWithIndex('J'), &line.terminal(2));
}

void LineTest::terminalsWithOneIndexCollide() {
    VirtualLine line;
    line.addTerminal('G', DoorType);
    line.addTerminal('G', TurnstileType);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // Reads ten addresses from both terminals at once, so the two replies differ in several
    // digits. Their identical "$?" passes through unchanged.
    line.write(frames::command('G', "$$10111216171318191A01?"), 1000);

    // Both answer at the same moment: equal bytes pass, different ones mix, a 0 bit winning.
    const QByteArray door = dataReply('G', "14141414144400100015");
    const QByteArray turnstile = dataReply('G', "0505140505472F100021");
    const QByteArray received = receiveUntilQuiet(line).bytes;
    QCOMPARE(received, "$?" + wiredAnd(door, turnstile));
    // The combined reply must not come out as the door's own.
    QVERIFY(received != "$?" + door);
}

void LineTest::staggeredAnswersGarbleEachOther() {
    VirtualLine line;
    line.addTerminal('G', DoorType);
    Terminal& late = line.addTerminal('G', DoorType);
    TerminalTimings timings;
    timings.turnaroundUs = 3'400;  // a third of a byte behind the other one
    late.setTimings(timings);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // Overlapping by only part of a byte, neither the acknowledgement nor the reply gets through
    // whole.
    line.write(frames::command('G', "$$10?"), 1000);

    const QByteArray received = receiveUntilQuiet(line).bytes;
    QVERIFY2(!received.contains("$?"), received.toHex(' ').constData());
    QVERIFY2(!received.contains(dataReply('G', "14")), received.toHex(' ').constData());
}

void LineTest::portAtAnotherBaudRateHearsNoSense() {
    VirtualLine line;
    line.addTerminal('G', DoorType);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings(19200)));

    // With the port at 19200 the terminal makes nothing of the frame: no reply comes within 500
    // ms, and the bus logs no event.
    line.write(frames::command('G', "+?02"), 1000);
    line.sleep(500);

    QCOMPARE(line.bytesWaiting(), 0);
    QVERIFY(line.bus().takeEvents().empty());
}

void LineTest::sensorPacketsReachThePort() {
    VirtualLine line;
    Terminal& terminal = line.addTerminal('H', DoorType);
    TerminalFaults faults;
    // A packet with the text "1" every second, the first one at 1 s.
    faults.sensorPackets = {1'000'000, "1"};
    terminal.setFaults(faults);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // At 1,000,000 us the first byte is still on its way, so a 1 ms wait ending there finds
    // nothing.
    line.sleep(999);
    QVERIFY(!line.waitForByte(1));
    const Received received = receiveUntilQuiet(line);
    QCOMPARE(received.bytes, QByteArray::fromHex("FFFFFFFF4848313F"));
    // The eight-byte packet starts at 1 s and ends 8 * 1041.67 = 8333.3 us later, rounded up to
    // 8334.
    QCOMPARE(received.arrivalsUs.back(), std::int64_t(1'000'000 + 8334));
}

void LineTest::noiseFollowsItsSeed() {
    const auto noise = [](std::uint64_t seed) {
        VirtualLine line;
        // A mean gap of 20 ms gives about 50 noise bytes in a second, hence the window from 30 to
        // 70. The same seed must give the same bytes, and another seed must give others.
        line.bus().setNoise(LineNoise{20'000, seed});
        line.open(QStringLiteral("COM1"), lineSettings());
        line.sleep(1000);
        QByteArray bytes;
        while (auto byte = line.takeByte()) {
            bytes += char(*byte);
        }
        return bytes;
    };
    const QByteArray first = noise(5);

    QVERIFY2(first.size() > 30 && first.size() < 70, QByteArray::number(first.size()));
    QCOMPARE(noise(5), first);
    QVERIFY(noise(6) != first);
}

void LineTest::continuousNoiseComesByteAfterByte() {
    VirtualLine line;
    // A mean gap of 1 us keeps the noise back to back.
    line.bus().setNoise(LineNoise{1, 9});
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    std::vector<std::int64_t> arrivals;
    while (arrivals.size() < 50 && line.waitForByte(2)) {
        line.takeByte();
        arrivals.push_back(line.nowUs());
    }

    // Never two noise bytes on top of each other: each one whole, a byte time after the last.
    QCOMPARE(arrivals.size(), std::size_t(50));
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        const std::int64_t gap = arrivals[i] - arrivals[i - 1];
        // Each byte's end is rounded up to a whole microsecond, so the gaps come out as either
        // 1041 or 1042.
        QVERIFY2(gap == 1041 || gap == 1042, QByteArray::number(qint64(gap)));
    }
}

void LineTest::noiseTakesAnyMeanGap_data() {
    QTest::addColumn<std::int64_t>("meanGapUs");
    QTest::addColumn<bool>("continuous");

    using Limits = std::numeric_limits<std::int64_t>;
    // Zero and negative gaps, down to the most negative, act as continuous noise. The largest gap
    // brings nothing within the second.
    QTest::newRow("no gap") << std::int64_t(0) << true;
    QTest::newRow("negative gap") << std::int64_t(-1) << true;
    QTest::newRow("most negative gap") << Limits::min() << true;
    QTest::newRow("longest gap") << Limits::max() << false;
}

void LineTest::noiseTakesAnyMeanGap() {
    QFETCH(std::int64_t, meanGapUs);
    QFETCH(bool, continuous);

    VirtualLine line;
    line.bus().setNoise(LineNoise{meanGapUs, 9});
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));
    line.sleep(1000);

    // Continuous noise fills the second back to back; an endless gap brings nothing.
    QCOMPARE(line.bytesWaiting(), continuous ? 959 : 0);
}

void LineTest::randomDrawsStayInTheirRange_data() {
    QTest::addColumn<std::int64_t>("low");
    QTest::addColumn<std::int64_t>("high");

    using Limits = std::numeric_limits<std::int64_t>;
    // Where high is below low, value must be both at least low and at most max(low, high), so only
    // low itself passes. The last two rows span more values than an int64 can count.
    QTest::newRow("ordinary") << std::int64_t(-3) << std::int64_t(3);
    QTest::newRow("one value") << std::int64_t(5) << std::int64_t(5);
    QTest::newRow("empty") << std::int64_t(1) << std::int64_t(0);
    QTest::newRow("reversed") << std::int64_t(10) << std::int64_t(-10);
    QTest::newRow("every value") << Limits::min() << Limits::max();
    QTest::newRow("most of them") << Limits::min() + 1 << Limits::max();
}

void LineTest::randomDrawsStayInTheirRange() {
    QFETCH(std::int64_t, low);
    QFETCH(std::int64_t, high);

    // A fixed seed makes the 100 draws the same on every run.
    Random random(3);
    for (int draw = 0; draw < 100; ++draw) {
        const std::int64_t value = random.between(low, high);
        QVERIFY(value >= low);
        QVERIFY(value <= std::max(low, high));
    }
}

void LineTest::longBacklogGoesOutByteAfterByte_data() {
    QTest::addColumn<int>("frameCount");
    // Each probe frame is 11 bytes, so 200 frames make 2200 bytes and 800 frames make 8800.
    QTest::newRow("2200 bytes") << 200;
    QTest::newRow("8800 bytes") << 800;
}

void LineTest::longBacklogGoesOutByteAfterByte() {
    QFETCH(int, frameCount);

    VirtualLine line;
    Terminal& terminal = line.addTerminal('G', DoorType);
    TerminalFaults faults;
    faults.silent = true;  // logs every frame it hears and keeps the line to the PC
    terminal.setFaults(faults);
    line.addTerminal('H', DoorType);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // All at once, as a fast writer on a pseudo-terminal hands it over.
    const QByteArray probe = frames::probe('G');
    // A write timeout of 0 returns at once with the clock still at 0, so the whole backlog goes
    // out only as the clock advances below.
    line.write(probe.repeated(frameCount), 0);
    QCOMPARE(line.nowUs(), std::int64_t(0));

    // Whatever waits behind, the receivers only ever look at the few bytes on the line now.
    std::size_t mostInFlight = 0;
    // Steps the clock from one bus event to the next until none is left, sampling the bytes in
    // flight at each step.
    while (auto next = line.bus().nextEventUs()) {
        line.advanceTo(*next);
        mostInFlight = std::max(mostInFlight, line.bus().bytesInFlight());
    }
    QVERIFY2(mostInFlight <= 2, QByteArray::number(qulonglong(mostInFlight)));

    const std::vector<TerminalEvent> events = line.bus().takeEvents();
    // Each event reads "G heard", so H, hearing frames meant for G, logs none, and there is one
    // event per frame.
    QCOMPARE(events.size(), std::size_t(frameCount));
    const QString heard = QStringLiteral("G heard <FF><FF><FF><FF>GG+?02<16>: silent, no answer");
    for (int frame = 0; frame < frameCount; ++frame) {
        const auto& event = events[std::size_t(frame)];
        QCOMPARE(event.text, heard);
        // Frame n, counting from 0, is heard when its last byte ends, 11 * (n + 1) bytes after
        // time 0.
        QCOMPARE(event.timeUs, transmissionEndUs(0, int(probe.size()) * (frame + 1), DefaultBaud));
    }
}

void LineTest::eventsComeInTimeOrder() {
    VirtualLine line;
    line.addTerminal('G', DoorType);
    line.addTerminal('H', DoorType);
    QVERIFY(line.open(QStringLiteral("COM1"), lineSettings()));

    // The 11-byte probe to H ends at 11459 us.
    line.write(frames::command('H', "+?02"), 1000);
    line.sleep(50);
    // Written 50 ms after the probe's write returned, this 10-byte frame ends at 61459 + 10417 =
    // 71876.
    line.write(frames::command('G', "$1?"), 1000);
    // Seven seconds cover the restart. G's "$?" runs from 74876 to 76960, and the restart is
    // logged 6 s after that, at 6076960.
    line.sleep(7000);

    QStringList texts;
    for (const TerminalEvent& event : line.bus().takeEvents()) {
        texts << QStringLiteral("%1 %2").arg(event.timeUs).arg(event.text);
    }
    QCOMPARE(texts, QStringList({
                        "11459 H heard <FF><FF><FF><FF>HH+?02<16>: probe, answered \"$?\"",
                        "71876 G heard <FF><FF><FF><FF>GG$1?<2A>: restart with factory "
                        "settings, answered \"$?\"",
                        "6076960 G restarted with the factory settings",
                    }));
}

// Returns QTest::qExec's result, 0 when every test passed, which main adds to the other suites'
// results.
int runLineTests(int argc, char** argv) {
    LineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_line.moc"
