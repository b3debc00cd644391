#pragma once

#include <QTableView>

class QScrollBar;

namespace kalvor {

class TrafficRowsModel;

// Where a scroll bar of int positions stands for the row `row` of rows 0..lastRow, and back:
// row numbers as they are while they fit, spread over the int range beyond.
int scrollPosition(qint64 row, qint64 lastRow);
qint64 scrolledRow(int position, qint64 lastRow);

// The monitor pane's other views: the traffic as a table of rows (hex digits, runs with their
// times, frames), received in black, sent in red, our notes in grey. It stays at the end while
// the traffic comes unless the user scrolled back. Whole rows are selected and copied, each as
// its one line of text.
//
// The table holds only the model's window of rows; the scroll bar beside it spans the whole
// view, and scrolling, paging or stepping near the window's edge moves the window. A selection
// is kept while the window moves by less than its size, and lost when it jumps further.
class TrafficRowsView : public QTableView {
    Q_OBJECT
public:
    explicit TrafficRowsView(QWidget* parent = nullptr);

    void setRowsModel(TrafficRowsModel* model);
    TrafficRowsModel* rowsModel() const { return model_; }

    // The selected rows' lines, each ended by a line break.
    QString selectedText() const;
    // Puts the selected rows on the clipboard.
    void copy() const;

    // The view's row at the top, as far as the table is laid out.
    qint64 topRow() const;
    // Shows the view's rows from `row` on, moving the window when they are outside it or near
    // its edge.
    void scrollToRow(qint64 row);

protected:
    // Home and End go to the first and the last row of the whole view.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows as high as a line of the font, and columns fitted to it.
    void fitToFont();
    // Columns as wide as their usual text.
    void fitColumns();
    // A new model, a new view or an emptied log starts at the end.
    void startAtEnd();
    bool showsEnd() const;
    // Whether the traffic that comes moves the rows shown, as the user last left them.
    void noteWhereShown();
    // The rows the table shows whole.
    int pageRows() const;
    // The view's last row that can be at the top.
    qint64 lastTopRow() const;
    // The rows a step or a page may go beyond the window's edge before the window moves.
    int windowMargin() const;
    // Moves the window so that the view's row `row` is in its middle, keeping the rows shown.
    void centreWindowOn(qint64 row);
    // Puts the table's row `row` at the top.
    void scrollTableTo(int row);
    // The side bar as the table and the model are now.
    void updateSideBar();

    TrafficRowsModel* model_ = nullptr;
    QScrollBar* sideBar_;
    bool modelChanging_ = false;
    bool cursorLost_ = false;  // its row left the window since the user last placed it
    bool followEnd_ = true;
};

}  // namespace kalvor
