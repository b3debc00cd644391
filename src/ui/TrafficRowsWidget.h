#pragma once

#include "monitor/TrafficRows.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace kalvor {

// The monitor pane's other views: the traffic as rows (hex digits, runs with their times,
// frames), one line each, received in black, sent in red, our notes in grey. Only the rows in
// view are made and drawn. Whole rows are selected with the mouse or the keyboard and copied.
class TrafficRowsWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TrafficRowsWidget(QWidget* parent = nullptr);

    // The rows shown from now on; null shows nothing.
    void setRows(TrafficRows* rows);
    TrafficRows* rows() const { return rows_; }
    // The log gained bytes: the rows take them in, the view stays at the end if it was there.
    void takeAppended();
    // The log was emptied or changed as a whole.
    void takeRebuilt();

    // How many characters of the pane's font fit in a row.
    int columns() const;

    qint64 firstVisibleRow() const { return verticalScrollBar()->value(); }
    int visibleRows() const;
    qint64 currentRow() const { return caret_; }
    qint64 selectionFirst() const { return std::min(anchor_, caret_); }
    qint64 selectionLast() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return caret_ >= 0; }
    void selectRows(qint64 anchor, qint64 caret);
    void selectAll();
    QString selectedText() const;
    // Puts the selected rows on the clipboard, one line each.
    void copy() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int rowHeight() const;
    qint64 rowAt(int y) const;
    bool showsEnd() const;
    void updateScrollBars(bool toEnd);
    void ensureVisible(qint64 row);
    void moveCaret(qint64 row, bool keepAnchor);
    bool isCopyOrMoveKey(QKeyEvent* event) const;

    TrafficRows* rows_ = nullptr;
    int widestRow_ = 0;  // in pixels, of the rows drawn so far
    qint64 anchor_ = -1;
    qint64 caret_ = -1;
};

}  // namespace kalvor
