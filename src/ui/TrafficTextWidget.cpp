/*
 * Shows the traffic log as read-only wrapped text, received bytes in black and sent bytes in red,
 * with a caret and a selection moved by mouse and keyboard. MonitorText holds the bytes and their
 * direction runs. wrap_ maps offsets to wrapped lines using per-byte advances in 1/64 pixel, which
 * takeFontMetrics measures once per font along with each byte's glyph, raw font and ink box.
 * takeAppended extends the wrap and repaints only around the new bytes, while font and width
 * changes rewrap everything. Painting places glyph runs at the summed advances. Caret moves and
 * text changes are reported to accessibility clients when accessibility is active.
 */
#include "ui/TrafficTextWidget.h"

#include "monitor/ClampedInt.h"
#include "monitor/TrafficCharacters.h"
#include "ui/TrafficTextAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <limits>

namespace kalvor {

namespace {

// QTextDocument's margin, so that the text sits where the pane always had it.
constexpr int Margin = 4;
// The interval of the timer that keeps extending a drag selection while the pointer is held above
// or below the viewport.
constexpr int AutoScrollMs = 50;
// An advance of 7 px is stored as 448. Because integer sums never drift, painting, hit testing and
// caret placement agree on every x in a line.
constexpr int Sub = 64;  // widths are counted in 1/64 of a pixel, so that they add up exactly

}  // namespace

// Drawn again only when it would look different. With megabytes held the slider moves a pixel
// every few thousand lines, yet every tick changes the range and the value, and drawing the
// bar each time cost as much as drawing the new text.
class TrafficTextWidget::ScrollBar : public QScrollBar {
public:
    ScrollBar() : QScrollBar(Qt::Vertical) {}

    // Looked at once both are set: on the way, the value lags behind the grown range.
    void setMaximumAndValue(int maximum, int value) {
        settingBoth_ = true;
        setRange(0, maximum);
        setValue(value);
        settingBoth_ = false;
        redrawIfChanged();
    }

protected:
    // Orientation changes, dragging and held arrow buttons go through QScrollBar's own handling so
    // the feedback stays immediate. Other range and value changes repaint only if the bar would
    // look different.
    void sliderChange(SliderChange change) override {
        if (change == SliderOrientationChange || isSliderDown() ||
            repeatAction() != SliderNoAction) {
            QScrollBar::sliderChange(change);
        } else if (!settingBoth_) {
            redrawIfChanged();
        }
    }

    // Records what is about to be drawn, so that later changes can be compared with it.
    void paintEvent(QPaintEvent* event) override {
        drawn_ = looks();
        QScrollBar::paintEvent(event);
    }

private:
    // What the bar's appearance is taken to depend on: where the slider sits, and whether the
    // value rests at either end.
    struct Looks {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Looks&) const = default;
    };

    // Asks the current style where it would put the slider for the bar's present state.
    Looks looks() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    void redrawIfChanged() {
        if (looks() != drawn_) {
            update();
        }
    }

    Looks drawn_;
    bool settingBoth_ = false;
};

const QColor TrafficTextWidget::ReceivedColour = QColor(0, 0, 0);
const QColor TrafficTextWidget::SentColour = QColor(255, 0, 0);

// Every direction other than Sent is drawn in the received colour.
QColor TrafficTextWidget::colour(TrafficLog::Direction direction) {
    return direction == TrafficLog::Direction::Sent ? SentColour : ReceivedColour;
}

namespace {

// An empty log shared for the whole program, so that text_ can be built before any real log is
// observed.
const TrafficLog& noTraffic() {
    static const TrafficLog empty;
    return empty;
}

}  // namespace

TrafficTextWidget::TrafficTextWidget(QWidget* parent)
    : QAbstractScrollArea(parent), text_(noTraffic()) {
    // The static lambda runs only once, so the factory is installed once per process however many
    // panes are made.
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleTrafficText);
        return true;
    }();
    Q_UNUSED(accessible);

    // The own scroll bar replaces the default one. No horizontal bar is needed because lines wrap
    // to the viewport.
    setVerticalScrollBar(scrollBar_ = new ScrollBar);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    // The font metrics must come first, because wrapping needs the advances they set.
    takeFontMetrics();
    wrapAll();
    updateScrollBar();
}

TrafficTextWidget::~TrafficTextWidget() = default;

void TrafficTextWidget::observe(const TrafficLog& log) {
    // Clearing first sends accessibility the removal of the old text before the new log is read
    // in.
    clear();
    text_ = MonitorText(log);
    takeRebuilt();
}

void TrafficTextWidget::takeAppended() {
    // Everything about the old state is captured before text_.update() changes the size and wrap_
    // the lines. oldEndX is the pixel where the old last line ended.
    const bool followEnd = showsEnd();
    const qint64 oldSize = text_.size();
    const qint64 oldLastLine = lineCount() - 1;
    const int oldEndX = Margin + int(wrap_.lastLineWidth() / Sub);
    // When update() reports no change, nothing else is done.
    if (!text_.update()) {
        return;
    }
    // A caret sitting at the old end with no selection follows the text to its new end. Any other
    // caret or selection stays where it was.
    const bool caretAtEnd = caret_ == oldSize && anchor_ == oldSize;
    wrap_.extend(text_);
    if (caretAtEnd) {
        anchor_ = caret_ = text_.size();
        caretAtLineEnd_ = false;
    }
    // followEnd keeps the view at the bottom if it was there before the append.
    updateScrollBar(followEnd);
    // Only the end of the last line and the lines after it are new (the caret too stood at
    // the old end), with as much around them as the new glyphs reach; scrolling has moved
    // the rest.
    const qint64 top = lineTop(oldLastLine);
    const int height = viewport()->height();
    // Nothing is repainted when the old last line, raised by the glyphs' upward overflow, starts
    // below the viewport.
    if (top - overflow_.top() < height) {
        int up = 0;
        int down = 0;
        // up and down grow to how far the new glyphs' ink reaches above the line's top and below
        // its bottom; an ink top of -2 makes up at least 2. The bytes are read piece by piece
        // until the whole new range is covered.
        for (qint64 at = oldSize; at < text_.size();) {
            const QByteArrayView piece = text_.piece(at, text_.size());
            for (const char byte : piece) {
                const QRect& ink = ink_[std::uint8_t(byte)];
                up = std::max(up, -ink.top());
                down = std::max(down, ink.bottom() + 1 - lineHeight_);
            }
            at += piece.size();
        }
        const int width = viewport()->width();
        // The strip starts one pixel left of the old end, less the left overflow, so it takes in
        // ink that hangs left into the old text. It covers the old last line plus the vertical
        // overflow.
        QRegion changed(oldEndX - 1 - overflow_.left(), clampedInt(top - up), width,
                        up + lineHeight_ + down);
        // When the append added lines, everything below the old last line down to the viewport's
        // height is repainted as well.
        if (lineCount() - 1 > oldLastLine) {
            changed += QRect(0, clampedInt(top + lineHeight_ - up), width, height);
        }
        viewport()->update(changed);
    }
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, clampedInt(oldSize),
                                            text_.text(oldSize, text_.size()));
        QAccessible::updateAccessibility(&inserted);
    }
}

void TrafficTextWidget::clear() {
    // The removed text has to be read before it is cleared, and only the first int-max characters
    // are taken.
    const QString removed =
        QAccessible::isActive()
            ? text_.text(0, std::min<qint64>(text_.size(), std::numeric_limits<int>::max()))
            : QString();
    text_.clear();
    // The caret and anchor go back to 0, and the vertical-move column is forgotten.
    anchor_ = caret_ = 0;
    caretAtLineEnd_ = false;
    preferredX_ = -1;
    wrap_.clear();
    updateScrollBar();
    viewport()->update();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
}

void TrafficTextWidget::takeRebuilt() {
    // clear() empties the pane, and update() then reads the whole log again before it is wrapped.
    // The insert event carries at most int-max characters.
    clear();
    text_.update();
    wrapAll();
    updateScrollBar();
    viewport()->update();
    if (QAccessible::isActive() && !text_.isEmpty()) {
        QAccessibleTextInsertEvent inserted(
            this, 0,
            text_.text(0, std::min<qint64>(text_.size(), std::numeric_limits<int>::max())));
        QAccessible::updateAccessibility(&inserted);
    }
}

// Collapses any selection. moveCaret clamps the position to the text.
void TrafficTextWidget::setCursorPosition(qint64 position) {
    preferredX_ = -1;
    moveCaret({position, false}, false);
}

void TrafficTextWidget::setSelection(qint64 anchor, qint64 caret) {
    preferredX_ = -1;
    // The anchor is clamped here and the caret in moveCaret, so any pair of positions is accepted.
    anchor_ = std::clamp<qint64>(anchor, 0, text_.size());
    moveCaret({caret, false}, true);
}

void TrafficTextWidget::selectAll() {
    setSelection(0, text_.size());
}

void TrafficTextWidget::copy() const {
    if (hasSelection()) {
        QApplication::clipboard()->setText(selectedText());
    }
}

// Offsets outside the text give a null rectangle. The left edge is floored and the right edge
// rounded up to whole pixels, with a width of at least 1. For x = 130 and an advance of 448, right
// is 578, left is 4 + 2 = 6, and the width is 4 + 10 - 6 = 8.
QRect TrafficTextWidget::characterRect(qint64 offset) const {
    if (offset < 0 || offset >= text_.size()) {
        return {};
    }
    const qint64 line = lineOf(offset);
    const qint64 x = widthBefore(line, offset);
    const qint64 right = x + wrap_.advance(text_.byteAt(offset));
    const int left = Margin + int(x / Sub);
    return {left, clampedInt(lineTop(line)),
            std::max(1, Margin + int((right + Sub - 1) / Sub) - left), lineHeight_};
}

void TrafficTextWidget::ensureVisible(qint64 offset) {
    const qint64 line = lineOf(std::clamp<qint64>(offset, 0, text_.size()));
    QScrollBar* bar = verticalScrollBar();
    const qint64 top = Margin + line * lineHeight_;
    if (top < bar->value()) {
        bar->setValue(line == 0 ? 0 : clampedInt(top));
    } else if (top + lineHeight_ > qint64(bar->value()) + viewport()->height()) {
        bar->setValue(clampedInt(top + lineHeight_ + Margin - viewport()->height()));
    }
}

bool TrafficTextWidget::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a window
    // shortcut. Here takeMoveKey only tests the key and does not move.
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's shortcuts must not take the keys the pane moves and copies with.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            takeMoveKey(key, false)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TrafficTextWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qint64 scrolled = verticalScrollBar()->value();
    // Every line whose glyphs reach into the area, in order, as if all were drawn.
    const qint64 first = (scrolled + area.top() - overflow_.bottom() - Margin) / lineHeight_;
    for (qint64 line = std::max<qint64>(0, first); line < lineCount(); ++line) {
        const qint64 top = lineTop(line);
        // Stops at the first line whose ink would begin below the area.
        if (top - overflow_.top() > area.bottom()) {
            break;
        }
        const QRect reach(0, int(top) - overflow_.top(), viewport()->width(),
                          overflow_.top() + lineHeight_ + overflow_.bottom());
        const QRegion part = event->region() & reach;
        if (!part.isEmpty()) {
            drawLine(painter, line, int(top), part);
        }
    }
    // The caret is drawn 1 pixel wide and only with focus. caretLine places a caret at a wrap
    // point at the end of the earlier line.
    if (hasFocus()) {
        const qint64 line = caretLine();
        const qreal x = Margin + qreal(widthBefore(line, caret_)) / Sub;
        painter.fillRect(QRectF(x, qreal(lineTop(line)), 1, lineHeight_),
                         palette().color(QPalette::Text));
    }
}

// Splits the line into stretches sharing a run and a selection state, because each stretch needs
// its own pen. A selected stretch gets its background before its glyphs. drawFrom and drawTo are
// the part's x range in 1/64 pixels, widened by the right and left overflow so that glyphs
// starting just outside it but reaching in are included.
void TrafficTextWidget::drawLine(QPainter& painter, qint64 line, int y, const QRegion& part) const {
    const qint64 end = lineEnd(line);
    const qint64 selectedFrom = selectionStart();
    const qint64 selectedTo = selectionEnd();
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    const QRect span = part.boundingRect();
    const qint64 drawFrom = qint64(span.left() - Margin - overflow_.right()) * Sub;
    const qint64 drawTo = qint64(span.right() - Margin + overflow_.left()) * Sub;
    // Drawn for a neighbour's sake or for a few new characters, the line needs only the
    // glyphs that reach into the part.
    auto reaches = [&](std::uint8_t byte, qint64 x) {
        const QRect ink = ink_[byte].translated(Margin + int(x / Sub), y);
        return std::any_of(part.begin(), part.end(),
                           [&](const QRect& rect) { return rect.intersects(ink); });
    };

    const QPointF baseline(Margin, y + ascent_);
    qint64 at = lineStart(line);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(end - at);
    positions.reserve(end - at);
    qint64 x = 0;
    // Characters past the right end of the part are not visited.
    while (at < end && x <= drawTo) {
        const bool selected = at >= selectedFrom && at < selectedTo;
        const MonitorText::Run run = text_.runAt(at);
        qint64 next = std::min(end, run.end);
        if (selected) {
            next = std::min(next, selectedTo);
        } else if (selectedFrom > at) {
            next = std::min(next, selectedFrom);
        }
        painter.setPen(selected ? highlightedText : colour(run.direction));
        // One glyph run for each stretch of characters from the same font.
        int font = -1;
        // Flushes the gathered glyphs as one run. It is called when the font changes and at the
        // end of each stretch.
        auto drawGlyphs = [&] {
            if (font >= 0 && !glyphs.isEmpty()) {
                QGlyphRun glyphRun;
                glyphRun.setRawFont(fonts_[std::size_t(font)]);
                glyphRun.setGlyphIndexes(glyphs);
                glyphRun.setPositions(positions);
                painter.drawGlyphRun(baseline, glyphRun);
            }
            glyphs.clear();
            positions.clear();
        };
        if (selected) {
            qint64 width = 0;
            for (qint64 i = at; i < next; ++i) {
                width += wrap_.advance(text_.byteAt(i));
            }
            painter.fillRect(QRectF(Margin + qreal(x) / Sub, y, qreal(width) / Sub, lineHeight_),
                             highlight);
        }
        for (; at < next; ++at) {
            const std::uint8_t byte = text_.byteAt(at);
            const int advance = wrap_.advance(byte);
            // Skipped are bytes that have no single glyph (fontOf_ is -1, as for byte 0) and
            // glyphs whose ink misses every rectangle of the part. Their advance still counts.
            if (x + advance >= drawFrom && x <= drawTo && fontOf_[byte] >= 0 && reaches(byte, x)) {
                if (fontOf_[byte] != font) {
                    drawGlyphs();
                    font = fontOf_[byte];
                }
                glyphs.append(glyphOf_[byte]);
                positions.append(QPointF(qreal(x) / Sub, 0));
            }
            x += advance;
        }
        drawGlyphs();
    }
}

// QAbstractScrollArea's default repaints the whole viewport. Scrolling the viewport repaints only
// the strip that comes into view.
void TrafficTextWidget::scrollContentsBy(int dx, int dy) {
    // What stays in view is moved, not drawn again: following the end repaints a line a tick.
    viewport()->scroll(dx, dy);
}

void TrafficTextWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A change that leaves the wrap width alone, such as a height-only resize, needs only the
    // scroll range and page step.
    if (wrapWidth() != wrap_.width()) {
        rewrap();
    } else {
        updateScrollBar();
    }
}

void TrafficTextWidget::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The metrics are measured again before rewrapping, because the advances change with the
        // font.
        takeFontMetrics();
        rewrap();
    }
}

void TrafficTextWidget::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (!takeMoveKey(event, true)) {
        // Keys the pane does not take go to the scroll area's own handling.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TrafficTextWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    selecting_ = true;
    lastMousePoint_ = event->position().toPoint();
    preferredX_ = -1;
    // Shift keeps the anchor, so the selection stretches from it to the click.
    moveCaret(hitTest(lastMousePoint_), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TrafficTextWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    lastMousePoint_ = event->position().toPoint();
    // hitTest clamps to the text's lines. A point above or below the view reaches a line outside
    // it, and moveCaret scrolls that line in.
    moveCaret(hitTest(lastMousePoint_), true);
    // Held above or below the text, the selection goes on growing as the text scrolls.
    if (lastMousePoint_.y() < 0 || lastMousePoint_.y() >= viewport()->height()) {
        if (!autoScroll_.isActive()) {
            autoScroll_.start(AutoScrollMs, this);
        }
    } else {
        autoScroll_.stop();
    }
}

void TrafficTextWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selecting_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    selecting_ = false;
    autoScroll_.stop();
    QClipboard* clipboard = QApplication::clipboard();
    // Where the platform has a primary selection, the selected text is put there when the drag
    // ends.
    if (hasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void TrafficTextWidget::contextMenuEvent(QContextMenuEvent* event) {
    // A new menu is made for each request and deletes itself when closed; popup() does not block.
    // The shortcuts are shown as hints, while the keys themselves are handled by keyPressEvent.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(tr("&Copy"), this, [this] { copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(tr("Select All"), this, [this] { selectAll(); });
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!text_.isEmpty());
    menu->popup(event->globalPos());
}

// The caret is drawn only with focus, so gaining or losing focus repaints.
void TrafficTextWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TrafficTextWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TrafficTextWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId()) {
        // Each tick applies the last mouse point again, which scrolls one step further through
        // ensureVisible.
        moveCaret(hitTest(lastMousePoint_), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// Each byte from 1 to 255 is laid out alone with the pane's font to get its advance, rounded to
// 1/64 pixel. Only a byte that comes out as exactly one glyph in one run gets a raw font, a glyph
// and an ink box. Others keep fontOf_ at -1 and are never drawn, though their advance still
// counts. Byte 0 has advance 0 and no glyph. overflow_ collects the farthest any ink reaches
// beyond its cell on each side.
void TrafficTextWidget::takeFontMetrics() {
    const QFont font = this->font();
    const QFontMetricsF metrics(font);
    lineHeight_ = std::max(1, qCeil(metrics.lineSpacing()));
    ascent_ = metrics.ascent();
    fonts_.clear();
    overflow_ = {};
    LineWrapIndex::Advances advances{};
    for (int byte = 0; byte < 256; ++byte) {
        fontOf_[byte] = -1;
        ink_[byte] = QRect();
        if (byte == 0) {
            continue;  // shows nothing
        }
        // Laid out once on its own, the character tells which font draws it and how.
        QTextLayout layout(QString(trafficCharacter(std::uint8_t(byte))), font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        advances[byte] = qRound(line.horizontalAdvance() * Sub);
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) {
            continue;
        }
        const QRawFont rawFont = runs.front().rawFont();
        // Raw fonts are shared, so fontOf_ holds indices into a short list of distinct fonts.
        auto known = std::find(fonts_.begin(), fonts_.end(), rawFont);
        if (known == fonts_.end()) {
            known = fonts_.insert(fonts_.end(), rawFont);
        }
        fontOf_[byte] = int(known - fonts_.begin());
        glyphOf_[byte] = runs.front().glyphIndexes().front();
        // From the line's top and the whole pixel the glyph starts in, with a pixel more
        // around for where between pixels it lands.
        const QRect ink = rawFont.boundingRect(glyphOf_[byte])
                              .translated(0, ascent_)
                              .toAlignedRect()
                              .adjusted(-1, -1, 2, 1);
        ink_[byte] = ink;
        // The left overflow is ink before the glyph's x, the top overflow ink above the line, the
        // right overflow ink past the whole-pixel advance, and the bottom overflow ink below the
        // line height.
        overflow_ = QMargins(
            std::max(overflow_.left(), -ink.left()), std::max(overflow_.top(), -ink.top()),
            std::max(overflow_.right(), ink.right() + 1 - qFloor(line.horizontalAdvance())),
            std::max(overflow_.bottom(), ink.bottom() + 1 - lineHeight_));
    }
    wrap_.setAdvances(advances);
}

int TrafficTextWidget::wrapWidth() const {
    // The viewport's width less both margins, at least 1 pixel, in 1/64 pixels; a 408-pixel
    // viewport gives 400 * 64 = 25600.
    return std::max(1, viewport()->width() - 2 * Margin) * Sub;
}

void TrafficTextWidget::wrapAll() {
    wrap_.wrap(text_, wrapWidth());
}

void TrafficTextWidget::rewrap() {
    // The offset starting the top line is kept across the rewrap. Unless the view follows the end,
    // the line that now holds that offset is scrolled to the top, so the same text stays in view.
    const bool followEnd = showsEnd();
    const qint64 firstShown = lineStart(
        std::min(lineCount() - 1,
                 std::max<qint64>(0, (verticalScrollBar()->value() - Margin) / lineHeight_)));
    wrapAll();
    updateScrollBar(followEnd);
    if (!followEnd) {
        const qint64 line = lineOf(firstShown);
        verticalScrollBar()->setValue(line == 0 ? 0 : clampedInt(Margin + line * lineHeight_));
    }
    viewport()->update();
}

// The maximum is the content height with both margins less the viewport height, never below 0: 100
// lines of 16 px in a 600-pixel view give 8 + 1600 - 600 = 1008. The steps are set only when they
// differ, so an append does not touch them.
void TrafficTextWidget::updateScrollBar(bool toEnd) {
    const int height = viewport()->height();
    const int maximum =
        clampedInt(std::max<qint64>(0, 2 * Margin + lineCount() * lineHeight_ - height));
    scrollBar_->setMaximumAndValue(maximum, toEnd ? maximum : scrollBar_->value());
    if (scrollBar_->pageStep() != height || scrollBar_->singleStep() != lineHeight_) {
        scrollBar_->setPageStep(height);
        scrollBar_->setSingleStep(lineHeight_);
    }
}

// Also true when there is nothing to scroll, with both the maximum and the value at 0.
bool TrafficTextWidget::showsEnd() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

// An offset at a wrap point is both the end of one line and the start of the next.
// caretAtLineEnd_, set by End or by a click past the text, puts the caret on the earlier line.
qint64 TrafficTextWidget::caretLine() const {
    const qint64 line = lineOf(caret_);
    return caretAtLineEnd_ && line > 0 && lineStart(line) == caret_ ? line - 1 : line;
}

// The line's top in viewport pixels. It is negative for lines scrolled above the view.
qint64 TrafficTextWidget::lineTop(qint64 line) const {
    return Margin + line * lineHeight_ - verticalScrollBar()->value();
}

// At least 1, so a page move always moves.
int TrafficTextWidget::visibleLines() const {
    return std::max(1, viewport()->height() / lineHeight_);
}

// Offsets past the line's end count only up to the end. The result is in 1/64 pixels.
qint64 TrafficTextWidget::widthBefore(qint64 line, qint64 offset) const {
    const qint64 end = std::min(offset, lineEnd(line));
    qint64 width = 0;
    for (qint64 at = lineStart(line); at < end; ++at) {
        width += wrap_.advance(text_.byteAt(at));
    }
    return width;
}

// The caret goes before a character when x lies left of its middle; with an advance of 448 from 0,
// x = 223 gives the character's offset and 224 the next one. Past the last character the caret
// goes to the line's end, marked as an end unless this is the last line.
TrafficTextWidget::Position TrafficTextWidget::positionInLine(qint64 line, qint64 x) const {
    const qint64 end = lineEnd(line);
    qint64 width = 0;
    for (qint64 at = lineStart(line); at < end; ++at) {
        const int advance = wrap_.advance(text_.byteAt(at));
        if (x < width + advance / 2) {
            return {at, false};
        }
        width += advance;
    }
    return {end, line + 1 < lineCount()};
}

TrafficTextWidget::Position TrafficTextWidget::hitTest(QPoint point) const {
    const qint64 y = qint64(point.y()) + verticalScrollBar()->value() - Margin;
    const qint64 line = std::clamp<qint64>(y < 0 ? 0 : y / lineHeight_, 0, lineCount() - 1);
    return positionInLine(line, qint64(point.x() - Margin) * Sub);
}

// Horizontal and absolute moves return at once. Vertical moves keep preferredX_ from the first of
// them, so repeated Up or Down holds the column across shorter lines. Page moves go by
// visibleLines. A target before the first line goes to offset 0, and one past the last line goes
// to the end of the text.
TrafficTextWidget::Position TrafficTextWidget::moved(Move move) {
    const qint64 size = text_.size();
    const qint64 line = caretLine();
    switch (move) {
        case Move::NextCharacter:
            return {std::min(caret_ + 1, size), false};
        case Move::PreviousCharacter:
            return {std::max<qint64>(caret_ - 1, 0), false};
        case Move::StartOfLine:
            return {lineStart(line), false};
        case Move::EndOfLine:
            return {lineEnd(line), line + 1 < lineCount()};
        case Move::StartOfText:
            return {0, false};
        case Move::EndOfText:
            return {size, false};
        case Move::NextLine:
        case Move::PreviousLine:
        case Move::NextPage:
        case Move::PreviousPage:
            break;
    }
    if (preferredX_ < 0) {
        preferredX_ = widthBefore(line, caret_);
    }
    const qint64 lines = move == Move::NextLine || move == Move::PreviousLine ? 1 : visibleLines();
    const bool down = move == Move::NextLine || move == Move::NextPage;
    const qint64 target = line + (down ? lines : -lines);
    if (target < 0) {
        return {0, false};
    }
    if (target >= lineCount()) {
        return {size, false};
    }
    return positionInLine(target, preferredX_);
}

void TrafficTextWidget::moveCaret(Position to, bool keepAnchor) {
    caret_ = std::clamp<qint64>(to.offset, 0, text_.size());
    caretAtLineEnd_ = to.atLineEnd;
    if (!keepAnchor) {
        anchor_ = caret_;
    }
    const qint64 line = caretLine();
    // A caret shown at the end of the earlier line has an offset belonging to the next line. That
    // earlier line's start is brought into view instead.
    ensureVisible(line == lineOf(caret_) ? caret_ : lineStart(line));
    viewport()->update();
    tellCaretMoved();
}

// With act false the key is only tested, as ShortcutOverride needs. Horizontal and absolute moves
// forget the remembered column.
bool TrafficTextWidget::takeMoveKey(QKeyEvent* event, bool act) {
    struct Binding {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    static constexpr Binding Bindings[] = {
        {QKeySequence::MoveToNextChar, Move::NextCharacter, false},
        {QKeySequence::MoveToPreviousChar, Move::PreviousCharacter, false},
        {QKeySequence::MoveToNextLine, Move::NextLine, false},
        {QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
        {QKeySequence::MoveToNextPage, Move::NextPage, false},
        {QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
        {QKeySequence::MoveToStartOfLine, Move::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfDocument, Move::StartOfText, false},
        {QKeySequence::MoveToEndOfDocument, Move::EndOfText, false},
        {QKeySequence::SelectNextChar, Move::NextCharacter, true},
        {QKeySequence::SelectPreviousChar, Move::PreviousCharacter, true},
        {QKeySequence::SelectNextLine, Move::NextLine, true},
        {QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
        {QKeySequence::SelectNextPage, Move::NextPage, true},
        {QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
        {QKeySequence::SelectStartOfLine, Move::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, Move::EndOfLine, true},
        {QKeySequence::SelectStartOfDocument, Move::StartOfText, true},
        {QKeySequence::SelectEndOfDocument, Move::EndOfText, true},
    };
    for (const Binding& binding : Bindings) {
        if (!event->matches(binding.key)) {
            continue;
        }
        if (!act) {
            return true;
        }
        const Move move = binding.move;
        const bool vertical = move == Move::NextLine || move == Move::PreviousLine ||
                              move == Move::NextPage || move == Move::PreviousPage;
        if (!vertical) {
            preferredX_ = -1;
        }
        // Without Shift, Left and Right first drop the selection at its own edge.
        if (!binding.select && hasSelection() && move == Move::NextCharacter) {
            moveCaret({selectionEnd(), false}, false);
        } else if (!binding.select && hasSelection() && move == Move::PreviousCharacter) {
            moveCaret({selectionStart(), false}, false);
        } else {
            moveCaret(moved(move), binding.select);
        }
        return true;
    }
    return false;
}

// Nothing is built when accessibility is inactive. A selection is reported with its range and the
// caret, otherwise only the caret.
void TrafficTextWidget::tellCaretMoved() {
    if (!QAccessible::isActive()) {
        return;
    }
    if (hasSelection()) {
        QAccessibleTextSelectionEvent event(this, clampedInt(selectionStart()),
                                            clampedInt(selectionEnd()));
        event.setCursorPosition(clampedInt(caret_));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(this, clampedInt(caret_));
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace kalvor
