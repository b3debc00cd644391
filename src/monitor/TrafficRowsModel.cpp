#include "monitor/TrafficRowsModel.h"

#include "monitor/ClampedInt.h"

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

TrafficRowsModel::TrafficRowsModel(const TrafficLog& log, QObject* parent)
    : QAbstractTableModel(parent),
      log_(log),
      hex_(log),
      timeStamps_(log),
      frames_(log),
      seenSize_(log.size()) {}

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
    beginResetModel();
    view_ = view;
    cachedRow_ = -1;
    count_ = clampedInt(currentCount());
    columns_ = rows() != nullptr ? int(rows()->columns().size()) : 0;
    endResetModel();
}

void TrafficRowsModel::setFrameFilter(const FrameFilter& filter) {
    if (filter == frameFilter_) {
        return;
    }
    const bool shown = view_ == TrafficView::Frames;
    if (shown) {
        beginResetModel();
    }
    frameFilter_ = filter;
    matchingFrames_ = {};
    matchFramesFrom(0);
    if (shown) {
        cachedRow_ = -1;
        count_ = clampedInt(currentCount());
        endResetModel();
    }
}

void TrafficRowsModel::matchFramesFrom(qint64 first) {
    if (!filtersFrames()) {
        return;
    }
    matchingFrames_.erase(std::lower_bound(matchingFrames_.begin(), matchingFrames_.end(), first),
                          matchingFrames_.end());
    for (qint64 row = first; row < frames_.rowCount(); ++row) {
        if (frameFilter_.matches(frames_.tag(row))) {
            matchingFrames_.push_back(row);
        }
    }
}

qint64 TrafficRowsModel::currentCount() const {
    if (view_ == TrafficView::Frames && filtersFrames()) {
        return qint64(matchingFrames_.size());
    }
    return rows() != nullptr ? rows()->rowCount() : 0;
}

qint64 TrafficRowsModel::sourceRow(int row) const {
    if (view_ == TrafficView::Frames && filtersFrames()) {
        return matchingFrames_[std::size_t(row)];
    }
    return row;
}

void TrafficRowsModel::takeAppended() {
    if (log_.size() < seenSize_) {
        takeRebuilt();
        return;
    }
    seenSize_ = log_.size();
    const qint64 hexFirst = hex_.update();
    const qint64 timeStampsFirst = timeStamps_.update();
    const qint64 framesFirst = frames_.update();
    // The filtered rows from the first frame that may read differently.
    const auto matchingFirst =
        qint64(std::lower_bound(matchingFrames_.begin(), matchingFrames_.end(), framesFirst) -
               matchingFrames_.begin());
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
            return;
    }
    cachedRow_ = -1;
    const int oldCount = count_;
    const int newCount = clampedInt(currentCount());
    if (newCount < oldCount) {
        // Bytes that made several rows of noise may now make one frame.
        beginRemoveRows({}, newCount, oldCount - 1);
        count_ = newCount;
        endRemoveRows();
    }
    const int changedEnd = std::min(oldCount, newCount);
    if (first < changedEnd) {
        Q_EMIT dataChanged(index(int(first), 0), index(changedEnd - 1, columns_ - 1));
    }
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        count_ = newCount;
        endInsertRows();
    }
}

void TrafficRowsModel::takeRebuilt() {
    beginResetModel();
    seenSize_ = log_.size();
    hex_.rebuild();
    timeStamps_.rebuild();
    frames_.rebuild();
    matchingFrames_ = {};
    matchFramesFrom(0);
    cachedRow_ = -1;
    count_ = clampedInt(currentCount());
    endResetModel();
}

QString TrafficRowsModel::rowText(int row) const {
    if (row < 0 || row >= count_) {
        return {};
    }
    return rows()->row(sourceRow(row)).text;
}

int TrafficRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int TrafficRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

const TrafficRows::Cell* TrafficRowsModel::cell(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return nullptr;
    }
    if (index.row() != cachedRow_) {
        cachedCells_ = rows()->cells(sourceRow(index.row()));
        cachedRow_ = index.row();
    }
    return std::size_t(index.column()) < cachedCells_.size() ? &cachedCells_[index.column()]
                                                             : nullptr;
}

QVariant TrafficRowsModel::data(const QModelIndex& index, int role) const {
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
        return shown->spans.empty() ? QVariant()
                                    : inkColours_[std::size_t(shown->spans.front().ink)];
    }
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || rows() == nullptr ||
        section < 0 || section >= columns_) {
        return {};
    }
    return rows()->columns()[std::size_t(section)].name;
}

}  // namespace kalvor
