#pragma once

#include "monitor/FrameRows.h"
#include "monitor/HexRows.h"
#include "monitor/SpillableBlocks.h"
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
//
// A long shift makes millions of rows, and a table keeps a record for each row it is told of, so
// the table is told of a window of at most windowCapacity() consecutive rows of the view; the
// rest of the program speaks in rows of the whole view (shownRowCount(), rowText()). While the
// window reaches the view's end, new rows join it; when it is full they push rows out at its top
// in batches if it follows the end, and stay outside it otherwise.
class TrafficRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DefaultWindowCapacity = 2000;

    // The foreground a cell's first ink is drawn in; the table's widgets give the colours.
    using InkColours = std::array<QVariant, TrafficRows::InkCount>;
    // A cell of several inks, as a hex row of bytes both ways: the length and the foreground of
    // each stretch in turn.
    static constexpr int InkSpansRole = Qt::UserRole;

    explicit TrafficRowsModel(const TrafficLog& log, int windowCapacity = DefaultWindowCapacity,
                              QObject* parent = nullptr);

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

    // The rows of the whole view, after the filter.
    qint64 shownRowCount() const { return shownCount_; }
    // Row `row` of the whole view as one line of text, as it is copied and saved.
    QString rowText(qint64 row) const;

    // The view's row that is the table's first.
    qint64 windowStart() const { return windowStart_; }
    int windowCapacity() const { return windowCapacity_; }
    bool windowReachesEnd() const { return windowStart_ + count_ == shownCount_; }
    // The table shows the view's rows from `first` on, as many as fit, the window kept full where
    // the view has the rows; rows the old window shared with the new one stay in the table.
    void moveWindow(qint64 first);
    // Whether a full window at the end slides on with new rows or stays where it is.
    void setWindowFollowsEnd(bool follows) { windowFollowsEnd_ = follows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // The whole view's rows changed in number, whether or not the table's did.
    void shownRowCountChanged();
    // The table starts afresh with the window at the end: another view, filter or log.
    void restartedAtEnd();

private:
    bool filtersFrames() const { return !frameFilter_.showsAll(); }
    // The number of the view's row `row` in the view's rows before the filter.
    qint64 sourceRow(qint64 row) const;
    // The rows the view has now, which may differ from what the table was last told.
    qint64 currentCount() const;
    // Drops the matching rows from `first` on and looks again from there.
    void matchFramesFrom(qint64 first);
    // The first of the matching rows that is `frameRow` or after it.
    qint64 firstMatchingFrom(qint64 frameRow) const;
    // Starts the table afresh with the window at the view's end.
    void resetAtEnd();
    // The table shows the view's rows [first, end), told as removals and insertions at its edges
    // when the old window shares rows with the new one.
    void setWindow(qint64 first, qint64 end);
    const TrafficRows::Cell* cell(const QModelIndex& index) const;

    const TrafficLog& log_;
    HexRows hex_;
    TimeStampRows timeStamps_;
    FrameRows frames_;
    TrafficView view_ = TrafficView::Text;
    FrameFilter frameFilter_;
    // The frame rows the filter lets through, in order; as many as the frames, so they spill
    // with the traffic.
    SpillableBlocks<qint64, 13> matchingFrames_;
    qint64 seenSize_ = 0;
    qint64 shownCount_ = 0;  // the view's rows as last told
    const int windowCapacity_;
    qint64 windowStart_ = 0;
    int count_ = 0;  // the rows the table was last told of
    bool windowFollowsEnd_ = true;
    int columns_ = 0;
    InkColours inkColours_;
    // A table asks for each cell and role in turn: the last row's cells are made once.
    mutable qint64 cachedRow_ = -1;  // a row of the view
    mutable std::vector<TrafficRows::Cell> cachedCells_;
};

}  // namespace kalvor
