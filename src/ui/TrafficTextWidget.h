#pragma once

#include "monitor/LineWrapIndex.h"
#include "monitor/MonitorText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QMargins>
#include <QRawFont>
#include <QRect>
#include <algorithm>
#include <array>
#include <vector>

namespace kalvor {

// The monitor pane: the monitor's traffic as one text, one character for each byte, wrapped at
// the pane's width, received bytes in black and sent bytes in red. Nobody types into it; its text
// is selected with the mouse or the keyboard and copied. Only the lines in view are drawn, and
// the index of where each line starts grows with the bytes appended, so taking in a tick costs
// the same whether the pane holds a kilobyte or fifty megabytes.
class TrafficTextWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    static const QColor ReceivedColour;
    static const QColor SentColour;
    static QColor colour(TrafficLog::Direction direction);

    explicit TrafficTextWidget(QWidget* parent = nullptr);
    ~TrafficTextWidget() override;

    // Shows the monitor's bytes in `log` from now on; the log's owner tells the pane when it
    // changes.
    void observe(const TrafficLog& log);
    const MonitorText& monitorText() const { return text_; }
    // The log gained runs; the view stays at the end if it was there.
    void takeAppended();
    // The log is about to be emptied or swapped: the pane lets go of what it shows.
    void clear();
    // The log was filled anew.
    void takeRebuilt();

    qint64 characterCount() const { return text_.size(); }
    QString text(qint64 from, qint64 to) const { return text_.text(from, to); }

    // The selection runs from the anchor to the caret.
    qint64 cursorPosition() const { return caret_; }
    qint64 selectionStart() const { return std::min(anchor_, caret_); }
    qint64 selectionEnd() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const { return text(selectionStart(), selectionEnd()); }
    void setCursorPosition(qint64 position);
    void setSelection(qint64 anchor, qint64 caret);
    void selectAll();
    // Puts the selected text on the clipboard.
    void copy() const;

    // The lines as the pane wraps them at its present width; there is always at least one.
    qint64 lineCount() const { return wrap_.lineCount(); }
    qint64 lineStart(qint64 line) const { return wrap_.lineStart(line); }
    qint64 lineEnd(qint64 line) const { return wrap_.lineEnd(line); }
    qint64 lineOf(qint64 offset) const { return wrap_.lineOf(offset); }

    // In the viewport's coordinates.
    QRect characterRect(qint64 offset) const;
    qint64 offsetAt(QPoint point) const { return hitTest(point).offset; }
    void ensureVisible(qint64 offset);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A gap between characters. Where a line wraps, its end and the next line's start are the
    // same offset; `atLineEnd` tells which of the two the caret shows at.
    struct Position {
        qint64 offset = 0;
        bool atLineEnd = false;
    };
    enum class Move {
        NextCharacter,
        PreviousCharacter,
        NextLine,
        PreviousLine,
        NextPage,
        PreviousPage,
        StartOfLine,
        EndOfLine,
        StartOfText,
        EndOfText
    };

    void takeFontMetrics();
    int wrapWidth() const;
    void wrapAll();
    // Wraps every line again, keeping the first line in view or the end.
    void rewrap();
    // The scroll bar's range for the lines there are, the view at the end if `toEnd`.
    void updateScrollBar(bool toEnd = false);
    bool showsEnd() const;

    qint64 caretLine() const;
    qint64 lineTop(qint64 line) const;
    int visibleLines() const;
    // The distance from the line's start to `offset`, in 1/64 of a pixel.
    qint64 widthBefore(qint64 line, qint64 offset) const;
    Position positionInLine(qint64 line, qint64 x) const;  // x in 1/64 of a pixel
    Position hitTest(QPoint point) const;
    Position moved(Move move);
    void moveCaret(Position to, bool keepAnchor);
    // Whether `event` is a key that moves the caret; with `act`, moves it.
    bool takeMoveKey(QKeyEvent* event, bool act);
    // Draws the glyphs of the line that reach into `part`, in the viewport's pixels.
    void drawLine(QPainter& painter, qint64 line, int y, const QRegion& part) const;
    void tellCaretMoved();

    class ScrollBar;

    MonitorText text_;
    ScrollBar* scrollBar_ = nullptr;

    // Each byte's character as a glyph of one of `fonts_` (the pane's font or the one that
    // stands in for a character it lacks), so that lines are drawn without being shaped.
    std::vector<QRawFont> fonts_;
    std::array<int, 256> fontOf_{};  // -1: nothing to draw
    std::array<quint32, 256> glyphOf_{};
    int lineHeight_ = 1;
    // Where each glyph draws, from its line's top and the pixel its advance starts in: it may
    // reach out of the line (accents above capitals, symbols from a taller stand-in font).
    std::array<QRect, 256> ink_{};
    QMargins overflow_;  // the farthest any glyph reaches out of its box
    qreal ascent_ = 0;

    // Each character's width, the width wrapped at and the last line's, in 1/64 of a pixel.
    LineWrapIndex wrap_;

    qint64 anchor_ = 0;
    qint64 caret_ = 0;
    bool caretAtLineEnd_ = false;
    qint64 preferredX_ = -1;  // where Up and Down keep the caret, in 1/64 of a pixel
    bool selecting_ = false;
    QPoint lastMousePoint_;
    QBasicTimer autoScroll_;
};

}  // namespace kalvor
