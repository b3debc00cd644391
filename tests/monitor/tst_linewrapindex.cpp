// Where the pane's lines start, at a width, as the traffic grows.
#include "monitor/LineWrapIndex.h"
#include "monitor/MonitorText.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace kalvor;

namespace {

// Every character two units wide, except 'W' (six), 'i' (one) and the byte 0x00, which shows
// nothing.
LineWrapIndex::Advances testAdvances() {
    LineWrapIndex::Advances advances;
    advances.fill(2);
    advances['W'] = 6;
    advances['i'] = 1;
    advances[0] = 0;
    return advances;
}

QList<qint64> starts(const LineWrapIndex& index) {
    QList<qint64> starts;
    for (qint64 line = 0; line < index.lineCount(); ++line) {
        starts.append(index.lineStart(line));
    }
    return starts;
}

}  // namespace

class LineWrapIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesStartWhereTheNextCharacterWouldNotFit_data();
    void linesStartWhereTheNextCharacterWouldNotFit();
    void growingInPiecesWrapsAsAllAtOnce();
    void linesAroundAWrap();
    void rewrappingAndClearing();
};

void LineWrapIndexTest::linesStartWhereTheNextCharacterWouldNotFit_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<qint64>("lastLineWidth");

    QTest::newRow("empty") << QByteArray() << 6 << QList<qint64>{0} << qint64(0);
    QTest::newRow("fits exactly") << QByteArray("abc") << 6 << QList<qint64>{0} << qint64(6);
    QTest::newRow("one over") << QByteArray("abcd") << 6 << QList<qint64>{0, 3} << qint64(2);
    QTest::newRow("several lines")
        << QByteArray("abcdefgh") << 6 << QList<qint64>{0, 3, 6} << qint64(4);
    QTest::newRow("narrow characters fill the gap")
        << QByteArray("abii") << 6 << QList<qint64>{0} << qint64(6);
    // Wider than the line: it stands alone, since a line holds one character at least.
    QTest::newRow("too wide for any line")
        << QByteArray("aWb") << 4 << QList<qint64>{0, 1, 2} << qint64(2);
    // Shows nothing, so it never needs a line of its own.
    QTest::newRow("nothing to show at the edge")
        << QByteArray("abc\0\0d", 6) << 6 << QList<qint64>{0, 5} << qint64(2);
    QTest::newRow("width of one unit") << QByteArray("ab") << 1 << QList<qint64>{0, 1} << qint64(2);
}

void LineWrapIndexTest::linesStartWhereTheNextCharacterWouldNotFit() {
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QList<qint64>, starts);
    QFETCH(qint64, lastLineWidth);

    TrafficLog log;
    log.append(text, TrafficLog::Direction::Received, 0);
    MonitorText monitorText(log);
    monitorText.update();
    LineWrapIndex index;
    index.setAdvances(testAdvances());
    index.wrap(monitorText, width);

    QCOMPARE(::starts(index), starts);
    QCOMPARE(index.lastLineWidth(), lastLineWidth);
    QCOMPARE(index.lineEnd(index.lineCount() - 1), log.size());
}

void LineWrapIndexTest::growingInPiecesWrapsAsAllAtOnce() {
    QRandomGenerator random(7);
    TrafficLog grown;
    MonitorText grownText(grown);
    LineWrapIndex growing;
    growing.setAdvances(testAdvances());
    growing.wrap(grownText, 40);
    // The monitor's bytes alone, as they are wrapped at once.
    TrafficLog monitorOnly;
    // Pieces across the log's 64 KiB blocks, with characters of every width, and the program's
    // exchanges between them, which the text leaves out.
    while (grown.size() < 200'000) {
        QByteArray piece(int(random.bounded(1, 3000)), '\0');
        for (char& byte : piece) {
            byte = "abWi\0"[random.bounded(5)];
        }
        const auto origin =
            random.bounded(4) == 0 ? TrafficLog::Origin::Program : TrafficLog::Origin::Monitor;
        grown.append(piece, TrafficLog::Direction::Sent, 0, origin);
        if (origin == TrafficLog::Origin::Monitor) {
            monitorOnly.append(piece, TrafficLog::Direction::Sent, 0);
        }
        grownText.update();
        growing.extend(grownText);
    }
    MonitorText wholeText(monitorOnly);
    wholeText.update();
    LineWrapIndex whole;
    whole.setAdvances(testAdvances());
    whole.wrap(wholeText, 40);

    QCOMPARE(growing.lineCount(), whole.lineCount());
    QCOMPARE(starts(growing), starts(whole));
    QCOMPARE(growing.lastLineWidth(), whole.lastLineWidth());
}

void LineWrapIndexTest::linesAroundAWrap() {
    TrafficLog log;
    log.append("abcdefg", TrafficLog::Direction::Received, 0);
    MonitorText monitorText(log);
    monitorText.update();
    LineWrapIndex index;
    index.setAdvances(testAdvances());
    index.wrap(monitorText, 6);

    // Lines "abc", "def", "g": the offset where a line wraps belongs to the next line.
    QCOMPARE(index.lineOf(0), 0);
    QCOMPARE(index.lineOf(2), 0);
    QCOMPARE(index.lineOf(3), 1);
    QCOMPARE(index.lineOf(6), 2);
    QCOMPARE(index.lineOf(7), 2);  // the end of the text
    QCOMPARE(index.lineEnd(0), 3);
    QCOMPARE(index.lineEnd(1), 6);
    QCOMPARE(index.lineEnd(2), 7);
}

void LineWrapIndexTest::rewrappingAndClearing() {
    TrafficLog log;
    log.append("abcdefgh", TrafficLog::Direction::Received, 0);
    MonitorText monitorText(log);
    monitorText.update();
    LineWrapIndex index;
    index.setAdvances(testAdvances());
    index.wrap(monitorText, 6);
    QCOMPARE(index.lineCount(), 3);

    index.wrap(monitorText, 10);
    QCOMPARE(starts(index), (QList<qint64>{0, 5}));
    QCOMPARE(index.width(), 10);

    monitorText.clear();
    log.clear();
    index.clear();
    QCOMPARE(starts(index), QList<qint64>{0});
    QCOMPARE(index.lastLineWidth(), 0);
    // The width stays: what comes next wraps at it.
    log.append("abcdefgh", TrafficLog::Direction::Received, 0);
    monitorText.update();
    index.extend(monitorText);
    QCOMPARE(starts(index), (QList<qint64>{0, 5}));
}

QTEST_MAIN(LineWrapIndexTest)
#include "tst_linewrapindex.moc"
