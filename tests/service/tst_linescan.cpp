// The line scan on the simulated line and clock: what it finds, what it sends, and how it ends.
#include "Frames.h"
#include "LineFixture.h"
#include "service/LineScan.h"
#include "service/LineScanView.h"

#include <QtTest>

using namespace kalvor;

namespace {
using Answer = ScanFinding::Answer;

// Indexes 'G' (0x47) through 'z' (0x7A) give 0x7A - 0x47 + 1 = 52. A scan without the all-indexes
// option reports this count and probes this many indexes.
constexpr int ListedIndexes = 52;
// Extending the range to 0xFE gives 0xFE - 0x47 + 1 = 184.
constexpr int AllIndexes = 184;  // 0x47..0xFE

// Stands where the scan window would be and keeps what the scan reports to it, so the tests can
// compare it once run returns.
struct RecordingScanView : LineScanView {
    void scanStarts(int count) override { indexCount = count; }
    // Overwritten on each call, so after a run it holds the last count reported; the stop test
    // compares it with the number of indexes reached.
    void indexesProbed(int count) override { probed = count; }
    // Kept in the order the scan reports them, because the tests compare the whole list at once.
    void found(const ScanFinding& finding) override { findings.append(finding); }

    int indexCount = 0;
    int probed = 0;
    QList<ScanFinding> findings;
};

// Puts a LineScan on the fixture's exchange. The base class is built first, so exchange exists
// when scan is initialised.
struct Scan : LineFixture {
    using LineFixture::LineFixture;

    LineScan scan{exchange};
    RecordingScanView view;

    // Options go in as {allIndices, answerWaitMs}. The call is synchronous, so the recording view
    // is filled by the time the outcome comes back.
    LineScanOutcome run(bool allIndices = false, int answerWaitMs = LineScan::DefaultAnswerWaitMs) {
        return scan.run({allIndices, answerWaitMs}, view);
    }
    // Collects the bytes of every write on the simulated line, in order, so a whole scan can be
    // compared frame by frame with scanFrames.
    QList<QByteArray> frames() const {
        QList<QByteArray> written;
        for (const auto& write : line.writes()) {
            written.append(write.bytes);
        }
        return written;
    }
    // Asks to stop once the line has carried `frame`, as the user's click would.
    void stopAfter(const QByteArray& frame) {
        // Replaces any write hook set before. The flag is raised while the frame is being written,
        // and the tests show the scan still finishing the index that frame belongs to.
        line.setWriteHook([this, frame](const QByteArray& bytes) {
            if (bytes == frame) {
                port.stopFlag().request();
            }
        });
    }
};

// Builds a found terminal at the index, with its type code, or with none when the type read got no
// answer.
ScanFinding terminal(char index, std::optional<std::uint8_t> typeCode) {
    return {std::uint8_t(index), Answer::Terminal, typeCode};
}
// Builds a conflict, which carries no type code whatever the replies held.
ScanFinding conflict(char index) {
    return {std::uint8_t(index), Answer::Conflict, std::nullopt};
}

// A probe to every index from 'G' to `last`, and a type read after each that answers.
QList<QByteArray> scanFrames(int last, const QByteArray& answering) {
    // For example, scanFrames('z', "GMz") gives 52 probes and 3 type reads, 55 frames in all, with
    // the read for G coming right after G's probe and before H's.
    QList<QByteArray> expected;
    // The loop variable is an int, so last may be 0xFE without a char wrapping. Each index is then
    // narrowed to char for the frame builders and for the lookup in answering.
    for (int index = 'G'; index <= last; ++index) {
        expected.append(frames::probe(char(index)));
        if (answering.contains(char(index))) {
            expected.append(frames::typeCodeRead(char(index)));
        }
    }
    return expected;
}

// How one index may answer besides a plain terminal.
enum class AtIndex {
    // Each value becomes a simulated setup for index K in the switch of whatAnIndexAnswers.
    NoiseDuringTheAnswerWait,
    Rejection,
    ReplyWithWrongSecondByte,
    ReplyWithoutEnd,
    ShortReply,
    ReplyNotHex,
    SilentAfterTheProbe,
    ReplyWithoutCheckByte,
};
}  // namespace

namespace kalvor {
// For the failure messages.
char* toString(const ScanFinding& finding) {
    // QTest finds this through the namespace of ScanFinding when a QCOMPARE fails, and it deletes
    // the returned string, hence the heap copy from qstrdup. For example, terminal('G', 0x15)
    // prints as "47 terminal type 15".
    const QString type = finding.typeCode ? QString::number(*finding.typeCode, 16) : "none";
    return qstrdup(qPrintable(QStringLiteral("%1 %2 type %3")
                                  .arg(QString::number(finding.index, 16))
                                  .arg(finding.answer == Answer::Conflict ? "conflict" : "terminal")
                                  .arg(type)));
}
}  // namespace kalvor

// Lets AtIndex and ScanFinding be held in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(AtIndex)
Q_DECLARE_METATYPE(ScanFinding)

class LineScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheTerminalsAndOnlyAsks();
    void terminalsSharingAnIndex_data();
    void terminalsSharingAnIndex();
    void whatAnIndexAnswers_data();
    void whatAnIndexAnswers();
    void theAnswerWaitDecidesWhoIsHeard_data();
    void theAnswerWaitDecidesWhoIsHeard();
    void allIndexesReachTheEndOfTheRange();
    void stopEndsTheScanAfterTheIndexInFlight_data();
    void stopEndsTheScanAfterTheIndexInFlight();
    void aClosedPortEndsTheScanAtOnce();
};

void LineScanTest::findsTheTerminalsAndOnlyAsks() {
    Scan s;
    s.line.addTerminal('G', 0x15);
    s.line.addTerminal('M', 0x50);
    s.line.addTerminal('z', 0x20);
    QCOMPARE(s.run(), LineScanOutcome::Completed);
    QCOMPARE(s.view.findings,
             (QList<ScanFinding>{terminal('G', 0x15), terminal('M', 0x50), terminal('z', 0x20)}));
    // Both counts are the 52 of the listed range, whatever the number of terminals on the line.
    QCOMPARE(s.view.indexCount, ListedIndexes);
    QCOMPARE(s.view.probed, ListedIndexes);
    // Each probe once, and nothing that could change a terminal.
    QCOMPARE(s.frames(), scanFrames('z', "GMz"));
    // terminal(0) is G, the first one added. Its memory still matches the factory memory for type
    // 0x15, so the scan wrote nothing into it.
    QCOMPARE(s.line.terminal(0).memory(), sim::Terminal::factoryMemory(0x15));
}

void LineScanTest::terminalsSharingAnIndex_data() {
    QTest::addColumn<int>("firstType");
    QTest::addColumn<int>("secondType");
    QTest::addColumn<ScanFinding>("atH");

    // Their answers to the probe are alike bit for bit; their type replies mix into one whose
    // check byte is wrong.
    QTest::newRow("two models") << 0x15 << 0x50 << conflict('H');
    QTest::newRow("the mix reads as a third type") << 0x20 << 0x50 << conflict('H');
    QTest::newRow("two versions of a model") << 0x13 << 0x30 << conflict('H');
    // Alike in every bit they send: the line cannot tell them from one.
    QTest::newRow("one type") << 0x50 << 0x50 << terminal('H', 0x50);
}

void LineScanTest::terminalsSharingAnIndex() {
    QFETCH(int, firstType);
    QFETCH(int, secondType);
    QFETCH(ScanFinding, atH);
    Scan s;
    // Two terminals are added at H in this order. J after them shows that the scan goes on past a
    // conflict.
    s.line.addTerminal('H', std::uint8_t(firstType));
    s.line.addTerminal('H', std::uint8_t(secondType));
    s.line.addTerminal('J', 0x15);
    QCOMPARE(s.run(), LineScanOutcome::Completed);
    QCOMPARE(s.view.findings, (QList<ScanFinding>{atH, terminal('J', 0x15)}));
    // H's type is read once even when the answer turns out to be a conflict, and no further read
    // follows.
    QCOMPARE(s.frames(), scanFrames('z', "HJ"));
}

void LineScanTest::whatAnIndexAnswers_data() {
    QTest::addColumn<AtIndex>("atIndex");
    QTest::addColumn<ScanFinding>("atK");
    QTest::addColumn<int>("typeReads");

    // typeReads counts the type reads written to K. It is 0 where the probe answer alone already
    // makes a conflict, so no read follows it.
    QTest::newRow("noise in the answer wait")
        << AtIndex::NoiseDuringTheAnswerWait << conflict('K') << 0;
    QTest::newRow("'#' to the probe") << AtIndex::Rejection << conflict('K') << 0;
    QTest::newRow("reply with ';'") << AtIndex::ReplyWithWrongSecondByte << conflict('K') << 1;
    QTest::newRow("reply without '?'") << AtIndex::ReplyWithoutEnd << conflict('K') << 1;
    QTest::newRow("one digit") << AtIndex::ShortReply << conflict('K') << 1;
    QTest::newRow("not hex") << AtIndex::ReplyNotHex << conflict('K') << 1;
    // Unanswered, the read is written five times, as every acknowledged write is.
    QTest::newRow("no type reply")
        << AtIndex::SilentAfterTheProbe << terminal('K', std::nullopt) << 5;
    QTest::newRow("no check byte: nothing to verify")
        << AtIndex::ReplyWithoutCheckByte << terminal('K', 0x21) << 1;
}

void LineScanTest::whatAnIndexAnswers() {
    QFETCH(AtIndex, atIndex);
    QFETCH(ScanFinding, atK);
    QFETCH(int, typeReads);
    Scan s;
    s.line.addTerminal('J', 0x15);
    s.line.addTerminal('L', 0x50);
    // Adds K with one reply fault. Its probe answer stays plain, so a type read follows and the
    // spoilt reply decides the finding.
    const auto spoilReplies = [&s](sim::ReplyFault fault) {
        sim::TerminalFaults faults;
        faults.replyFault = fault;
        s.line.addTerminal('K', 0x21).setFaults(faults);
    };
    switch (atIndex) {
        case AtIndex::NoiseDuringTheAnswerWait:
            // Fires when K's probe is written, so the injected bytes arrive inside K's answer
            // wait.
            s.line.setWriteHook([&s](const QByteArray& bytes) {
                if (bytes == frames::probe('K')) {
                    s.line.injectBytesAfter("\x5a\x13", 4'000);
                }
            });
            break;
        case AtIndex::Rejection: {
            sim::TerminalFaults faults;
            faults.rejectRate = 1.0;
            s.line.addTerminal('K', 0x21).setFaults(faults);
            break;
        }
        case AtIndex::ReplyWithWrongSecondByte:
            spoilReplies(sim::ReplyFault::WrongSecondByte);
            break;
        case AtIndex::ReplyWithoutEnd:
            spoilReplies(sim::ReplyFault::NoEnd);
            break;
        case AtIndex::ShortReply:
            spoilReplies(sim::ReplyFault::Short);
            break;
        case AtIndex::ReplyNotHex:
            spoilReplies(sim::ReplyFault::NotHex);
            break;
        case AtIndex::SilentAfterTheProbe: {
            sim::TerminalFaults faults;
            faults.answerLimit = 1;
            s.line.addTerminal('K', 0x21).setFaults(faults);
            break;
        }
        case AtIndex::ReplyWithoutCheckByte: {
            // A terminal that answers only the probe, and a reply put on the line in its name.
            sim::TerminalFaults faults;
            faults.answerLimit = 1;
            s.line.addTerminal('K', 0x21).setFaults(faults);
            s.line.setWriteHook([&s](const QByteArray& bytes) {
                // Puts the reply on the line when K's type read is written. With typeReads at 1,
                // this reply is taken on the first read.
                if (bytes == frames::typeCodeRead('K')) {
                    s.line.injectBytesAfter("$?K:21?", 3'000);
                }
            });
            break;
        }
    }
    QCOMPARE(s.run(), LineScanOutcome::Completed);
    // J and L on either side of K show that a bad answer at K changes neither neighbour's finding.
    QCOMPARE(s.view.findings, (QList<ScanFinding>{terminal('J', 0x15), atK, terminal('L', 0x50)}));
    QCOMPARE(s.frames().count(frames::typeCodeRead('K')), typeReads);
    // Whatever K answers, its probe goes out exactly once.
    QCOMPARE(s.frames().count(frames::probe('K')), 1);
}

void LineScanTest::theAnswerWaitDecidesWhoIsHeard_data() {
    QTest::addColumn<int>("answerWaitMs");
    QTest::addColumn<bool>("slowTerminal");
    QTest::addColumn<QList<ScanFinding>>("findings");

    // The slow terminal J answers 30 ms after the probe has left; H after 3 ms, as most do.
    QTest::newRow("the default misses a slow terminal")
        << int(LineScan::DefaultAnswerWaitMs) << true << QList<ScanFinding>{terminal('H', 0x15)};
    QTest::newRow("a longer wait hears it")
        << 40 << true << QList<ScanFinding>{terminal('H', 0x15), terminal('J', 0x50)};
    QTest::newRow("the shortest still hears a prompt one")
        << int(LineScan::ShortestAnswerWaitMs) << false << QList<ScanFinding>{terminal('H', 0x15)};
}

void LineScanTest::theAnswerWaitDecidesWhoIsHeard() {
    QFETCH(int, answerWaitMs);
    QFETCH(bool, slowTerminal);
    QFETCH(QList<ScanFinding>, findings);
    Scan s;
    s.line.addTerminal('H', 0x15);
    if (slowTerminal) {
        sim::TerminalTimings slow;
        // 30'000 µs is the 30 ms of the comment above. The default wait ends before it; a 40 ms
        // wait does not.
        slow.turnaroundUs = 30'000;
        s.line.addTerminal('J', 0x50).setTimings(slow);
    }
    QCOMPARE(s.run(false, answerWaitMs), LineScanOutcome::Completed);
    QCOMPARE(s.view.findings, findings);
}

void LineScanTest::allIndexesReachTheEndOfTheRange() {
    Scan s;
    s.line.addTerminal('z', 0x15);
    // char(0xA0) and char(0xFE) lie beyond 'z', so only the all-indexes run reaches them.
    s.line.addTerminal(char(0xA0), 0x50);
    s.line.addTerminal(char(0xFE), 0x20);
    QCOMPARE(s.run(true), LineScanOutcome::Completed);
    QCOMPARE(s.view.indexCount, AllIndexes);
    QCOMPARE(s.view.probed, AllIndexes);
    QCOMPARE(s.view.findings, (QList<ScanFinding>{terminal('z', 0x15), terminal(char(0xA0), 0x50),
                                                  terminal(char(0xFE), 0x20)}));
    // The frames end with the probe and the type read at 0xFE, the end of the range.
    QCOMPARE(s.frames(), scanFrames(0xFE, "z\xA0\xFE"));
}

void LineScanTest::stopEndsTheScanAfterTheIndexInFlight_data() {
    QTest::addColumn<QByteArray>("stopAfter");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<QList<ScanFinding>>("findings");

    // When stopped at K's probe, the wait at K is still served and the scan ends with only H
    // found. M and Q are never probed.
    QTest::newRow("during an empty index's wait")
        << frames::probe('K') << int('K') << QList<ScanFinding>{terminal('H', 0x15)};
    // Its type is read to the end.
    QTest::newRow("during a type read")
        << frames::typeCodeRead('M') << int('M')
        << QList<ScanFinding>{terminal('H', 0x15), terminal('M', 0x50)};
}

void LineScanTest::stopEndsTheScanAfterTheIndexInFlight() {
    QFETCH(QByteArray, stopAfter);
    QFETCH(int, lastIndex);
    QFETCH(QList<ScanFinding>, findings);
    Scan s;
    s.line.addTerminal('H', 0x15);
    s.line.addTerminal('M', 0x50);
    s.line.addTerminal('Q', 0x20);
    s.stopAfter(stopAfter);
    QCOMPARE(s.run(), LineScanOutcome::Stopped);
    QCOMPARE(s.view.findings, findings);
    // After K this gives 'K' - 'G' + 1 = 5 indexes probed, G to K; after M's type read it gives 7.
    QCOMPARE(s.view.probed, lastIndex - 'G' + 1);
    // The frames end at lastIndex: nothing is written for the index after the stop.
    QCOMPARE(s.frames(), scanFrames(lastIndex, "HMQ"));
}

void LineScanTest::aClosedPortEndsTheScanAtOnce() {
    // Built with false, the fixture's port is closed, as the PortClosed outcome expects. The scan
    // then writes nothing, not even the first probe.
    Scan s(false);
    s.line.addTerminal('G', 0x15);
    QCOMPARE(s.run(), LineScanOutcome::PortClosed);
    QVERIFY(s.view.findings.isEmpty());
    QCOMPARE(s.view.probed, 0);
    QVERIFY(s.line.writes().empty());
}

QTEST_GUILESS_MAIN(LineScanTest)
#include "tst_linescan.moc"
