#include "ui/TrafficRowsView.h"

#include "monitor/TrafficRowsModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace kalvor {

int scrollPosition(qint64 row, qint64 lastRow) {
    if (lastRow <= INT_MAX) {
        return int(row);
    }
    return int(std::llround(double(row) / double(lastRow) * INT_MAX));
}

qint64 scrolledRow(int position, qint64 lastRow) {
    if (lastRow <= INT_MAX) {
        return position;
    }
    return std::llround(double(position) / INT_MAX * double(lastRow));
}

namespace {

// Room around a cell's text, as the style draws it.
constexpr int CellPadding = 8;

bool isCopyOrMoveKey(QKeyEvent* event) {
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

// Draws a cell of several inks stretch by stretch; a cell of one ink as any other.
class InkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariantList spans = index.data(TrafficRowsModel::InkSpansRole).toList();
        if (spans.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear();
        const QWidget* widget = cell.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        // The background, the selection and the focus as the style draws them, then the text.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget)
                                   .adjusted(margin, 0, -margin, 0);
        const bool selected = cell.state & QStyle::State_Selected;
        const QColor selectedColour = cell.palette.color(QPalette::HighlightedText);
        const QFontMetrics metrics(cell.font);
        painter->save();
        painter->setFont(cell.font);
        painter->setClipRect(textRect);
        int x = textRect.left();
        const int baseline =
            textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();
        qsizetype at = 0;
        for (qsizetype i = 0; i + 1 < spans.size(); i += 2) {
            const QString part = text.mid(at, spans[i].toLongLong());
            painter->setPen(selected ? selectedColour : spans[i + 1].value<QColor>());
            painter->drawText(x, baseline, part);
            x += metrics.horizontalAdvance(part);
            at += part.size();
        }
        painter->restore();
    }
};

}  // namespace

TrafficRowsView::TrafficRowsView(QWidget* parent)
    : QTableView(parent), sideBar_(new QScrollBar(Qt::Vertical, this)) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new InkedTextDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The side bar takes the place of the table's own, which goes on scrolling within the window.
    sideBar_->setObjectName(QStringLiteral("rowsScrollBar"));
    sideBar_->setFocusPolicy(verticalScrollBar()->focusPolicy());
    addScrollBarWidget(sideBar_, Qt::AlignTop);
    verticalScrollBar()->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        noteWhereShown();
        updateSideBar();
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // Laid out afresh, e.g. at a new size, the view stays at the end it follows.
        if (followEnd_) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        }
        updateSideBar();
    });
    connect(sideBar_, &QScrollBar::valueChanged, this,
            [this](int position) { scrollToRow(scrolledRow(position, lastTopRow())); });
    fitToFont();
}

void TrafficRowsView::setRowsModel(TrafficRowsModel* model) {
    if (model_ != nullptr) {
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    if (model != nullptr) {
        // Connected ahead of the table's own handlers, which move its bar while the rows change
        // (where the bar stands then says nothing of where the user left the view) and move the
        // cursor off rows that go to the window's first row.
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    modelChanging_ = true;
                    const QModelIndex current = currentIndex();
                    cursorLost_ = cursorLost_ || (current.isValid() && current.row() >= first &&
                                                  current.row() <= last);
                });
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this] { modelChanging_ = true; });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            modelChanging_ = true;
            cursorLost_ = true;
        });
    }
    setModel(model);
    if (model == nullptr) {
        return;
    }
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { modelChanging_ = false; });
    // New rows, or a window that jumped to new ones, keep the end in view while it is followed.
    const auto changed = [this] {
        modelChanging_ = false;
        if (followEnd_) {
            scrollToBottom();
        }
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &TrafficRowsModel::shownRowCountChanged, this, &TrafficRowsView::updateSideBar);
    connect(model, &TrafficRowsModel::restartedAtEnd, this, &TrafficRowsView::startAtEnd);
    startAtEnd();
}

void TrafficRowsView::startAtEnd() {
    fitColumns();
    followEnd_ = true;
    model_->setWindowFollowsEnd(true);
    scrollToBottom();
    updateSideBar();
}

bool TrafficRowsView::showsEnd() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() &&
           (model_ == nullptr || model_->windowReachesEnd());
}

void TrafficRowsView::noteWhereShown() {
    if (modelChanging_) {
        return;
    }
    followEnd_ = showsEnd();
    if (model_ != nullptr) {
        model_->setWindowFollowsEnd(followEnd_);
    }
}

int TrafficRowsView::pageRows() const {
    return std::max(1, verticalScrollBar()->pageStep());
}

qint64 TrafficRowsView::lastTopRow() const {
    return model_ != nullptr ? std::max<qint64>(0, model_->shownRowCount() - pageRows()) : 0;
}

qint64 TrafficRowsView::topRow() const {
    return (model_ != nullptr ? model_->windowStart() : 0) + verticalScrollBar()->value();
}

int TrafficRowsView::windowMargin() const {
    return std::max(0, std::min(pageRows(), (model_->windowCapacity() - pageRows()) / 2));
}

void TrafficRowsView::scrollTableTo(int row) {
    // The table learns of the window's new rows when it next lays itself out: now.
    updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(row);
    // The rows under the top may have changed while the bar's value did not; at the end the last
    // row is flush with the bottom, as the table puts it.
    if (bar->maximum() > 0 && bar->value() == bar->maximum()) {
        verticalHeader()->setOffsetToLastSection();
    } else {
        verticalHeader()->setOffsetToSectionPosition(bar->value());
    }
    viewport()->update();
}

void TrafficRowsView::centreWindowOn(qint64 row) {
    const qint64 top = topRow();
    model_->moveWindow(row - model_->windowCapacity() / 2);
    scrollTableTo(int(std::clamp<qint64>(top - model_->windowStart(), 0, model_->rowCount())));
}

void TrafficRowsView::scrollToRow(qint64 row) {
    if (model_ == nullptr) {
        return;
    }
    row = std::clamp<qint64>(row, 0, lastTopRow());
    const qint64 start = model_->windowStart();
    const qint64 end = start + model_->rowCount();
    const int margin = windowMargin();
    const bool roomAbove = row - start >= margin || start == 0;
    const bool roomBelow = end - (row + pageRows()) >= margin || model_->windowReachesEnd();
    if (row < start || row + pageRows() > end || !roomAbove || !roomBelow) {
        model_->moveWindow(row + pageRows() / 2 - model_->windowCapacity() / 2);
    }
    scrollTableTo(int(row - model_->windowStart()));
    noteWhereShown();
    updateSideBar();
}

void TrafficRowsView::updateSideBar() {
    const qint64 lastTop = lastTopRow();
    const QSignalBlocker blocker(sideBar_);
    sideBar_->setRange(0, scrollPosition(lastTop, lastTop));
    sideBar_->setPageStep(std::max(1, scrollPosition(pageRows(), lastTop)));
    sideBar_->setValue(scrollPosition(std::min(topRow(), lastTop), lastTop));
}

void TrafficRowsView::fitToFont() {
    const int rowHeight = std::max(1, fontMetrics().height());
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setMinimumSectionSize(rowHeight);
    fitColumns();
}

void TrafficRowsView::fitColumns() {
    if (model_ == nullptr || model_->rows() == nullptr) {
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    const int character = std::max(1, metrics.horizontalAdvance(u'0'));
    const std::vector<TrafficRows::Column> columns = model_->rows()->columns();
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const int text = std::max(columns[column].characters * character,
                                  metrics.horizontalAdvance(columns[column].name));
        // A character more: the style's margins otherwise cut the last one of a full cell.
        horizontalHeader()->resizeSection(int(column), text + character + CellPadding);
    }
}

QString TrafficRowsView::selectedText() const {
    QString text;
    if (model_ == nullptr) {
        return text;
    }
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) {
        text += model_->rowText(model_->windowStart() + row.row());
        text += u'\n';
    }
    return text;
}

void TrafficRowsView::copy() const {
    if (selectionModel() != nullptr && selectionModel()->hasSelection()) {
        QApplication::clipboard()->setText(selectedText());
    }
}

QModelIndex TrafficRowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (model_ == nullptr) {
        return QTableView::moveCursor(action, modifiers);
    }
    const bool cursorLost = std::exchange(cursorLost_, false);
    if (action == MoveHome || action == MoveEnd) {
        const bool home = action == MoveHome;
        model_->moveWindow(home ? 0 : model_->shownRowCount());
        cursorLost_ = false;
        updateGeometries();
        return model_->index(home ? 0 : model_->rowCount() - 1, 0);
    }
    // The cursor went with the rows a jump of the window left behind: it starts again where the
    // user looks, not at the window's first row.
    if (cursorLost && model_->rowCount() > 0) {
        return model_->index(std::max(0, rowAt(0)), 0);
    }
    const QModelIndex current = currentIndex();
    // A step or a page from near the window's edge finds its rows in the window.
    const int margin = windowMargin();
    if (current.isValid() &&
        ((current.row() < margin && model_->windowStart() > 0) ||
         (model_->rowCount() - 1 - current.row() < margin && !model_->windowReachesEnd()))) {
        centreWindowOn(model_->windowStart() + current.row());
    }
    return QTableView::moveCursor(action, modifiers);
}

void TrafficRowsView::mousePressEvent(QMouseEvent* event) {
    cursorLost_ = false;
    QTableView::mousePressEvent(event);
}

void TrafficRowsView::wheelEvent(QWheelEvent* event) {
    // Across the whole view, as the side bar scrolls; sideways as the table does.
    if (std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())) {
        QTableView::wheelEvent(event);
        return;
    }
    QCoreApplication::sendEvent(sideBar_, event);
}

bool TrafficRowsView::event(QEvent* event) {
    // The window's shortcuts must not take the keys the pane moves and copies with.
    if (event->type() == QEvent::ShortcutOverride &&
        isCopyOrMoveKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void TrafficRowsView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QTableView::keyPressEvent(event);
    // The window may have moved while the table's top row kept its number.
    noteWhereShown();
    updateSideBar();
}

void TrafficRowsView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyItem = menu.addAction(QStringLiteral("Копировать"), this, &TrafficRowsView::copy);
    copyItem->setEnabled(selectionModel() != nullptr && selectionModel()->hasSelection());
    menu.addAction(QStringLiteral("Выделить всё"), this, &QAbstractItemView::selectAll);
    menu.exec(event->globalPos());
}

void TrafficRowsView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitToFont();
    }
}

}  // namespace kalvor
