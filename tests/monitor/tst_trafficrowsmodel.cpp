// The monitor's rows views as a table: each view's columns, the frames view's filters, and how
// the table is told of the traffic that comes in.
#include "monitor/TrafficRowsModel.h"

#include "Frames.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

using namespace kalvor;

namespace {

using Direction = TrafficLog::Direction;
using Kind = FrameRows::Kind;

// Run k comes at 10:00:00 plus k tenths of a second, local time, like monitor ticks.
qint64 runTime(qint64 run) {
    // Each run is stamped a tenth of a second after the one before it, so run 3 reads
    // 10:00:00.300, as in the fourth of JournalRows; the local time keeps the printed clock the
    // same in any time zone.
    return QDateTime(QDate(2026, 12, 13), QTime(10, 0)).addMSecs(100 * run).toMSecsSinceEpoch();
}

// One append to the log: the way the bytes went and the bytes themselves, which may be a whole
// frame, part of one, several frames or noise.
struct Run {
    Direction direction;
    QByteArray bytes;
};

// Overwrites the final byte of the copy it is given, so `bytes` must not be empty; the journal
// uses it to spoil the memory test's check byte, which makes its row read "КС 29 неверна,
// ожидалась 28".
QByteArray withLastByte(QByteArray bytes, char last) {
    bytes.back() = last;
    return bytes;
}

// A journal with a frame of every kind, good and bad, from three terminals.
QList<Run> journal() {
    // The order is fixed because JournalRows and the filter cases refer to these runs by position;
    // here each run gives exactly one row, so run k is row k.
    return {
        {Direction::Sent, frames::settingsRead('H')},
        {Direction::Received, "$?"},
        {Direction::Received, frames::dataReply('H', "14141414144400100011")},
        {Direction::Received, QByteArray::fromHex("FFFFFFFF4747313F")},
        {Direction::Sent, frames::probe('J')},
        {Direction::Received, "#"},
        {Direction::Received, QByteArray::fromHex("0102")},
        {Direction::Sent, withLastByte(frames::memoryTest('H'), '\x29')},
        {Direction::Sent, frames::setIndex('J')},
        {Direction::Received, "H:0A"},
        {Direction::Sent, frames::acknowledgement('G')},
        {Direction::Sent, frames::command('H', "Z9?")},
    };
}

// The journal's frames as rows, in order.
const QStringList JournalRows{
    "10:00:00.000  →  48 'H'  чтение установок  10 11 12 16 17 13 18 19 1A 01  КС 4E верна",
    "10:00:00.100  ←  принято  $?",
    "10:00:00.200  ←  48 'H'  ответ на чтение установок  10=14 11=14 12=14 16=14 17=14 13=44 "
    "18=00 19=10 1A=00 01=11  КС 49 верна",
    "10:00:00.300  ←  47 'G'  пакет датчика  31",
    "10:00:00.400  →  4A 'J'  проверка связи  КС 16 верна",
    "10:00:00.500  ←  отказ  #",
    "10:00:00.600  ←  помехи  01 02",
    "10:00:00.700  →  48 'H'  тест памяти  КС 29 неверна, ожидалась 28",
    "10:00:00.800  →  47 'G'  установка индекса  новый 4A 'J'  КС 2B верна",
    "10:00:00.900  ←  48 'H'  неполный ответ  «0A»",
    "10:00:01.000  →  47 'G'  подтверждение / тест передачи  КС 14 верна",
    "10:00:01.100  →  48 'H'  неизвестная команда  «Z9»  КС 5C верна",
};

// The stamp comes from runCount() before each append, so a second call carries the clock on:
// appending the journal twice stamps the thirteenth run 10:00:01.200.
void append(TrafficLog& log, const QList<Run>& runs) {
    for (const Run& run : runs) {
        log.append(run.bytes, run.direction, runTime(log.runCount()));
    }
}

// The whole view's rows, whatever window the table has.
QStringList rowTexts(const TrafficRowsModel& model) {
    // shownRowCount() and rowText() cover the whole view, while rowCount() covers only the table's
    // window; so this list can hold 140 rows while the table holds 40.
    QStringList texts;
    for (qint64 row = 0; row < model.shownRowCount(); ++row) {
        texts << model.rowText(row);
    }
    return texts;
}

// Each of the table's rows' cells for `role`, the cells separated by '|'.
QStringList table(const TrafficRowsModel& model, int role = Qt::DisplayRole) {
    // Goes through data(), so it sees only the rows inside the window; an empty cell leaves two
    // bars together, as in the time stamps view's continuation row "||b".
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            cells << model.data(model.index(row, column), role).toString();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Header names in column order, read for the display role only.
QStringList headers(const TrafficRowsModel& model) {
    QStringList names;
    for (int column = 0; column < model.columnCount(); ++column) {
        names << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return names;
}

// Clears every kind first and then sets the listed ones, so an empty list hides every frame, while
// a default FrameFilter shows all twelve journal rows.
FrameFilter kinds(std::initializer_list<Kind> shown) {
    FrameFilter filter;
    filter.kinds = 0;
    for (Kind kind : shown) {
        filter.setShowsKind(kind, true);
    }
    return filter;
}

// Sets only the index byte and keeps the rest of the filter it is given, so it combines with
// kinds() or errorsOnly(); all three together narrow the rows to those that pass every part.
FrameFilter terminal(char index, FrameFilter filter = {}) {
    filter.index = std::uint8_t(index);
    return filter;
}

// Turns on errors only and keeps the rest of the filter it is given.
FrameFilter errorsOnly(FrameFilter filter = {}) {
    filter.errorsOnly = true;
    return filter;
}

// A model as the pane has it, with names for the inks in place of colours.
struct Table {
    // The five inks are handed over in one fixed order; in these tests the offset and time columns
    // come out "grey", received bytes "black" and sent bytes "red". The view is set only after the
    // inks.
    explicit Table(const TrafficLog& log, TrafficView view = TrafficView::Frames,
                   int windowCapacity = TrafficRowsModel::DefaultWindowCapacity)
        : model(log, windowCapacity) {
        model.setInkColours({QStringLiteral("black"), QStringLiteral("red"), QStringLiteral("grey"),
                             QStringLiteral("blue"), QStringLiteral("magenta")});
        model.setView(view);
    }
    TrafficRowsModel model;
    // Declared after the model, so it is built after it and destroyed before it; it checks the
    // model's signals and answers on each change and reports any breach as a QtTest failure.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

}  // namespace

// QTest::addColumn and QFETCH can carry a type only once it is declared as a metatype.
Q_DECLARE_METATYPE(TrafficView)
Q_DECLARE_METATYPE(FrameFilter)

class TrafficRowsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each _data slot fills a table of cases, and QtTest runs the slot of the same name once per
    // row, reading that row through QFETCH.
    void eachViewHasItsColumns_data();
    void eachViewHasItsColumns();
    void aCellOfBothDirectionsHasTheInkOfEachStretch();
    void filtersChooseFrames_data();
    void filtersChooseFrames();
    void ticksKeepTheFilteredRowsRight_data();
    void ticksKeepTheFilteredRowsRight();
    void aTickInsertsOnceAndRedrawsTheRowsThatChanged();
    void clearingAndChangingStartTheTableAgain();
    void theWindowShowsTheViewsRows_data();
    void theWindowShowsTheViewsRows();
    void aFullWindowSlidesInBatchesOrStays();
};

void TrafficRowsModelTest::eachViewHasItsColumns_data() {
    QTest::addColumn<TrafficView>("view");
    QTest::addColumn<QList<Run>>("runs");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("inks");

    // 19 received bytes and then 65 sent ones make 84 bytes: five full hex rows of sixteen and a
    // last row of 4. The second row starts in received bytes, so it is inked black although it
    // runs on into sent ones.
    const QList<Run> twoDirections{
        {Direction::Received, QByteArray(17, 'a') + QByteArray("\x00\xFF", 2)},
        {Direction::Sent, QByteArray("+?") + QByteArray(63, 'b')}};
    // In the characters column the zero byte shows as a zero-width space, so the cell lines up
    // with the bytes.
    QTest::newRow("hex: sixteen bytes a row, each in its direction's colour")
        << TrafficView::Hex << twoDirections << QStringList{"Смещение", "Байты", "Символы"}
        << QStringList{"00000000|" + QStringList(16, "61").join(' ') + '|' + QString(16, 'a'),
                       "00000010|61 00 FF 2B 3F 62 62 62 62 62 62 62 62 62 62 62|a\u200Bя+?" +
                           QString(11, 'b'),
                       "00000020|" + QStringList(16, "62").join(' ') + '|' + QString(16, 'b'),
                       "00000030|" + QStringList(16, "62").join(' ') + '|' + QString(16, 'b'),
                       "00000040|" + QStringList(16, "62").join(' ') + '|' + QString(16, 'b'),
                       "00000050|62 62 62 62|bbbb"}
        << QStringList{"grey|black|black", "grey|black|black", "grey|red|red",
                       "grey|red|red",     "grey|red|red",     "grey|red|red"};
    // A row here holds 64 characters: the sent run is "+?" and 63 b, 65 in all, so its first row
    // ends after 62 b and the last b goes onto a row with no time or direction, and no ink in
    // those cells.
    QTest::newRow("time stamps: a run's time and direction on its first row")
        << TrafficView::TimeStamps << twoDirections << QStringList{"Время", "Напр.", "Символы"}
        << QStringList{"10:00:00.000|←|" + QString(17, 'a') + "\u200Bя",
                       "10:00:00.100|→|+?" + QString(62, 'b'), "||b"}
        << QStringList{"grey|black|black", "grey|red|red", "||red"};
    // A received "$?" carries no index and no check byte, so both of those cells stay empty.
    QTest::newRow("frames: what each frame is and carries")
        << TrafficView::Frames << journal().mid(0, 3)
        << QStringList{"Время", "Напр.", "Индекс", "Кадр", "Данные", "КС"}
        << QStringList{"10:00:00.000|→|48 'H'|чтение установок|10 11 12 16 17 13 18 19 1A "
                       "01|КС 4E верна",
                       "10:00:00.100|←||принято|$?|",
                       "10:00:00.200|←|48 'H'|ответ на чтение установок|10=14 11=14 12=14 16=14 "
                       "17=14 13=44 18=00 19=10 1A=00 01=11|КС 49 верна"}
        << QStringList{"grey|red|red|red|red|red", "grey|black|black|black|black|black",
                       "grey|black|black|black|black|black"};
}

void TrafficRowsModelTest::eachViewHasItsColumns() {
    QFETCH(TrafficView, view);
    QFETCH(QList<Run>, runs);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, inks);
    TrafficLog log;
    append(log, runs);
    Table shown(log, view);
    shown.model.takeRebuilt();
    QCOMPARE(::headers(shown.model), headers);
    QCOMPARE(table(shown.model), cells);
    QCOMPARE(table(shown.model, Qt::ForegroundRole), inks);
    // A row's line is the view's own, not its cells run together.
    const std::unique_ptr<TrafficRows> rows = viewRows(view, log);
    for (int row = 0; row < shown.model.rowCount(); ++row) {
        QCOMPARE(shown.model.rowText(row), rows->row(row).text);
    }
}

// "abc" received and "+?" sent share one hex row of five bytes, so the bytes and characters cells
// each hold two stretches with different inks.
void TrafficRowsModelTest::aCellOfBothDirectionsHasTheInkOfEachStretch() {
    TrafficLog log;
    log.append("abc", Direction::Received, runTime(0));
    log.append("+?", Direction::Sent, runTime(1));
    Table shown(log, TrafficView::Hex);
    shown.model.takeRebuilt();
    const auto spans = [&shown](int column) {
        return shown.model.data(shown.model.index(0, column), TrafficRowsModel::InkSpansRole)
            .toList();
    };
    // The spans come as pairs of a length and an ink. The offset cell has no stretches, and the
    // bytes cell "61 62 63 2B 3F" splits into 8 black characters and then 6 red ones, the space
    // between 63 and 2B going with the sent stretch.
    QCOMPARE(spans(0), QVariantList());
    QCOMPARE(spans(1), (QVariantList{qint64(8), "black", qint64(6), "red"}));
    QCOMPARE(spans(2), (QVariantList{qint64(3), "black", qint64(2), "red"}));
}

void TrafficRowsModelTest::filtersChooseFrames_data() {
    QTest::addColumn<FrameFilter>("filter");
    // The numbers are positions in JournalRows. The errors are the refusal (5), the noise (6), the
    // bad check byte (7) and the reply cut short (9).
    QTest::addColumn<QList<int>>("rows");  // of the journal's rows

    QTest::newRow("no filter") << FrameFilter() << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("settings") << kinds({Kind::Settings}) << QList<int>{0};
    QTest::newRow("service") << kinds({Kind::Service}) << QList<int>{8};
    QTest::newRow("tests") << kinds({Kind::Test}) << QList<int>{7, 10};
    QTest::newRow("probes") << kinds({Kind::Probe}) << QList<int>{4};
    QTest::newRow("answers") << kinds({Kind::Answer}) << QList<int>{1, 2, 5, 9};
    QTest::newRow("sensor packets") << kinds({Kind::SensorPacket}) << QList<int>{3};
    QTest::newRow("noise") << kinds({Kind::Noise}) << QList<int>{6};
    QTest::newRow("other frames") << kinds({Kind::Other}) << QList<int>{11};
    QTest::newRow("no kind at all") << kinds({}) << QList<int>{};
    QTest::newRow("terminal 'H'") << terminal('H') << QList<int>{0, 2, 7, 9, 11};
    // A set-index frame counts under the terminal it is sent to, 'G', and not under the new index
    // 'J' it carries; rows without an index, such as "$?", match no terminal.
    QTest::newRow("terminal 'G': set index goes to 'G'") << terminal('G') << QList<int>{3, 8, 10};
    QTest::newRow("a terminal never heard") << terminal('z') << QList<int>{};
    QTest::newRow("errors only") << errorsOnly() << QList<int>{5, 6, 7, 9};
    QTest::newRow("errors of terminal 'H'") << errorsOnly(terminal('H')) << QList<int>{7, 9};
    QTest::newRow("answers and tests of terminal 'H'")
        << terminal('H', kinds({Kind::Answer, Kind::Test})) << QList<int>{2, 7, 9};
    QTest::newRow("errors among answers and noise")
        << errorsOnly(kinds({Kind::Answer, Kind::Noise})) << QList<int>{5, 6, 9};
}

void TrafficRowsModelTest::filtersChooseFrames() {
    QFETCH(FrameFilter, filter);
    QFETCH(QList<int>, rows);
    TrafficLog log;
    append(log, journal());
    Table shown(log);
    shown.model.takeRebuilt();
    // Before any filter, the frames view shows the journal's twelve rows in order.
    QCOMPARE(rowTexts(shown.model), JournalRows);

    shown.model.setFrameFilter(filter);
    QStringList expected;
    for (int row : rows) {
        expected << JournalRows[row];
    }
    QCOMPARE(rowTexts(shown.model), expected);
    // The cells follow the filter too.
    for (int row = 0; row < shown.model.rowCount(); ++row) {
        QVERIFY(expected[row].startsWith(
            shown.model.data(shown.model.index(row, 0), Qt::DisplayRole).toString()));
        QVERIFY(expected[row].contains(
            shown.model.data(shown.model.index(row, 3), Qt::DisplayRole).toString()));
    }
    // Other views ignore it.
    shown.model.setView(TrafficView::Hex);
    // The hex view counts rows of sixteen, rounded up, whatever the frame filter says.
    QCOMPARE(shown.model.rowCount(), int((log.size() + 15) / 16));
}

void TrafficRowsModelTest::ticksKeepTheFilteredRowsRight_data() {
    // Each case feeds the journal in pieces of this many bytes, 0 meaning whole runs; the small
    // window capacities make the window slide while rows are still changing.
    QTest::addColumn<int>("pieceSize");  // 0: whole runs
    QTest::addColumn<FrameFilter>("filter");
    QTest::addColumn<int>("windowCapacity");

    const int all = TrafficRowsModel::DefaultWindowCapacity;
    QTest::newRow("byte by byte, no filter") << 1 << FrameFilter() << all;
    QTest::newRow("byte by byte, errors only") << 1 << errorsOnly() << all;
    QTest::newRow("three bytes a tick, terminal 'H'") << 3 << terminal('H') << all;
    QTest::newRow("seven bytes a tick, answers and noise")
        << 7 << kinds({Kind::Answer, Kind::Noise}) << all;
    QTest::newRow("whole runs, errors of terminal 'H'") << 0 << errorsOnly(terminal('H')) << all;
    // Rows that read differently, or merge, at the edge of a window that slides.
    QTest::newRow("byte by byte, no filter, a window of four rows") << 1 << FrameFilter() << 4;
    QTest::newRow("three bytes a tick, answers and noise, a window of two rows")
        << 3 << kinds({Kind::Answer, Kind::Noise}) << 2;
}

void TrafficRowsModelTest::ticksKeepTheFilteredRowsRight() {
    QFETCH(int, pieceSize);
    QFETCH(FrameFilter, filter);
    QFETCH(int, windowCapacity);
    TrafficLog log;
    Table shown(log, TrafficView::Frames, windowCapacity);
    shown.model.setFrameFilter(filter);
    // Counts rowsInserted per tick; each tick may add at most one batch of rows.
    QSignalSpy inserted(&shown.model, &QAbstractItemModel::rowsInserted);
    for (const Run& run : journal()) {
        // With pieceSize 0 the step is the run's whole length, so the inner loop runs once.
        const qsizetype step = pieceSize > 0 ? pieceSize : run.bytes.size();
        for (qsizetype from = 0; from < run.bytes.size(); from += step) {
            // Pieces of one run in one tick each: the frame cut may change as bytes come.
            log.append(run.bytes.mid(from, step), run.direction, runTime(log.runCount()));
            inserted.clear();
            shown.model.takeAppended();
            QVERIFY(inserted.size() <= 1);

            // A model built from scratch on the same log is the reference: after each tick, the
            // rows taken in one at a time must equal the rows rebuilt in one go.
            Table fresh(log);
            fresh.model.setFrameFilter(filter);
            fresh.model.takeRebuilt();
            QCOMPARE(rowTexts(shown.model), rowTexts(fresh.model));
            // The reference's capacity holds all twelve rows, so its slice from windowStart()
            // gives the rows the sliding window should hold.
            QCOMPARE(
                table(shown.model),
                table(fresh.model).mid(int(shown.model.windowStart()), shown.model.rowCount()));
            QVERIFY(shown.model.windowReachesEnd());
        }
    }
}

void TrafficRowsModelTest::aTickInsertsOnceAndRedrawsTheRowsThatChanged() {
    TrafficLog log;
    Table shown(log);
    QSignalSpy inserted(&shown.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&shown.model, &QAbstractItemModel::dataChanged);
    const QByteArray reply = frames::dataReply('H', "21");

    // A probe, then a reply whose check byte has not come yet: two rows in one insertion.
    log.append(frames::probe('H'), Direction::Sent, runTime(0));
    // The reply's check byte is held back, so its row is read as a reply without one.
    log.append(reply.chopped(1), Direction::Received, runTime(1));
    shown.model.takeAppended();
    QCOMPARE(inserted.size(), 1);
    // rowsInserted carries the parent, the first row and the last row, so rows 0 and 1 arrive in a
    // single insertion.
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(shown.model.rowText(1), "10:00:00.100  ←  48 'H'  ответ с данными  21  без КС");

    // The check byte and two more frames in the next tick.
    log.append(reply.right(1) + "$?#", Direction::Received, runTime(2));
    shown.model.takeAppended();
    // "$?" and "#" come in the same run, so they share the stamp 10:00:00.200 yet make two rows, 2
    // and 3.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[1][1].toInt(), 2);
    QCOMPARE(inserted[1][2].toInt(), 3);
    // The reply reads differently now: it is redrawn, and only it.
    QCOMPARE(changed.size(), 1);
    // Only the reply's row changes, and the change spans it through the last column, where its
    // check cell now reads "КС 4E верна".
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(changed[0][1].toModelIndex().row(), 1);
    QCOMPARE(changed[0][1].toModelIndex().column(), shown.model.columnCount() - 1);
    QCOMPARE(shown.model.data(shown.model.index(1, 5), Qt::DisplayRole).toString(), "КС 4E верна");

    // A tick that brings nothing tells the table nothing.
    shown.model.takeAppended();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(rowTexts(shown.model),
             (QStringList{"10:00:00.000  →  48 'H'  проверка связи  КС 16 верна",
                          "10:00:00.100  ←  48 'H'  ответ с данными  21  КС 4E верна",
                          "10:00:00.200  ←  принято  $?", "10:00:00.200  ←  отказ  #"}));
}

void TrafficRowsModelTest::clearingAndChangingStartTheTableAgain() {
    TrafficLog log;
    append(log, journal());
    Table shown(log, TrafficView::Hex);
    shown.model.takeRebuilt();
    QSignalSpy reset(&shown.model, &QAbstractItemModel::modelReset);

    // A filter set in another view waits for the frames view.
    shown.model.setFrameFilter(errorsOnly());
    QCOMPARE(reset.size(), 0);
    // Entering the frames view applies the stored filter: one reset, and the four error rows 5, 6,
    // 7 and 9.
    shown.model.setView(TrafficView::Frames);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(shown.model.rowCount(), 4);
    shown.model.setFrameFilter(terminal('G'));
    QCOMPARE(reset.size(), 2);
    QCOMPARE(shown.model.rowCount(), 3);
    // Setting a filter equal to the current one leaves the table alone.
    shown.model.setFrameFilter(terminal('G'));
    QCOMPARE(reset.size(), 2);

    // After the log is cleared, takeRebuilt() resets the table and forgets every terminal seen so
    // far.
    log.clear();
    shown.model.takeRebuilt();
    QCOMPARE(reset.size(), 3);
    QCOMPARE(shown.model.rowCount(), 0);
    QVERIFY(!shown.model.frameRows().indicesSeen().any());
    // The terminal 'G' filter outlives the clearing, so the appended journal shows rows 3, 8 and
    // 10; the indices seen still count all three terminals, not only the filtered one.
    append(log, journal());
    shown.model.takeAppended();
    QCOMPARE(rowTexts(shown.model), (QStringList{JournalRows[3], JournalRows[8], JournalRows[10]}));
    QCOMPARE(shown.model.frameRows().indicesSeen().count(), 3u);
}

// A moveTo value that means no move at all; the minimum qint64 cannot be mistaken for the -5 and
// 10'000 the cases pass.
constexpr qint64 Stays = std::numeric_limits<qint64>::min();

// With a capacity of 50, 300 hex rows end in a window starting at 250. Thirty copies of the
// journal give 360 frame rows, whose last window starts at 310, and 120 errors, whose last window
// starts at 70.
void TrafficRowsModelTest::theWindowShowsTheViewsRows_data() {
    QTest::addColumn<TrafficView>("view");
    QTest::addColumn<FrameFilter>("filter");
    QTest::addColumn<qint64>("moveTo");  // Stays: where a new view or filter puts it
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("kept");  // the old window's first row is still in the table

    // 300 hex rows; 360 frame rows, 120 of them errors.
    QTest::newRow("hex: a new view ends at the last row")
        << TrafficView::Hex << FrameFilter() << Stays << qint64(250) << true;
    // -5 is clamped to row 0. Rows 0..49 share nothing with the old 250..299, so the table is
    // reset and the old first row's index becomes invalid.
    QTest::newRow("hex: before the first row, a jump")
        << TrafficView::Hex << FrameFilter() << qint64(-5) << qint64(0) << false;
    QTest::newRow("hex: past the end, the last rows still")
        << TrafficView::Hex << FrameFilter() << qint64(10'000) << qint64(250) << true;
    // Rows 230..279 overlap the old 250..299, so there is no reset, and the old first row moves to
    // row 250 - 230 = 20.
    QTest::newRow("hex: by less than its size")
        << TrafficView::Hex << FrameFilter() << qint64(230) << qint64(230) << true;
    QTest::newRow("frames: the last row")
        << TrafficView::Frames << FrameFilter() << Stays << qint64(310) << true;
    QTest::newRow("frames, a filter set: the last row shown")
        << TrafficView::Frames << errorsOnly() << Stays << qint64(70) << true;
    QTest::newRow("frames, a filter set: the first row shown")
        << TrafficView::Frames << errorsOnly() << qint64(0) << qint64(0) << false;
    // Rows 40..89 overlap the old 70..119, so the old first row stays and ends up at row 30.
    QTest::newRow("frames, a filter set: into the middle")
        << TrafficView::Frames << errorsOnly() << qint64(40) << qint64(40) << true;
}

void TrafficRowsModelTest::theWindowShowsTheViewsRows() {
    QFETCH(TrafficView, view);
    QFETCH(FrameFilter, filter);
    QFETCH(qint64, moveTo);
    QFETCH(qint64, start);
    QFETCH(bool, kept);
    constexpr int Capacity = 50;
    TrafficLog log;
    if (view == TrafficView::Hex) {
        append(log, {{Direction::Received, QByteArray(300 * 16, 'a')}});
    } else {
        for (int copy = 0; copy < 30; ++copy) {
            append(log, journal());
        }
    }
    Table shown(log, view, Capacity);
    shown.model.takeRebuilt();
    // The filter is set after the build, so the window lands on the last filtered rows, as a new
    // view's window does.
    shown.model.setFrameFilter(filter);
    // A capacity of 1'000 holds every row of either log, so this model's table is the whole view
    // to slice from.
    Table whole(log, view, 1'000);
    whole.model.setFrameFilter(filter);
    whole.model.takeRebuilt();
    QCOMPARE(whole.model.windowStart(), qint64(0));

    const qint64 oldStart = shown.model.windowStart();
    // A persistent index follows its row through moves and becomes invalid on a reset, which tells
    // whether the old first row was kept.
    const QPersistentModelIndex oldFirst = shown.model.index(0, 0);
    QSignalSpy reset(&shown.model, &QAbstractItemModel::modelReset);
    if (moveTo != Stays) {
        shown.model.moveWindow(moveTo);
    }
    QCOMPARE(shown.model.windowStart(), start);
    QCOMPARE(shown.model.rowCount(), Capacity);
    QCOMPARE(table(shown.model), table(whole.model).mid(int(start), Capacity));
    QCOMPARE(rowTexts(shown.model), rowTexts(whole.model));
    // Rows both windows share keep their selection and place in the table.
    QCOMPARE(oldFirst.isValid(), kept);
    // A move that keeps shared rows must shift them with row removals and insertions rather than a
    // reset.
    QCOMPARE(reset.size(), kept ? 0 : 1);
    if (kept) {
        QCOMPARE(qint64(oldFirst.row()), oldStart - start);
    }
}

void TrafficRowsModelTest::aFullWindowSlidesInBatchesOrStays() {
    constexpr int Capacity = 40;
    TrafficLog log;
    // Sixteen bytes in a single run make exactly one new hex row.
    const auto addRow = [&log] { append(log, {{Direction::Received, QByteArray(16, 'b')}}); };
    for (int row = 0; row < 30; ++row) {
        addRow();
    }
    Table shown(log, TrafficView::Hex, Capacity);
    QSignalSpy removed(&shown.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&shown.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&shown.model, &TrafficRowsModel::shownRowCountChanged);

    // Following the end: the window takes the new rows, and drops a quarter of itself when full.
    constexpr int Ticks = 100;
    // 30 rows plus 100 ticks give 130. Each tick inserts once, and when the window is full it
    // drops a quarter of itself, ten rows, so removals fall between (100 - 10) / 40 = 2 and 100 /
    // 10 + 1 = 11.
    for (int tick = 0; tick < Ticks; ++tick) {
        addRow();
        shown.model.takeAppended();
        QVERIFY(shown.model.rowCount() <= Capacity);
        QVERIFY(shown.model.windowReachesEnd());
    }
    QCOMPARE(inserted.size(), Ticks);
    QVERIFY(removed.size() >= (Ticks - 10) / Capacity);
    QVERIFY(removed.size() <= Ticks / (Capacity / 4) + 1);
    Table whole(log, TrafficView::Hex, 1'000);
    // The window following the end must hold exactly the last rows of the whole view, from its
    // start to the end.
    QCOMPARE(table(shown.model), table(whole.model).mid(int(shown.model.windowStart())));

    // Held back, a full window stays on its rows while the view grows past it.
    shown.model.setWindowFollowsEnd(false);
    // Moving to the row count, one past the last row, clamps to the last full window, as a move
    // past the end does in the previous test.
    shown.model.moveWindow(shown.model.shownRowCount());
    const qint64 start = shown.model.windowStart();
    const QStringList held = table(shown.model);
    removed.clear();
    inserted.clear();
    counted.clear();
    // With following turned off, ten more rows leave the window where it is: no rows removed or
    // inserted. Only shownRowCountChanged fires, once per tick, and the view grows to 140 rows.
    for (int tick = 0; tick < 10; ++tick) {
        addRow();
        shown.model.takeAppended();
    }
    QCOMPARE(shown.model.windowStart(), start);
    QCOMPARE(table(shown.model), held);
    QVERIFY(!shown.model.windowReachesEnd());
    QCOMPARE(shown.model.shownRowCount(), qint64(140));
    QCOMPARE(removed.size() + inserted.size(), 0);
    QCOMPARE(counted.size(), 10);
}

// Runs the test object without needing a GUI application object.
QTEST_GUILESS_MAIN(TrafficRowsModelTest)
#include "tst_trafficrowsmodel.moc"
