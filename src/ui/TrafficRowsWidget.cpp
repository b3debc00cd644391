/*
 * Draws the rows of a TrafficRows source in a scroll area, one line of text per row, inked stretch
 * by stretch, with whole rows selected from an anchor row to a caret row. The pane's width in
 * characters goes to the rows as their column count, and takeAppended or takeRebuilt is what
 * brings changed rows in. The vertical bar counts rows and the horizontal bar counts pixels up to
 * the widest row painted so far. Keys and the mouse move the caret, and copying puts the selected
 * rows' lines on the clipboard.
 */
#include "ui/TrafficRowsWidget.h"

#include "ui/TrafficTextWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <limits>

namespace kalvor {

namespace {

// As the text view's pane, so the rows start where its text does.
constexpr int Margin = 4;
// The ink of the rows' own notes, apart from the sent and received colours the text view also
// uses.
const QColor NoteColour(128, 128, 128);

// Keeps a row count or a row number within a scroll bar's int range. A negative value, such as
// fewer rows than fit the pane, gives 0, and a count beyond INT_MAX is capped there.
int clampedInt(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// Only Sent and Note have inks of their own. Received, and any other value, drops out of the
// switch to the received colour.
QColor inkColour(TrafficRows::Ink ink) {
    switch (ink) {
        case TrafficRows::Ink::Sent:
            return TrafficTextWidget::SentColour;
        case TrafficRows::Ink::Note:
            return NoteColour;
        case TrafficRows::Ink::Received:
            break;
    }
    return TrafficTextWidget::ReceivedColour;
}

}  // namespace

TrafficRowsWidget::TrafficRowsWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(8);
    // The viewport paints from the bars' values, so each move of either bar repaints it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void TrafficRowsWidget::setRows(TrafficRows* rows) {
    rows_ = rows;
    if (rows_ != nullptr) {
        // The rows learn the pane's width before they are built, so their lines fit it.
        rows_->setColumns(columns());
    }
    takeRebuilt();
}

void TrafficRowsWidget::takeAppended() {
    if (rows_ == nullptr) {
        return;
    }
    // Read before the update changes the row count, so a view that stood at the end stays there.
    const bool followEnd = showsEnd();
    const qint64 first = rows_->update();
    // rows_->update() gives the first row that changed. A value at or past the row count means
    // nothing came, so neither the bars nor the pane change.
    if (first >= rows_->rowCount()) {
        return;
    }
    updateScrollBars(followEnd);
    // A repaint is needed only when the first changed row is above the bottom of what is shown.
    if (first < firstVisibleRow() + visibleRows()) {
        viewport()->update();
    }
}

void TrafficRowsWidget::takeRebuilt() {
    if (rows_ != nullptr) {
        rows_->rebuild();
    }
    // The old rows are gone, so the selection goes too (-1 marks none), the widest row is measured
    // afresh, and the view starts at the end.
    anchor_ = caret_ = -1;
    widestRow_ = 0;
    horizontalScrollBar()->setValue(0);
    updateScrollBars(true);
    viewport()->update();
}

int TrafficRowsWidget::columns() const {
    const int character = std::max(1, fontMetrics().horizontalAdvance(u'0'));
    // The characters that fit between the margins, at least one. At a width of 808 with a digit 8
    // wide, (808 - 8) / 8 gives 100.
    return std::max(1, (viewport()->width() - 2 * Margin) / character);
}

int TrafficRowsWidget::rowHeight() const {
    return std::max(1, fontMetrics().height());
}

int TrafficRowsWidget::visibleRows() const {
    // Rounded down, so a row only partly in view is not counted.
    return std::max(1, (viewport()->height() - Margin) / rowHeight());
}

qint64 TrafficRowsWidget::rowAt(int y) const {
    // A y above the top margin counts as the first row shown, so dragging above the pane does not
    // go beyond it.
    return firstVisibleRow() + std::max(0, y - Margin) / rowHeight();
}

bool TrafficRowsWidget::showsEnd() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void TrafficRowsWidget::updateScrollBars(bool toEnd) {
    const qint64 count = rows_ != nullptr ? rows_->rowCount() : 0;
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    // With 100 rows and 20 shown the range is 0..80, so the last top row puts the last row at the
    // bottom.
    bar->setRange(0, clampedInt(count - visibleRows()));
    bar->setPageStep(visibleRows());
    bar->setValue(toEnd ? bar->maximum() : value);
    // widestRow_ comes from painting, so the sideways range covers only the rows drawn so far.
    horizontalScrollBar()->setRange(0, std::max(0, widestRow_ + 2 * Margin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TrafficRowsWidget::ensureVisible(qint64 row) {
    QScrollBar* bar = verticalScrollBar();
    // Scrolls as little as it can. With the top at 10, 20 rows shown and row 35 asked for, the top
    // becomes 16, leaving row 35 at the bottom.
    if (row < bar->value()) {
        bar->setValue(clampedInt(row));
    } else if (row >= qint64(bar->value()) + visibleRows()) {
        bar->setValue(clampedInt(row - visibleRows() + 1));
    }
}

void TrafficRowsWidget::selectRows(qint64 anchor, qint64 caret) {
    if (rows_ == nullptr || rows_->rowCount() == 0) {
        return;
    }
    const qint64 last = rows_->rowCount() - 1;
    // Both ends are clamped to the rows there are, so a caller may pass a row beyond either end.
    anchor_ = std::clamp<qint64>(anchor, 0, last);
    caret_ = std::clamp<qint64>(caret, 0, last);
    ensureVisible(caret_);
    viewport()->update();
}

void TrafficRowsWidget::selectAll() {
    if (rows_ != nullptr) {
        selectRows(0, rows_->rowCount() - 1);
    }
}

QString TrafficRowsWidget::selectedText() const {
    QString text;
    if (rows_ == nullptr || !hasSelection()) {
        return text;
    }
    for (qint64 row = selectionFirst(); row <= selectionLast(); ++row) {
        text += rows_->row(row).text;
        text += u'\n';
    }
    return text;
}

void TrafficRowsWidget::copy() const {
    if (hasSelection()) {
        QApplication::clipboard()->setText(selectedText());
    }
}

void TrafficRowsWidget::moveCaret(qint64 row, bool keepAnchor) {
    if (rows_ == nullptr || rows_->rowCount() == 0) {
        return;
    }
    // Shift extends from the old anchor only while there is a selection. Otherwise the selection
    // starts afresh at `row`.
    const qint64 anchor = keepAnchor && hasSelection() ? anchor_ : row;
    selectRows(anchor, row);
}

bool TrafficRowsWidget::isCopyOrMoveKey(QKeyEvent* event) const {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        return true;
    }
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

bool TrafficRowsWidget::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's shortcuts must not take the keys the pane moves and copies with.
        auto* key = static_cast<QKeyEvent*>(event);
        if (isCopyOrMoveKey(key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TrafficRowsWidget::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (rows_ == nullptr || rows_->rowCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const qint64 last = rows_->rowCount() - 1;
    // With no selection, stepping starts just above the first row shown. For example, with row 10
    // at the top, Down selects row 10.
    const qint64 from = hasSelection() ? caret_ : firstVisibleRow() - 1;
    qint64 to = from;
    switch (event->key()) {
        case Qt::Key_Up:
            to = from - 1;
            break;
        case Qt::Key_Down:
            to = from + 1;
            break;
        case Qt::Key_PageUp:
            to = from - visibleRows();
            break;
        case Qt::Key_PageDown:
            to = from + visibleRows();
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = last;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // Every key above lands on a real row. Shift keeps the anchor and widens the selection.
    moveCaret(std::clamp<qint64>(to, 0, last), event->modifiers() & Qt::ShiftModifier);
}

void TrafficRowsWidget::mousePressEvent(QMouseEvent* event) {
    // A click below the last row leaves the selection as it was.
    if (event->button() == Qt::LeftButton && rows_ != nullptr &&
        rowAt(event->position().toPoint().y()) < rows_->rowCount()) {
        moveCaret(rowAt(event->position().toPoint().y()), event->modifiers() & Qt::ShiftModifier);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TrafficRowsWidget::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && rows_ != nullptr && hasSelection()) {
        // Dragging past the last row holds the caret on the last row.
        moveCaret(std::min(rows_->rowCount() - 1, rowAt(event->position().toPoint().y())), true);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TrafficRowsWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyItem =
        menu.addAction(QStringLiteral("Копировать"), this, &TrafficRowsWidget::copy);
    copyItem->setEnabled(hasSelection());
    menu.addAction(QStringLiteral("Выделить всё"), this, &TrafficRowsWidget::selectAll);
    menu.exec(event->globalPos());
}

void TrafficRowsWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (rows_ != nullptr) {
        // Noted before the columns change, because the rows refitted to the new width change the
        // bars' range.
        const bool followEnd = showsEnd();
        rows_->setColumns(columns());
        updateScrollBars(followEnd);
    }
}

void TrafficRowsWidget::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && rows_ != nullptr) {
        rows_->setColumns(columns());
        updateScrollBars(showsEnd());
    }
}

void TrafficRowsWidget::paintEvent(QPaintEvent*) {
    if (rows_ == nullptr) {
        return;
    }
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = rowHeight();
    const int left = Margin - horizontalScrollBar()->value();
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    // One row more than visibleRows(), which rounds down, so a partly shown row at the bottom is
    // drawn too.
    const qint64 end = std::min(rows_->rowCount(), firstVisibleRow() + visibleRows() + 1);
    int widest = widestRow_;
    for (qint64 index = firstVisibleRow(); index < end; ++index) {
        const int top = Margin + int(index - firstVisibleRow()) * height;
        const TrafficRows::Row row = rows_->row(index);
        const bool selected =
            hasSelection() && index >= selectionFirst() && index <= selectionLast();
        const int width = metrics.horizontalAdvance(row.text);
        widest = std::max(widest, width);
        if (selected) {
            // The highlight spans the whole pane's width, not just the row's text.
            painter.fillRect(QRect(0, top, viewport()->width(), height), highlight);
        }
        int x = left;
        qsizetype at = 0;
        for (const TrafficRows::Span& span : row.spans) {
            const QString part = row.text.mid(at, span.length);
            painter.setPen(selected ? highlightedText : inkColour(span.ink));
            // Each stretch starts where the one before ended, as measured in the font, at the
            // row's baseline.
            painter.drawText(x, top + metrics.ascent(), part);
            x += metrics.horizontalAdvance(part);
            at += span.length;
        }
    }
    // The widest row only ever grows here, and the sideways range grows with it. Only takeRebuilt
    // sets it back.
    if (widest != widestRow_) {
        widestRow_ = widest;
        horizontalScrollBar()->setRange(0,
                                        std::max(0, widestRow_ + 2 * Margin - viewport()->width()));
    }
}

}  // namespace kalvor
