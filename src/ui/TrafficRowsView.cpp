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

namespace kalvor {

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

TrafficRowsView::TrafficRowsView(QWidget* parent) : QTableView(parent) {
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
    fitToFont();
}

void TrafficRowsView::setRowsModel(TrafficRowsModel* model) {
    model_ = model;
    setModel(model);
    if (model == nullptr) {
        return;
    }
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { followEnd_ = showsEnd(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (followEnd_) {
            scrollToBottom();
        }
    });
    // A new view or an emptied log starts at the end.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        fitColumns();
        scrollToBottom();
    });
    fitColumns();
}

bool TrafficRowsView::showsEnd() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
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
        horizontalHeader()->resizeSection(int(column), text + CellPadding);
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
        text += model_->rowText(row.row());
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
    if (action == MoveHome || action == MoveEnd) {
        modifiers |= Qt::ControlModifier;
    }
    return QTableView::moveCursor(action, modifiers);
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
