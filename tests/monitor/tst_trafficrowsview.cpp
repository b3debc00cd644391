// The rows table over a log far longer than the window of rows the table is given: the bar
// beside it, the wheel and the keys reach every row, the view follows the end as the window
// slides, and selections survive the window's moves.
#include "monitor/TrafficRowsModel.h"
#include "ui/TrafficRowsView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QtTest>
#include <climits>

using namespace kalvor;

namespace {

constexpr int Capacity = 50;
constexpr qint64 BytesPerRow = HexRows::DefaultBytesPerRow;
constexpr qint64 Rows = 20'000;

// A hex table of Rows rows over a small window, shown at a size of a dozen rows.
struct Pane {
    // The log is filled before the model is switched to hex and given to the view. The view is
    // shown and exposed before any test runs, so viewport height, rowAt and visualRect have real
    // geometry to work from.
    Pane() : model(log, Capacity) {
        // One received run of Rows * BytesPerRow bytes of 'a' at time 0. Every copied cell
        // therefore reads "61", as the selection test expects.
        log.append(QByteArray(Rows * BytesPerRow, 'a'), TrafficLog::Direction::Received, 0);
        model.setView(TrafficView::Hex);
        view.setRowsModel(&model);
        // At 240 pixels high, only about a dozen of the Capacity window rows fit, so the view
        // always shows a part of the window.
        view.resize(500, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Detaches the model from the view before the members are torn down.
    ~Pane() { view.setRowsModel(nullptr); }

    QScrollBar* sideBar() const { return view.findChild<QScrollBar*>("rowsScrollBar"); }
    // The view's row the table shows at `y`, as its offset cell reads.
    qint64 rowShownAt(int y) const {
        // rowAt gives a row inside the model's window, not in the log. Column 0 holds the row's
        // byte offset in hex, so dividing by BytesPerRow gives the absolute row. For example, an
        // offset of 40 * BytesPerRow reads back as row 40, wherever the window starts.
        const QModelIndex index = model.index(view.rowAt(y), 0);
        return index.data().toString().toLongLong(nullptr, 16) / BytesPerRow;
    }
    qint64 topRow() const { return rowShownAt(0); }
    // The last pixel row of the viewport, so a partly shown last row still counts as the bottom
    // row.
    qint64 bottomRow() const { return rowShownAt(view.viewport()->height() - 1); }
    qint64 currentRow() const {
        const QModelIndex current = view.currentIndex();
        // -1 when there is no current index.
        return current.isValid()
                   ? model.index(current.row(), 0).data().toString().toLongLong(nullptr, 16) /
                         BytesPerRow
                   : -1;
    }
    bool currentInView() const {
        const QRect rect = view.visualRect(view.currentIndex());
        // True only when the whole current row lies inside the viewport vertically, not merely
        // some part of it.
        return rect.isValid() && rect.top() >= 0 && rect.bottom() < view.viewport()->height();
    }
    void press(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = {}) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(&view, key, modifiers);
        }
    }
    void wheel(int notches) {
        const QPoint at = view.viewport()->rect().center();
        for (int i = 0; i < std::abs(notches); ++i) {
            // A negative y angle delta scrolls down, so positive notches move toward the end. Each
            // notch of 120 is sent as its own event straight to the viewport.
            QWheelEvent event(at, view.viewport()->mapToGlobal(at), {},
                              QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &event);
        }
    }
    void appendRows(qint64 rows) {
        log.append(QByteArray(rows * BytesPerRow, 'b'), TrafficLog::Direction::Received, 0);
        // The model takes the appended bytes at once, so the checks right after each append see
        // the new rows.
        model.takeAppended();
    }
    // shownRowCount counts every row of the log, unlike rowCount, which is capped by the window.
    qint64 lastRow() const { return model.shownRowCount() - 1; }

    TrafficLog log;
    TrafficRowsModel model;
    TrafficRowsView view;
};

enum class Reach { SideBarTop, SideBarBottom, CtrlHome, CtrlEnd, DownFromTop, UpFromEnd };

}  // namespace

Q_DECLARE_METATYPE(Reach)

class TrafficRowsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSideBarTakesTheTablesPlace();
    void everyRowIsReached_data();
    void everyRowIsReached();
    void pagesAndTheWheelGoOnPastTheWindow();
    void theEndIsFollowedAcrossSlidesUnlessScrolledBack();
    void aSelectionOutlivesTheWindowsMoves();
    void rowsBeyondTheBarsRangeAreSpreadOverIt_data();
    void rowsBeyondTheBarsRangeAreSpreadOverIt();
};

void TrafficRowsViewTest::theSideBarTakesTheTablesPlace() {
    Pane pane;
    QScrollBar* bar = pane.sideBar();
    // The view's own bar is shown while the table's built-in vertical bar stays hidden.
    QVERIFY(bar->isVisible());
    QVERIFY(!pane.view.verticalScrollBar()->isVisible());
    const QRect place(bar->mapTo(&pane.view, QPoint(0, 0)), bar->size());
    const QRect contents = pane.view.contentsRect();
    QCOMPARE(place.right(), contents.right());
    QCOMPARE(place.top(), contents.top());
    // The bar has the width the standard vertical scroll bar asks for.
    QCOMPARE(place.width(), pane.view.verticalScrollBar()->sizeHint().width());
    QVERIFY(place.bottom() >= pane.view.viewport()->mapTo(&pane.view, QPoint(0, 0)).y() +
                                  pane.view.viewport()->height() - 1);
    // It spans every row, not the table's few.
    QCOMPARE(pane.model.rowCount(), Capacity);
    // With Rows far below INT_MAX, one bar step is one row. The bar's value is the top row, and
    // maximum plus pageStep equals Rows.
    QCOMPARE(bar->maximum(), int(Rows - bar->pageStep()));
    // The view opens at the end of the log.
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(pane.bottomRow(), Rows - 1);
}

void TrafficRowsViewTest::everyRowIsReached_data() {
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<bool>("fromTheTop");  // the start: else at the end, as the view opens
    QTest::addColumn<qint64>("current");   // the row the cursor must be on; -1: any
    QTest::addColumn<qint64>("shown");     // a row that must be in view; -1: the last

    QTest::newRow("side bar to the top") << Reach::SideBarTop << false << qint64(-1) << qint64(0);
    QTest::newRow("side bar to the bottom")
        << Reach::SideBarBottom << true << qint64(-1) << qint64(-1);
    QTest::newRow("Ctrl+Home") << Reach::CtrlHome << false << qint64(0) << qint64(0);
    QTest::newRow("Ctrl+End") << Reach::CtrlEnd << true << qint64(-1) << qint64(-1);
    QTest::newRow("Down across the window's edges")
        << Reach::DownFromTop << true << qint64(3 * Capacity) << qint64(3 * Capacity);
    QTest::newRow("Up across the window's edges")
        << Reach::UpFromEnd << false << Rows - 1 - 3 * Capacity << Rows - 1 - 3 * Capacity;
}

void TrafficRowsViewTest::everyRowIsReached() {
    QFETCH(Reach, reach);
    QFETCH(bool, fromTheTop);
    QFETCH(qint64, current);
    QFETCH(qint64, shown);
    Pane pane;
    if (fromTheTop) {
        // The start at the top is checked before the move, so a failure points at the setup rather
        // than the move.
        pane.sideBar()->setValue(0);
        QCOMPARE(pane.topRow(), qint64(0));
    }
    switch (reach) {
        case Reach::SideBarTop:
            // triggerAction moves the bar as a user would. It moves the view, not the cursor, so
            // those rows expect no current row.
            pane.sideBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Reach::SideBarBottom:
            pane.sideBar()->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        case Reach::CtrlHome:
            pane.press(Qt::Key_Home, 1, Qt::ControlModifier);
            break;
        case Reach::CtrlEnd:
            pane.press(Qt::Key_End, 1, Qt::ControlModifier);
            break;
        case Reach::DownFromTop:
            pane.press(Qt::Key_Home, 1, Qt::ControlModifier);
            pane.press(Qt::Key_Down, 3 * Capacity);
            break;
        case Reach::UpFromEnd:
            pane.press(Qt::Key_End, 1, Qt::ControlModifier);
            pane.press(Qt::Key_Up, 3 * Capacity);
            break;
    }
    if (shown < 0) {
        shown = pane.lastRow();
        // Only Ctrl+End must put the cursor on the last row. Rows that move the side bar leave
        // current at -1.
        current = current < 0 && reach == Reach::CtrlEnd ? shown : current;
        QCOMPARE(pane.bottomRow(), shown);
    }
    QVERIFY(pane.topRow() <= shown && shown <= pane.bottomRow());
    if (current >= 0) {
        QCOMPARE(pane.currentRow(), current);
        QVERIFY(pane.currentInView());
    }
    // However far the view moved, the model never holds more than Capacity rows.
    QVERIFY(pane.model.rowCount() <= Capacity);
    // The side bar says where the view is; at the end the top row may be cut.
    QVERIFY(pane.sideBar()->value() - pane.topRow() <= 1);
    // The bar sits at its maximum exactly when the last row is at the bottom, in both directions
    // of the implication.
    QCOMPARE(pane.sideBar()->value() == pane.sideBar()->maximum(),
             pane.bottomRow() == pane.lastRow());
}

void TrafficRowsViewTest::pagesAndTheWheelGoOnPastTheWindow() {
    Pane pane;
    pane.press(Qt::Key_Home, 1, Qt::ControlModifier);
    qint64 last = pane.currentRow();
    for (int page = 0; page < 20; ++page) {
        pane.press(Qt::Key_PageDown);
        // Each page must advance the cursor, crossing the window's edge without stalling there.
        QVERIFY(pane.currentRow() > last);
        QVERIFY(pane.currentInView());
        last = pane.currentRow();
    }
    // Twenty pages must carry the cursor past two whole windows.
    QVERIFY(last > 2 * Capacity);
    pane.press(Qt::Key_PageUp, 20);
    QCOMPARE(pane.currentRow(), qint64(0));
    QCOMPARE(pane.topRow(), qint64(0));

    // Three rows a notch, as the side bar scrolls.
    const int perNotch = 3 * pane.sideBar()->singleStep();
    pane.wheel(40);
    QCOMPARE(pane.topRow(), qint64(40 * perNotch));
    pane.wheel(-15);
    QCOMPARE(pane.topRow(), qint64(25 * perNotch));
    // Away from the end, the bar's value equals the top row exactly.
    QCOMPARE(qint64(pane.sideBar()->value()), pane.topRow());
    // The cursor was left far behind: the keys take it up where the view is.
    pane.press(Qt::Key_Down);
    QCOMPARE(pane.currentRow(), pane.topRow());
}

void TrafficRowsViewTest::theEndIsFollowedAcrossSlidesUnlessScrolledBack() {
    Pane pane;
    // Each rowsRemoved signal is one slide of the window.
    QSignalSpy removed(&pane.model, &QAbstractItemModel::rowsRemoved);
    constexpr int Ticks = 3 * Capacity;
    for (int tick = 0; tick < Ticks; ++tick) {
        pane.appendRows(1);
        QCOMPARE(pane.bottomRow(), pane.lastRow());
        QVERIFY(pane.model.rowCount() <= Capacity);
    }
    // The window slid in batches, not at every tick.
    QVERIFY(removed.size() > 1);
    // With Capacity/4 = 12, 150 ticks allow at most 12 slides. Each slide must therefore drop
    // about a quarter window or more.
    QVERIFY(removed.size() <= Ticks / (Capacity / 4));

    // Scrolled back, the same rows stay in view while the window cannot follow.
    const qint64 back = pane.lastRow() - 2 * Capacity;
    pane.sideBar()->setValue(int(back));
    QCOMPARE(pane.topRow(), back);
    for (int tick = 0; tick < Ticks; ++tick) {
        pane.appendRows(1);
    }
    // 150 more rows arrive, yet the top row is unchanged while the user is scrolled back.
    QCOMPARE(pane.topRow(), back);
    // The bar's range still grows with the log while the view stays put.
    QCOMPARE(pane.sideBar()->maximum(),
             int(pane.model.shownRowCount() - pane.sideBar()->pageStep()));
    // Back at the end, it follows again.
    pane.sideBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // A whole window's worth of rows in one append must still keep the last row at the bottom.
    pane.appendRows(Capacity);
    QCOMPARE(pane.bottomRow(), pane.lastRow());
}

void TrafficRowsViewTest::aSelectionOutlivesTheWindowsMoves() {
    Pane pane;
    pane.press(Qt::Key_Home, 1, Qt::ControlModifier);
    // The cursor lands on row 40. Shift+Down ten times selects rows 40 to 50, 11 rows, crossing
    // the window edge at row 50.
    pane.press(Qt::Key_Down, Capacity - 10);
    pane.press(Qt::Key_Down, 10, Qt::ShiftModifier);
    // A window start above 0 proves the window moved during the selection.
    QVERIFY(pane.model.windowStart() > 0);
    // Cleared so that stale clipboard text cannot pass the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(&pane.view, Qt::Key_C, Qt::ControlModifier);
    // Each copied row is BytesPerRow tokens of "61" joined by spaces, ending in a newline.
    const QString row = QStringList(BytesPerRow, QStringLiteral("61")).join(u' ') + u'\n';
    QCOMPARE(QApplication::clipboard()->text(), row.repeated(11));
    QCOMPARE(pane.currentRow(), qint64(Capacity));
}

void TrafficRowsViewTest::rowsBeyondTheBarsRangeAreSpreadOverIt_data() {
    QTest::addColumn<qint64>("lastRow");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<int>("position");

    QTest::newRow("within the range") << qint64(1000) << qint64(999) << 999;
    // Up to INT_MAX, rows map one to one onto bar positions.
    QTest::newRow("at the range's end") << qint64(INT_MAX) << qint64(INT_MAX) << INT_MAX;
    QTest::newRow("beyond: the first row") << 3 * qint64(INT_MAX) << qint64(0) << 0;
    QTest::newRow("beyond: the middle")
        << 2 * qint64(INT_MAX) << qint64(INT_MAX) << INT_MAX / 2 + 1;
    QTest::newRow("beyond: the last row") << 3 * qint64(INT_MAX) << 3 * qint64(INT_MAX) << INT_MAX;
}

void TrafficRowsViewTest::rowsBeyondTheBarsRangeAreSpreadOverIt() {
    QFETCH(qint64, lastRow);
    QFETCH(qint64, row);
    QFETCH(int, position);
    QCOMPARE(scrollPosition(row, lastRow), position);
    // Mapping back may miss by up to lastRow / INT_MAX rows. That is 3 rows for 3 * INT_MAX, and 0
    // within range, where the round trip must be exact.
    QVERIFY(std::abs(scrolledRow(position, lastRow) - row) <= lastRow / INT_MAX);
}

// QTEST_MAIN with a QApplication, since these tests show widgets.
QTEST_MAIN(TrafficRowsViewTest)
#include "tst_trafficrowsview.moc"
