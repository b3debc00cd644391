#pragma once

#include <QTableView>

namespace kalvor {

class TrafficRowsModel;

// The monitor pane's other views: the traffic as a table of rows (hex digits, runs with their
// times, frames), received in black, sent in red, our notes in grey. It stays at the end while
// the traffic comes unless the user scrolled back. Whole rows are selected and copied, each as
// its one line of text.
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

protected:
    // Home and End go to the first and the last row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows as high as a line of the font, and columns fitted to it.
    void fitToFont();
    // Columns as wide as their usual text.
    void fitColumns();
    bool showsEnd() const;

    TrafficRowsModel* model_ = nullptr;
    bool followEnd_ = true;
};

}  // namespace kalvor
