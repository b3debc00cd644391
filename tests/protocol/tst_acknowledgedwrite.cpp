// The acknowledged write on the simulated line and clock: its attempts, its waits and its counts.
#include "LineFixture.h"
#include "protocol/AcknowledgedWrite.h"

#include <QtTest>
#include <memory>

using namespace kalvor;

namespace {
// A test's own answers: the n-th write is answered with replies[n] a few ms after it ends.
void answerWrites(sim::VirtualLine& line, const QList<QByteArray>& replies) {
    auto writes = std::make_shared<int>(0);
    line.setWriteHook([&line, replies, writes](const QByteArray&) {
        const int attempt = (*writes)++;
        if (attempt < replies.size() && !replies[attempt].isEmpty()) {
            line.injectBytesAfter(replies[attempt], 3'000);
        }
    });
}

struct OpenPort : LineFixture {
    AcknowledgedWrite& acknowledged = exchange.acknowledgedWrite();
};
}  // namespace

class AcknowledgedWriteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeWaitsForTheAnswer_data();
    void writeWaitsForTheAnswer();
    void anUnansweredAttemptWaitsHalfASecond();
    void theAnswerWaitStartsWhenTheFrameHasLeft_data();
    void theAnswerWaitStartsWhenTheFrameHasLeft();
    void aLineHeldByCtsGivesEachAttemptItsTimeToLeave();
    void writesAreGatedOnAReportedCtsChange();
};

void AcknowledgedWriteTest::writeWaitsForTheAnswer_data() {
    QTest::addColumn<QList<QByteArray>>("replies");  // one per attempt
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("noAnswerCount");
    QTest::addColumn<int>("rejectionCount");

    QTest::newRow("answered at once") << QList<QByteArray>{"$?"} << true << 1 << 0 << 0;
    QTest::newRow("silent line") << QList<QByteArray>{} << false << 5 << 5 << 0;
    QTest::newRow("noise around the answer")
        << QList<QByteArray>{"x$y\x80?"} << true << 1 << 0 << 0;
    QTest::newRow("two rejections then the answer")
        << QList<QByteArray>{"##$?"} << true << 1 << 0 << 2;
    QTest::newRow("a rejection between dollar and question mark keeps the dollar")
        << QList<QByteArray>{"$#?"} << true << 1 << 0 << 1;
    QTest::newRow("rejections alone") << QList<QByteArray>{"#", "#"} << false << 5 << 5 << 2;
    QTest::newRow("dollar in one attempt, question mark in a later one")
        << QList<QByteArray>{"$", "", "?"} << true << 3 << 2 << 0;
    QTest::newRow("question mark before any dollar")
        << QList<QByteArray>{"?$"} << false << 5 << 5 << 0;
    QTest::newRow("answered at the last attempt")
        << QList<QByteArray>{"", "", "", "", "$?"} << true << 5 << 4 << 0;
}

void AcknowledgedWriteTest::writeWaitsForTheAnswer() {
    QFETCH(QList<QByteArray>, replies);
    OpenPort open;
    // The counters only ever grow here: five unanswered attempts come first.
    QVERIFY(!open.acknowledged.write("abc"));
    open.line.clearLog();
    answerWrites(open.line, replies);
    const QByteArray frame = QByteArray::fromHex("ffffffff48482b3f14");

    QTEST(open.acknowledged.write(frame), "answered");
    QTEST(int(open.line.writes().size()), "writes");
    for (const auto& write : open.line.writes()) {
        QCOMPARE(write.bytes, frame);
    }
    QFETCH(int, noAnswerCount);
    QCOMPARE(open.acknowledged.noAnswerCount(), 5 + noAnswerCount);
    QTEST(open.acknowledged.rejectionCount(), "rejectionCount");
}

void AcknowledgedWriteTest::anUnansweredAttemptWaitsHalfASecond() {
    OpenPort open;
    QVERIFY(!open.acknowledged.write(QByteArray::fromHex("ffffffff48482b3f14")));
    // Each attempt: nine bytes on the line, then twenty empty polls of 25 ms.
    const auto& writes = open.line.writes();
    for (std::size_t attempt = 1; attempt < writes.size(); ++attempt) {
        const std::int64_t gapUs = writes[attempt].timeUs - writes[attempt - 1].timeUs;
        QVERIFY2(gapUs >= 509'000 && gapUs <= 510'000, qPrintable(QString::number(gapUs)));
    }
}

void AcknowledgedWriteTest::theAnswerWaitStartsWhenTheFrameHasLeft_data() {
    QTest::addColumn<int>("frameSize");
    QTest::addColumn<std::int64_t>("ctsHeldUntilUs");

    QTest::newRow("a probe") << 9 << std::int64_t(0);
    QTest::newRow("a frame longer on the line than the answer wait") << 600 << std::int64_t(0);
    // The probe's 90 ms to leave count before the wait, even when it has not left by then.
    QTest::newRow("a probe held back by CTS until the wait would be over")
        << 9 << std::int64_t(495'000);
}

void AcknowledgedWriteTest::theAnswerWaitStartsWhenTheFrameHasLeft() {
    QFETCH(int, frameSize);
    QFETCH(std::int64_t, ctsHeldUntilUs);
    // As on a real port, a write ends once the driver has the bytes.
    OpenPort open;
    open.line.setWritesQueued(true);
    open.line.holdCtsUntil(ctsHeldUntilUs);
    // The terminal answers a few milliseconds after it has heard the whole frame.
    const std::int64_t frameLeftUs = ctsHeldUntilUs + open.port.wireTimeUs(frameSize);
    open.line.injectBytes("$?", frameLeftUs + 3'000);

    QVERIFY(open.acknowledged.write(QByteArray(frameSize, 'x')));
    QCOMPARE(open.line.writes().size(), std::size_t(1));
    QCOMPARE(open.acknowledged.noAnswerCount(), 0);
}

void AcknowledgedWriteTest::aLineHeldByCtsGivesEachAttemptItsTimeToLeave() {
    OpenPort open;
    open.line.setWritesQueued(true);
    open.line.holdCtsUntil(std::numeric_limits<std::int64_t>::max());

    QVERIFY(!open.acknowledged.write(QByteArray::fromHex("ffffffff48482b3f14")));
    // Each attempt waits no longer than the frame's 90 ms to leave, then half a second.
    QCOMPARE(open.line.writes().size(), std::size_t(5));
    QCOMPARE(open.acknowledged.noAnswerCount(), 5);
    QCOMPARE(open.line.nowUs(), 5 * std::int64_t(90'000 + 500'000));
}

void AcknowledgedWriteTest::writesAreGatedOnAReportedCtsChange() {
    OpenPort open;
    open.line.setLineEvents(sim::VirtualLine::LineEvents::None);
    QVERIFY(!open.acknowledged.write("abc"));
    QVERIFY(open.line.writes().empty());
    QCOMPARE(open.acknowledged.noAnswerCount(), 5);

    open.line.setLineEvents(sim::VirtualLine::LineEvents::CtsChanged);
    open.port.write("abc");
    QCOMPARE(open.port.eventWord(), SerialPort::CtsChanged);

    // Once reported, the change keeps the gate open, across a close and a reopen.
    open.line.setLineEvents(sim::VirtualLine::LineEvents::None);
    open.port.close();
    open.port.open(QStringLiteral("COM1"));
    open.port.write("abc");
    QCOMPARE(open.line.writes().size(), std::size_t(2));
}

QTEST_GUILESS_MAIN(AcknowledgedWriteTest)
#include "tst_acknowledgedwrite.moc"
