/*
 * Serves the three row views as a Qt table that shows only a sliding window of the chosen view's
 * rows. At each tick, takeAppended updates every view and the frame filter's matches. setWindow
 * then tells the table of the window's new edges as insertions and removals, or as a reset when
 * nothing is shared, and dataChanged follows for the rows that may read differently. resetAtEnd is
 * the common restart after a change of view, filter or log. Filtered frame rows are mapped through
 * sourceRow, and cells come through a one-row cache.
 */
#include "monitor/TrafficRowsModel.h"

#include <algorithm>

namespace kalvor {

std::unique_ptr<TrafficRows> viewRows(TrafficView view, const TrafficLog& log) {
    switch (view) {
        case TrafficView::Hex:
            return std::make_unique<HexRows>(log);
        case TrafficView::TimeStamps:
            return std::make_unique<TimeStampRows>(log);
        case TrafficView::Frames:
            return std::make_unique<FrameRows>(log);
        case TrafficView::Text:
            break;
    }
    return nullptr;
}

// The capacity is raised to at least 1, so a window always has room for a row; the model starts in
// the text view with no columns until setView picks another.
TrafficRowsModel::TrafficRowsModel(const TrafficLog& log, int windowCapacity, QObject* parent)
    : QAbstractTableModel(parent),
      log_(log),
      hex_(log),
      timeStamps_(log),
      frames_(log),
      seenSize_(log.size()),
      windowCapacity_(std::max(1, windowCapacity)) {}

const TrafficRows* TrafficRowsModel::rows() const {
    switch (view_) {
        case TrafficView::Hex:
            return &hex_;
        case TrafficView::TimeStamps:
            return &timeStamps_;
        case TrafficView::Frames:
            return &frames_;
        case TrafficView::Text:
            break;
    }
    return nullptr;
}

void TrafficRowsModel::setView(TrafficView view) {
    if (view == view_) {
        return;
    }
    view_ = view;
    // data and headerData rely on columns_ matching the current view, so it is counted again at
    // each change of view.
    columns_ = rows() != nullptr ? int(rows()->columns().size()) : 0;
    resetAtEnd();
}

void TrafficRowsModel::setFrameFilter(const FrameFilter& filter) {
    if (filter == frameFilter_) {
        return;
    }
    // The matches are rebuilt from the start even outside the frames view, so they are ready when
    // it is chosen; the table is reset only while it shows them.
    frameFilter_ = filter;
    matchingFrames_.clear();
    matchFramesFrom(0);
    if (view_ == TrafficView::Frames) {
        resetAtEnd();
    }
}

void TrafficRowsModel::resetAtEnd() {
    beginResetModel();
    // The cached cells belong to the old view, filter or log.
    cachedRow_ = -1;
    shownCount_ = currentCount();
    // Example: 5000 rows and a capacity of 2000 give the window [3000, 5000); 1500 rows give [0,
    // 1500).
    windowStart_ = std::max<qint64>(0, shownCount_ - windowCapacity_);
    count_ = int(shownCount_ - windowStart_);
    endResetModel();
    Q_EMIT shownRowCountChanged();
    Q_EMIT restartedAtEnd();
}

void TrafficRowsModel::moveWindow(qint64 first) {
    // Example: 5000 rows, capacity 2000, first 4500 is clamped to 3000 and the window becomes
    // [3000, 5000), still full.
    first = std::clamp<qint64>(first, 0, std::max<qint64>(0, shownCount_ - windowCapacity_));
    setWindow(first, std::min(shownCount_, first + windowCapacity_));
}

void TrafficRowsModel::setWindow(qint64 first, qint64 end) {
    const qint64 oldEnd = windowStart_ + count_;
    if (first == windowStart_ && end == oldEnd) {
        return;
    }
    // An empty new window (first == end) is excluded here and goes through the edge steps below,
    // ending as removals.
    if (count_ > 0 && first < end && (first >= oldEnd || end <= windowStart_)) {
        // Nothing shared: the table starts afresh.
        beginResetModel();
        windowStart_ = first;
        count_ = int(end - first);
        endResetModel();
        return;
    }
    // An empty table has no top edge to move: starting at `first` makes the whole new window one
    // insertion at the bottom.
    if (count_ == 0) {
        windowStart_ = first;
    }
    // The top edge first, then the bottom one.
    if (first > windowStart_) {
        // After this step windowStart_ equals first, so the bottom edge below counts from the new
        // top. Example: old [100, 200), new [150, 250): 50 rows leave the top, giving [150, 200),
        // then table rows 50..99 are inserted.
        const int dropped = int(std::min<qint64>(first - windowStart_, count_));
        beginRemoveRows({}, 0, dropped - 1);
        windowStart_ = first;
        count_ -= dropped;
        endRemoveRows();
    } else if (first < windowStart_) {
        beginInsertRows({}, 0, int(windowStart_ - first) - 1);
        count_ += int(windowStart_ - first);
        windowStart_ = first;
        endInsertRows();
    }
    const qint64 currentEnd = windowStart_ + count_;
    if (end < currentEnd) {
        beginRemoveRows({}, int(end - first), count_ - 1);
        count_ = int(end - first);
        endRemoveRows();
    } else if (end > currentEnd) {
        beginInsertRows({}, count_, int(end - first) - 1);
        count_ = int(end - first);
        endInsertRows();
    }
}

qint64 TrafficRowsModel::firstMatchingFrom(qint64 frameRow) const {
    // The matches are in ascending order, so this is their count below frameRow. Example: matches
    // [2, 5, 9] and frameRow 6 give 2.
    return matchingFrames_.partitionPoint([frameRow](qint64 row) { return row < frameRow; });
}

void TrafficRowsModel::matchFramesFrom(qint64 first) {
    if (!filtersFrames()) {
        return;
    }
    // Relies on the frame rows before `first` reading as before; only the matches from there on
    // are dropped and looked for again.
    matchingFrames_.truncate(firstMatchingFrom(first));
    for (qint64 row = first; row < frames_.rowCount(); ++row) {
        if (frameFilter_.matches(frames_.tag(row))) {
            matchingFrames_.push_back(row);
        }
    }
}

qint64 TrafficRowsModel::currentCount() const {
    if (view_ == TrafficView::Frames && filtersFrames()) {
        return matchingFrames_.size();
    }
    // The text view has no rows, so it counts 0.
    return rows() != nullptr ? rows()->rowCount() : 0;
}

qint64 TrafficRowsModel::sourceRow(qint64 row) const {
    if (view_ == TrafficView::Frames && filtersFrames()) {
        // While the table is being told of a change it may ask for rows the filter has dropped.
        return row < matchingFrames_.size() ? matchingFrames_[row] : -1;
    }
    return row;
}

void TrafficRowsModel::takeAppended() {
    // A log that shrank cannot have been appended to, so it is taken as a rebuild.
    if (log_.size() < seenSize_) {
        takeRebuilt();
        return;
    }
    seenSize_ = log_.size();
    const qint64 hexFirst = hex_.update();
    const qint64 timeStampsFirst = timeStamps_.update();
    const qint64 framesFirst = frames_.update();
    // The filtered rows from the first frame that may read differently.
    const qint64 matchingFirst = firstMatchingFrom(framesFirst);
    // Example: matches [2, 5, 9] and framesFirst 6 give matchingFirst 2, so filtered rows from 2
    // on may read differently.
    matchFramesFrom(framesFirst);

    qint64 first = 0;
    switch (view_) {
        case TrafficView::Hex:
            first = hexFirst;
            break;
        case TrafficView::TimeStamps:
            first = timeStampsFirst;
            break;
        case TrafficView::Frames:
            first = filtersFrames() ? matchingFirst : framesFirst;
            break;
        case TrafficView::Text:
            // The views still follow the log, but the table has no rows to change and shownCount_
            // stays 0.
            return;
    }
    // A cached row may read differently now.
    cachedRow_ = -1;
    const qint64 oldCount = shownCount_;
    const qint64 newCount = currentCount();
    // Taken before shownCount_ moves, so it tells whether the window reached the old end; such a
    // window grows to the new end.
    const bool reachedEnd = windowReachesEnd();
    shownCount_ = newCount;
    // Bytes that made several rows of noise may now make one frame: the window ends at the
    // view's end at most, and keeps a row where the view has one.
    qint64 end = reachedEnd ? newCount : std::min(windowStart_ + count_, newCount);
    // Start stays below end, so the window keeps a row wherever the view has any; with end 0 it is
    // 0.
    qint64 start = std::clamp<qint64>(windowStart_, 0, std::max<qint64>(0, end - 1));
    // Example: capacity 2000, window [0, 2000) at the end, view grows to 2100. Following the end
    // gives start 2100 - 1500 = 600 and the window [600, 2100), leaving room for 500 more rows;
    // otherwise end becomes 2000 and the new rows stay outside.
    if (end - start > windowCapacity_) {
        if (windowFollowsEnd_) {
            // A quarter of the window at a time, so that sliding is not every tick's work.
            start = end - (windowCapacity_ - windowCapacity_ / 4);
        } else {
            end = start + windowCapacity_;
        }
    }
    setWindow(start, end);
    const qint64 changedFirst = std::max(first, windowStart_);
    // Only rows that existed before and after, inside the window, are reported changed; rows past
    // oldCount arrive as insertions from setWindow. Example: first 1990, window [600, 2100),
    // oldCount 2000 gives table rows 1390..1399.
    const qint64 changedEnd = std::min({oldCount, newCount, windowStart_ + count_});
    if (changedFirst < changedEnd) {
        Q_EMIT dataChanged(index(int(changedFirst - windowStart_), 0),
                           index(int(changedEnd - windowStart_) - 1, columns_ - 1));
    }
    // Sent whenever the whole view's count moves, even if the window stays put.
    if (newCount != oldCount) {
        Q_EMIT shownRowCountChanged();
    }
}

void TrafficRowsModel::takeRebuilt() {
    // The views and matches are rebuilt before resetAtEnd, so that it counts the new rows.
    seenSize_ = log_.size();
    hex_.rebuild();
    timeStamps_.rebuild();
    frames_.rebuild();
    matchingFrames_.clear();
    matchFramesFrom(0);
    resetAtEnd();
}

QString TrafficRowsModel::rowText(qint64 row) const {
    // In the text view shownCount_ is 0, so past this check rows() is never null; `row` is a
    // filtered row, mapped by sourceRow.
    if (row < 0 || row >= shownCount_) {
        return {};
    }
    return rows()->row(sourceRow(row)).text;
}

int TrafficRowsModel::rowCount(const QModelIndex& parent) const {
    // The table sees only the window's rows, never the whole view's count.
    return parent.isValid() ? 0 : count_;
}

int TrafficRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

const TrafficRows::Cell* TrafficRowsModel::cell(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return nullptr;
    }
    // The cache is keyed by the view's row, not the table's, so moving the window leaves it valid.
    const qint64 row = windowStart_ + index.row();
    if (row != cachedRow_) {
        cachedCells_ = rows()->cells(sourceRow(row));
        cachedRow_ = row;
    }
    // A cell list shorter than the columns gives null, which data turns into an empty value.
    return std::size_t(index.column()) < cachedCells_.size() ? &cachedCells_[index.column()]
                                                             : nullptr;
}

QVariant TrafficRowsModel::data(const QModelIndex& index, int role) const {
    // Other roles return before any cells are made.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != InkSpansRole) {
        return {};
    }
    const TrafficRows::Cell* shown = cell(index);
    if (shown == nullptr) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return shown->text;
    }
    if (role == Qt::ForegroundRole) {
        // The cell's first ink; its colour stays an empty QVariant until setInkColours gives one.
        return shown->spans.empty() ? QVariant()
                                    : inkColours_[std::size_t(shown->spans.front().ink)];
    }
    // A single-ink cell is already covered by ForegroundRole. Example: spans (3, Sent), (2,
    // Received) become [3, sent colour, 2, received colour].
    if (shown->spans.size() < 2) {
        return {};
    }
    QVariantList spans;
    for (const TrafficRows::Span& span : shown->spans) {
        spans << QVariant(qint64(span.length)) << inkColours_[std::size_t(span.ink)];
    }
    return spans;
}

QVariant TrafficRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // columns() is asked for again at each call.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || rows() == nullptr ||
        section < 0 || section >= columns_) {
        return {};
    }
    return rows()->columns()[std::size_t(section)].name;
}

}  // namespace kalvor
