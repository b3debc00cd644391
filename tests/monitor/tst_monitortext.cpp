/*
 * Tests MonitorText, a view over a TrafficLog that keeps only the bytes appended with
 * Origin::Monitor and groups them into runs of its own. The data-driven test appends pieces one at
 * a time and calls update after each, so the view is built up as the log grows. It then checks
 * size, bytes, text, byteAt, every tail and the runs walked through runAt. The second test checks
 * what update returns, and that clearing the view before the log lets it start again from an empty
 * log.
 */
#include "monitor/MonitorText.h"

#include <QtTest>

using namespace kalvor;

namespace {

using Direction = TrafficLog::Direction;
using Origin = TrafficLog::Origin;

// One append to the log: its bytes, which way they went and whose exchange they belong to.
struct Piece {
    QByteArray bytes;
    Direction direction;
    Origin origin;
};

}  // namespace

// Registering the type lets QList<Piece> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Piece>)

// The monitor's text leaves the program's exchanges out of the log, wherever they fall.
class MonitorTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leavesTheProgramsExchangesOut_data();
    void leavesTheProgramsExchangesOut();
    void growsAndStartsAfresh();
};

void MonitorTextTest::leavesTheProgramsExchangesOut_data() {
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<QByteArray>("text");
    // Each run of the text: its start, end and whether it was sent.
    QTest::addColumn<QList<QList<int>>>("runs");

    QTest::newRow("monitor only") << QList<Piece>{{"ab", Direction::Received, Origin::Monitor},
                                                  {"cd", Direction::Sent, Origin::Monitor}}
                                  << QByteArray("abcd") << QList<QList<int>>{{0, 2, 0}, {2, 4, 1}};
    // The program's bytes between two received monitor runs leave the runs {0,2} and {2,4} apart
    // rather than joined into one.
    QTest::newRow("program between the monitor's runs")
        << QList<Piece>{{"ab", Direction::Received, Origin::Monitor},
                        {"XY", Direction::Sent, Origin::Program},
                        {"Z", Direction::Received, Origin::Program},
                        {"cd", Direction::Received, Origin::Monitor}}
        << QByteArray("abcd") << QList<QList<int>>{{0, 2, 0}, {2, 4, 0}};
    QTest::newRow("program first and last")
        << QList<Piece>{{"XY", Direction::Sent, Origin::Program},
                        {"abc", Direction::Sent, Origin::Monitor},
                        {"Z", Direction::Received, Origin::Program}}
        << QByteArray("abc") << QList<QList<int>>{{0, 3, 1}};
    QTest::newRow("program only") << QList<Piece>{{"XY", Direction::Sent, Origin::Program}}
                                  << QByteArray() << QList<QList<int>>{};
}

void MonitorTextTest::leavesTheProgramsExchangesOut() {
    QFETCH(QList<Piece>, pieces);
    QFETCH(QByteArray, text);
    QFETCH(QList<QList<int>>, runs);

    TrafficLog log;
    MonitorText monitorText(log);
    for (const Piece& piece : pieces) {
        // Every piece gets time 0, and update follows each append so the view is read one step at
        // a time.
        log.append(piece.bytes, piece.direction, 0, piece.origin);
        monitorText.update();
    }

    QCOMPARE(monitorText.size(), text.size());
    QCOMPARE(monitorText.bytes(0, monitorText.size()), text);
    // The test bytes are ASCII, so the shown text equals their Latin-1 decoding.
    QCOMPARE(monitorText.text(0, monitorText.size()), QString::fromLatin1(text));
    for (qint64 at = 0; at < text.size(); ++at) {
        QCOMPARE(char(monitorText.byteAt(at)), text[at]);
    }
    // A piece never runs past a stretch into the program's bytes.
    for (qint64 from = 0; from < text.size(); ++from) {
        // Every tail, from each position to the end, must read back whole.
        QCOMPARE(monitorText.bytes(from, text.size()), text.mid(from));
    }
    QList<QList<int>> shownRuns;
    // Walking from one run's end to the next must cover the text with no gap, so runAt must give a
    // run ending after `at` for each position inside the text.
    for (qint64 at = 0; at < text.size();) {
        const MonitorText::Run run = monitorText.runAt(at);
        shownRuns.append({int(run.start), int(run.end), int(run.direction == Direction::Sent)});
        at = run.end;
    }
    QCOMPARE(shownRuns, runs);
    // At the end of the text runAt gives an empty run.
    const MonitorText::Run outside = monitorText.runAt(text.size());
    QCOMPARE(outside.start, outside.end);
}

void MonitorTextTest::growsAndStartsAfresh() {
    TrafficLog log;
    MonitorText monitorText(log);
    log.append("XY", Direction::Sent, 0, Origin::Program);
    // update returns false when only the program's bytes were added, and true once the view grew.
    QVERIFY(!monitorText.update());
    log.append("ab", Direction::Received, 0, Origin::Monitor);
    QVERIFY(monitorText.update());
    QCOMPARE(monitorText.bytes(0, 2), QByteArray("ab"));

    // Forgotten before the log is emptied and filled again: read afresh.
    monitorText.clear();
    log.clear();
    QCOMPARE(monitorText.size(), 0);
    log.append("cd", Direction::Sent, 0, Origin::Monitor);
    QVERIFY(monitorText.update());
    QCOMPARE(monitorText.bytes(0, 2), QByteArray("cd"));
    QCOMPARE(monitorText.runAt(0).direction, Direction::Sent);
}

QTEST_MAIN(MonitorTextTest)
#include "tst_monitortext.moc"
