/*
 * Checks the traffic pane and the row views that replace it from the View menu. It covers wrapping
 * and following the end, and that what reaches the screen matches a fresh drawing. It also covers
 * selecting and copying by keyboard, mouse and accessibility, clearing, and the hex, time-stamp
 * and frame views with the frame filters. Each test starts a new program, shows the window and
 * starts the monitor, then feeds received bytes through the fixture. Results are read back with
 * helpers such as shownText, paneRuns, shownRows and monitorEnd.
 */
#include "Frames.h"
#include "MonitorWindowFixture.h"

#include <QMenu>

namespace {

// Flips the lowest bit of the last byte, so the frame's check byte no longer matches. The frame is
// taken by value, so the caller's copy is unchanged; it must not be empty.
QByteArray withBadCheckByte(QByteArray frame) {
    frame.back() = char(frame.back() ^ 1);
    return frame;
}

}  // namespace

// How the pane draws, scrolls, selects, copies and clears the traffic, in every view.
class TrafficDrawingTest : public MonitorWindowTestBase {
    Q_OBJECT
private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

    void longTrafficIsOneTextWrappedAtThePanesWidth();
    void theViewFollowsTheEndUnlessScrolledBack();
    void theScreenShowsWhatAFreshDrawingShows_data();
    void theScreenShowsWhatAFreshDrawingShows();
    void copyGivesTheSelectedBytesText_data();
    void copyGivesTheSelectedBytesText();
    void clearEmptiesTextSelectionAndView();
    void viewsRedrawTheSameHeldBytes();
    void rowsAreSelectedAndCopiedWhole();
    void aHexRowShowsEachByteInTheColourOfItsDirection();
    void framesAreFilteredFromTheViewMenu();
};

void TrafficDrawingTest::longTrafficIsOneTextWrappedAtThePanesWidth() {
    showWindow();
    click("startMonitorButton");
    // 200 received bytes and then a 50-character echo move the monitor's end from 200 to 250.
    receive(QByteArray(200, 'r'));
    QCOMPARE(shownText(pane()), QString(200, u'r'));
    QCOMPARE(monitorEnd(), 200);

    // The echo goes on in the same text.
    fixture_->find<QLineEdit>("textToSendEdit")->setText(QString(50, u's'));
    click("sendTextButton");
    QCOMPARE(paneRuns(pane()), (QStringList{QStringLiteral("black:") + QString(200, u'r'),
                                            QStringLiteral("red:") + QString(50, u's')}));
    QCOMPARE(monitorEnd(), 250);

    // Shown in as many lines as the width takes, every line filled but the last, and again
    // when the width changes.
    for (const int width : {pane()->width(), pane()->width() / 2 + 17, pane()->width()}) {
        pane()->resize(width, pane()->height());
        // Lines must fit the viewport, not the whole widget, whose frame and scroll bar take room.
        const int available = pane()->viewport()->width();
        QVERIFY(pane()->lineCount() > 1);
        QString lines;
        for (qint64 line = 0; line < pane()->lineCount(); ++line) {
            const qint64 start = pane()->lineStart(line);
            const qint64 end = pane()->lineEnd(line);
            QVERIFY(end > start);
            const QRect last = pane()->characterRect(end - 1);
            // The last character of each line ends inside the viewport.
            QVERIFY2(last.right() < available, qPrintable(QString::number(line)));
            if (line + 1 < pane()->lineCount()) {
                // Every line but the last is full: within 8 pixels, one more character of the same
                // width would not fit. The next line starts at the left edge of the first
                // character.
                QVERIFY(last.right() + last.width() >= available - 8);
                QCOMPARE(pane()->characterRect(end).left(), pane()->characterRect(0).left());
            }
            lines += pane()->text(start, end);
        }
        // Joining the lines gives back the whole text, so no character is lost or doubled at a
        // break.
        QCOMPARE(lines, shownText(pane()));
    }
}

void TrafficDrawingTest::theViewFollowsTheEndUnlessScrolledBack() {
    showWindow();
    click("startMonitorButton");
    QScrollBar* bar = pane()->verticalScrollBar();
    receive(QByteArray(2000, 'a'));
    // 2000 bytes overflow the pane, and new traffic keeps the bar at its maximum.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    receive(QByteArray(500, 'b'));
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled back, the view stays where the user left it while the traffic goes on.
    QTest::keyClick(pane(), Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home also moves the cursor to 0. New bytes leave both the bar and the cursor there
    // while the maximum grows.
    QCOMPARE(bar->value(), 0);
    const int oldMaximum = bar->maximum();
    receive(QByteArray(500, 'c'));
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > oldMaximum);
    QCOMPARE(pane()->cursorPosition(), qint64(0));

    // Back at the end, it follows again.
    QTest::keyClick(pane(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    receive(QByteArray(500, 'd'));
    QCOMPARE(bar->value(), bar->maximum());
    // 3500 = 2000 + 3 x 500.
    QCOMPARE(shownText(pane()).size(), 3500);
}

void TrafficDrawingTest::theScreenShowsWhatAFreshDrawingShows_data() {
    // "tick N": a tick bringing N bytes of every value; "back": two pages back; "select": 30
    // characters more selected with the keyboard; "clear": "Очистить".
    QTest::addColumn<QStringList>("steps");

    // Forty ticks of 96 bytes each, while the view stays at the end.
    QTest::newRow("following the end") << QStringList(40, QStringLiteral("tick 96"));
    QTest::newRow("ticks of every size") << QStringList{
        "tick 1", "tick 7", "tick 96", "tick 300", "tick 12800", "tick 2", "tick 96"};
    QTest::newRow("scrolled back")
        << QStringList{"tick 3000", "back", "tick 96", "tick 96", "tick 700", "tick 96"};
    QTest::newRow("selecting while the traffic goes on")
        << QStringList{"tick 500", "select", "tick 96", "select", "tick 96"};
    QTest::newRow("cleared") << QStringList{"tick 3000", "clear", "tick 50"};
}

void TrafficDrawingTest::theScreenShowsWhatAFreshDrawingShows() {
    QFETCH(QStringList, steps);

    // The pane draws only what changed and moves the rest; what reaches the screen must be the
    // whole pane as it would be drawn anew.
    showWindow();
    click("startMonitorButton");
    int sent = 0;
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("tick "))) {
            // mid(5) takes the byte count that follows "tick ".
            QByteArray bytes(step.mid(5).toInt(), Qt::Uninitialized);
            for (char& byte : bytes) {
                // Since 37 and 256 share no factor, any 256 consecutive bytes hold each value
                // once. The counter carries on across ticks.
                byte = char(sent++ * 37 % 256);
            }
            receive(bytes);
        } else if (step == QLatin1String("back")) {
            QTest::keyClick(pane(), Qt::Key_PageUp);
            QTest::keyClick(pane(), Qt::Key_PageUp);
        } else if (step == QLatin1String("select")) {
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(pane(), Qt::Key_Left, Qt::ShiftModifier);
            }
        } else {
            click("clearMonitorButton");
        }
        // Events run after each step, so each partial repaint is made before the next change.
        QApplication::processEvents();
    }

    QWidget& window = fixture_->window();
    // The pane's area is cut from a grab of the window on its screen and compared with the pane
    // drawing itself anew. Both images go to RGB32 so that only the pixels are compared, not the
    // formats.
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QRect paneOnScreen(pane()->mapTo(&window, QPoint()), pane()->size());
    QCOMPARE(screen.copy(paneOnScreen).convertToFormat(QImage::Format_RGB32),
             pane()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void TrafficDrawingTest::copyGivesTheSelectedBytesText_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // The pane holds "abc", then the echo "яяяя" and a 0x00 check byte, then "de\r\n".
    QTest::newRow("everything") << "ctrl+A" << 0 << 12;
    // Seven Shift+Left presses from the cursor at the end, offset 12, reach 5.
    QTest::newRow("shift+left across the runs") << "shift+left x7" << 5 << 12;
    QTest::newRow("shift+right after a click") << "click at 2, shift+right x4" << 2 << 6;
    QTest::newRow("dragged with the mouse") << "drag from 1 to 8" << 1 << 8;
    QTest::newRow("by a screen reader") << "accessible 3 to 9" << 3 << 9;
    // With nothing selected, copying leaves the clipboard as it was.
    QTest::newRow("nothing selected") << "" << 0 << 0;
}

void TrafficDrawingTest::copyGivesTheSelectedBytesText() {
    QFETCH(QString, how);
    QFETCH(int, from);
    QFETCH(int, to);

    showWindow();
    chooseAddCheckBytes(1);
    fixture_->find<QLineEdit>("textToSendEdit")->setText(QStringLiteral("яяяя"));
    click("startMonitorButton");
    receive("abc");
    click("sendTextButton");
    receive("de\r\n");
    // CR and LF show as ♪ and ◙.
    const QString all = QStringLiteral("abcяяяя") + Zwsp + QStringLiteral("de♪◙");
    QCOMPARE(shownText(pane()), all);

    QWidget* viewport = pane()->viewport();
    // A point nearer the gap before `offset` than any other.
    auto gapBefore = [this](int offset) {
        const QRect rect = pane()->characterRect(offset);
        // A quarter of the character's width in from its left edge, and at least one pixel, so the
        // point falls before the character and not after it.
        return QPoint(rect.left() + std::max(1, rect.width() / 4), rect.center().y());
    };
    if (how == QLatin1String("ctrl+A")) {
        QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
    } else if (how == QLatin1String("shift+left x7")) {
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(pane(), Qt::Key_Left, Qt::ShiftModifier);
        }
    } else if (how.startsWith(QLatin1String("click at 2"))) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, gapBefore(2));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(pane(), Qt::Key_Right, Qt::ShiftModifier);
        }
    } else if (how.startsWith(QLatin1String("drag"))) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, gapBefore(1));
        QTest::mouseMove(viewport, gapBefore(4));
        QTest::mouseMove(viewport, gapBefore(8));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, gapBefore(8));
    } else if (how.startsWith(QLatin1String("accessible"))) {
        accessibleText(pane())->setSelection(0, 3, 9);
    }
    // The clipboard is preset so that an empty selection can be seen to leave it unchanged.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(pane(), Qt::Key_C, Qt::ControlModifier);

    const QString copied = all.mid(from, to - from);
    QCOMPARE(QApplication::clipboard()->text(), to > from ? copied : QStringLiteral("before"));
    QCOMPARE(pane()->selectedText(), copied);
    QAccessibleTextInterface* text = accessibleText(pane());
    // The accessible interface reports the same selection, as one range from `from` to `to`.
    QCOMPARE(text->selectionCount(), to > from ? 1 : 0);
    if (to > from) {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(from, to));
    }
    // The traffic goes on behind the selection.
    receive("f");
    QCOMPARE(pane()->selectedText(), copied);
}

void TrafficDrawingTest::clearEmptiesTextSelectionAndView() {
    showWindow();
    click("startMonitorButton");
    receive(QByteArray(3000, 'a'));
    // Shift+Up from the end selects a line's worth of text.
    QTest::keyClick(pane(), Qt::Key_Up, Qt::ShiftModifier);
    QVERIFY(pane()->hasSelection());
    QVERIFY(pane()->verticalScrollBar()->maximum() > 0);

    click("clearMonitorButton");
    QAccessibleTextInterface* text = accessibleText(pane());
    // After clearing, the accessible text, selection, cursor, line count, scroll range and monitor
    // end are all back to empty.
    QCOMPARE(text->characterCount(), 0);
    QCOMPARE(text->text(0, 1), QString());
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), 0);
    QCOMPARE(pane()->lineCount(), qint64(1));
    QCOMPARE(pane()->verticalScrollBar()->maximum(), 0);
    QCOMPARE(monitorEnd(), 0);

    receive("xyz");
    QCOMPARE(paneRuns(pane()), QStringList{"black:xyz"});
    // Bytes that come after a clear start a fresh black run and take the cursor to their end,
    // offset 3.
    QCOMPARE(text->cursorPosition(), 3);
}

void TrafficDrawingTest::viewsRedrawTheSameHeldBytes() {
    showWindow();
    chooseAddCheckBytes(1);
    click("startMonitorButton");
    // With the option on, the echo of +? gets the check byte 0x2B ^ 0x3F = 0x14, drawn as ▪.
    receive(hex("FFFFFFFF4848"));
    fixture_->find<QLineEdit>("textToSendEdit")->setText(QStringLiteral("+?"));
    click("sendTextButton");
    QCOMPARE(paneRuns(pane()),
             (QStringList{QStringLiteral("black:яяяяHH"), QStringLiteral("red:+?\u25AA")}));

    chooseView("actionViewHex");
    QVERIFY(!pane()->isVisible());
    QVERIFY(rowsPane()->isVisible());
    // The hex view takes the focus from the hidden pane.
    QCOMPARE(fixture_->window().focusWidget(), rowsPane());
    // All the held bytes of both directions, check byte included, go on one hex row.
    QCOMPARE(shownRows(), QStringList{"FF FF FF FF 48 48 2B 3F 14"});
    // Traffic goes on in the other view, and the text view has it all when it comes back.
    receive("H:01?");
    QCOMPARE(shownRows(), QStringList{"FF FF FF FF 48 48 2B 3F 14 48 3A 30 31 3F"});
    chooseView("actionViewTimeStamps");
    // There are three rows, one per run: the received bytes, the echo and H:01?. The echo's row
    // ends with two spaces and its text.
    QCOMPARE(shownRows().size(), 3);
    QVERIFY(shownRows()[1].endsWith(QStringLiteral("  +?\u25AA")));
    chooseView("actionViewFrames");
    QVERIFY(rowsPane()->model()->rowCount() > 0);
    chooseView("actionViewText");
    QVERIFY(pane()->isVisible());
    QVERIFY(!rowsPane()->isVisible());
    QCOMPARE(paneRuns(pane()), (QStringList{QStringLiteral("black:яяяяHH"),
                                            QStringLiteral("red:+?\u25AA"), "black:H:01?"}));
    // 14 = 6 + 3 + 5 bytes.
    QCOMPARE(monitorEnd(), 14);

    // One choice at a time, and "Очистить" empties every view.
    chooseView("actionViewHex");
    // The view choices are exclusive, so picking hex unticks text.
    QVERIFY(!fixture_->find<QAction>("actionViewText")->isChecked());
    click("clearMonitorButton");
    QCOMPARE(shownRows(), QStringList{});
    receive("z");
    // A byte that comes after the clear starts the first row again.
    QCOMPARE(shownRows(), QStringList{"7A"});
}

void TrafficDrawingTest::rowsAreSelectedAndCopiedWhole() {
    showWindow();
    click("startMonitorButton");
    chooseView("actionViewHex");
    // Forty rows' worth of bytes fill exactly 40 rows.
    const int perRow = int(HexRows::DefaultBytesPerRow);
    receive(QByteArray(perRow * 40, 'a'));
    QCOMPARE(rowsPane()->model()->rowCount(), 40);
    // The view follows the end.
    QVERIFY(rowInView(39));

    QTest::keyClick(rowsPane(), Qt::Key_Home);
    // Home selects row 0 and Shift+Down adds row 1, while the top of the view stays on row 0.
    QTest::keyClick(rowsPane(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(rowsPane()->rowAt(0), 0);
    QApplication::clipboard()->clear();
    QTest::keyClick(rowsPane(), Qt::Key_C, Qt::ControlModifier);
    const QString row = QStringList(perRow, QStringLiteral("61")).join(u' ');
    // Each copied row is its hex text followed by a newline.
    QCOMPARE(QApplication::clipboard()->text(), row + u'\n' + row + u'\n');
    // Scrolled back, the view stays where the user is while traffic comes.
    receive(QByteArray(perRow, 'b'));
    QCOMPARE(rowsPane()->rowAt(0), 0);

    QTest::keyClick(rowsPane(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(), std::pair(0, 40));
    // A plain click inside the first row makes the two values from selectedRows equal.
    QTest::mouseClick(rowsPane()->viewport(), Qt::LeftButton, {}, QPoint(20, 6));
    QCOMPARE(selectedRows().first, selectedRows().second);
}

void TrafficDrawingTest::aHexRowShowsEachByteInTheColourOfItsDirection() {
    showWindow();
    click("startMonitorButton");
    chooseView("actionViewHex");
    receive("abc");
    fixture_->find<QLineEdit>("textToSendEdit")->setText(QStringLiteral("+?"));
    click("sendTextButton");
    QCOMPARE(shownRows(), QStringList{"61 62 63 2B 3F"});
    // The selection is cleared and repainted so that the grab shows the digits' own colours, not
    // the highlight.
    rowsPane()->clearSelection();
    QApplication::processEvents();

    // The received bytes' digits come first in black, the sent ones after them in red.
    const QRect bytes = rowsPane()->visualRect(rowsPane()->model()->index(0, 1));
    const QImage drawn = rowsPane()->viewport()->grab(bytes).toImage();
    int lastBlack = -1;
    int firstRed = drawn.width();
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Dark pixels count as black and strongly red ones as red; edge pixels in between are
            // ignored.
            if (pixel.red() < 80 && pixel.green() < 80 && pixel.blue() < 80) {
                lastBlack = std::max(lastBlack, x);
            } else if (pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80) {
                firstRed = std::min(firstRed, x);
            }
        }
    }
    QVERIFY(lastBlack >= 0);
    QVERIFY(firstRed < drawn.width());
    // Every black pixel lies to the left of every red one.
    QVERIFY2(lastBlack < firstRed,
             qPrintable(QStringLiteral("%1 %2").arg(lastBlack).arg(firstRed)));
}

void TrafficDrawingTest::framesAreFilteredFromTheViewMenu() {
    showWindow();
    click("startMonitorButton");
    receive(frames::dataReply('H', "21") + "#" + hex("FFFFFFFF4747313F"));
    receive("$?" + withBadCheckByte(frames::dataReply('G', "21")));
    receive("H:0A" + hex("FFFFFFFF4848323F"));
    // The rows follow the order of the bytes in the three receives. The fifth row names check byte
    // 40 where 41 was due, which is the flip made by withBadCheckByte: 0x41 ^ 1 = 0x40.
    const QStringList all{"48 'H'  ответ с данными  21  КС 4E верна",
                          "отказ  #",
                          "47 'G'  пакет датчика  31",
                          "принято  $?",
                          "47 'G'  ответ с данными  21  КС 40 неверна, ожидалась 41",
                          "48 'H'  неполный ответ  «0A»",
                          "48 'H'  пакет датчика  32"};
    const auto shownFrames = [this] {
        QStringList frames;
        for (const QString& row : shownRows()) {
            // Each row's time and arrow prefix is cut by the length of one sample prefix, which
            // takes every row's prefix to be that long.
            frames << row.mid(QStringLiteral("10:00:00.000  ←  ").size());
        }
        return frames;
    };
    QAction* filterMenu = fixture_->find<QMenu>("frameFilterMenu")->menuAction();
    // The filter menu is enabled only while the frames view is shown.
    QVERIFY(!filterMenu->isEnabled());
    chooseView("actionViewFrames");
    QVERIFY(filterMenu->isEnabled());
    QCOMPARE(shownFrames(), all);

    fixture_->find<QAction>("actionFramesErrorsOnly")->trigger();
    // Errors only leaves rows 1, 4 and 5.
    QCOMPARE(shownFrames(), (QStringList{all[1], all[4], all[5]}));
    // The terminals offered are those heard so far.
    QMenu* terminals = fixture_->find<QMenu>("frameTerminalMenu");
    // The terminal menu fills its items when it is about to show, so the signal is emitted by
    // hand. The heard terminals come after one other entry and are sorted by code: 48 'H' was
    // heard first but is listed second.
    Q_EMIT terminals->aboutToShow();
    QStringList offered;
    for (QAction* item : terminals->actions()) {
        offered << item->text();
    }
    QCOMPARE(offered, (QStringList{"Все", "47 'G'", "48 'H'"}));
    // Item 2 is 48 'H', which together with errors only leaves row 5.
    terminals->actions()[2]->trigger();
    QCOMPARE(shownFrames(), (QStringList{all[5]}));
    // Traffic that comes in is filtered as it comes.
    receive("H:1?" + QByteArray(1, '\x00') + frames::dataReply('G', "0A"));
    QCOMPARE(shownFrames(),
             (QStringList{all[5], "48 'H'  ответ с данными  «1»  КС 00 неверна, ожидалась 7C"}));
    fixture_->find<QAction>("actionFramesSensorPacket")->trigger();
    // Unticking these two kinds empties the view.
    fixture_->find<QAction>("actionFramesAnswer")->trigger();
    QCOMPARE(shownFrames(), QStringList());

    fixture_->find<QAction>("actionFramesShowAll")->trigger();
    QVERIFY(!fixture_->find<QAction>("actionFramesErrorsOnly")->isChecked());
    QVERIFY(fixture_->find<QAction>("actionFramesAnswer")->isChecked());
    // Show all clears errors only, ticks the kinds again and drops the terminal choice. The seven
    // rows and the two new ones all show.
    QCOMPARE(shownFrames().size(), all.size() + 2);
    chooseView("actionViewHex");
    QVERIFY(!filterMenu->isEnabled());
}

QTEST_MAIN(TrafficDrawingTest)
#include "tst_trafficdrawing.moc"
