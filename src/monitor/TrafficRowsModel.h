#pragma once

#include "monitor/FrameRows.h"
#include "monitor/HexRows.h"
#include "monitor/TimeStampRows.h"

#include <QAbstractTableModel>
#include <array>
#include <memory>
#include <vector>

namespace kalvor {

// How the monitor pane shows the traffic it holds; the plain text is what the pane always was.
enum class TrafficView { Text, Hex, TimeStamps, Frames };

// The rows `view` reads `log` as; null for the plain text.
std::unique_ptr<TrafficRows> viewRows(TrafficView view, const TrafficLog& log);

// The held traffic as a table in the chosen view, its rows made when asked for. Every view's rows
// follow the log at each tick, so switching views costs no pass over what is held. The frames
// view may show only the rows a filter lets through: their numbers are kept and extended with
// the new rows at each tick.
class TrafficRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The foreground a cell's first ink is drawn in; the table's widgets give the colours.
    using InkColours = std::array<QVariant, TrafficRows::InkCount>;
    // A cell of several inks, as a hex row of bytes both ways: the length and the foreground of
    // each stretch in turn.
    static constexpr int InkSpansRole = Qt::UserRole;

    explicit TrafficRowsModel(const TrafficLog& log, QObject* parent = nullptr);

    void setInkColours(const InkColours& colours) { inkColours_ = colours; }

    TrafficView view() const { return view_; }
    void setView(TrafficView view);
    // The view's rows, before any filter; null in the text view.
    const TrafficRows* rows() const;

    const FrameFilter& frameFilter() const { return frameFilter_; }
    void setFrameFilter(const FrameFilter& filter);
    const FrameRows& frameRows() const { return frames_; }

    // The log gained bytes: one insertion at most, and the rows before it that read
    // differently now.
    void takeAppended();
    // The log was emptied or changed as a whole.
    void takeRebuilt();

    // The row as one line of text, as it is copied and saved.
    QString rowText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool filtersFrames() const { return !frameFilter_.showsAll(); }
    // The number of row `row` in the view's rows.
    qint64 sourceRow(int row) const;
    // The rows the view has now, which may differ from what the table was last told.
    qint64 currentCount() const;
    // Drops the matching rows from `first` on and looks again from there.
    void matchFramesFrom(qint64 first);
    const TrafficRows::Cell* cell(const QModelIndex& index) const;

    const TrafficLog& log_;
    HexRows hex_;
    TimeStampRows timeStamps_;
    FrameRows frames_;
    TrafficView view_ = TrafficView::Text;
    FrameFilter frameFilter_;
    std::vector<qint64> matchingFrames_;  // the frame rows the filter lets through, in order
    qint64 seenSize_ = 0;
    int count_ = 0;  // the rows the table was last told of
    int columns_ = 0;
    InkColours inkColours_;
    // A table asks for each cell and role in turn: the last row's cells are made once.
    mutable int cachedRow_ = -1;
    mutable std::vector<TrafficRows::Cell> cachedCells_;
};

}  // namespace kalvor
