#include "ui/TrafficDisplay.h"

#include "monitor/FrameRows.h"
#include "monitor/HexRows.h"
#include "monitor/TimeStampRows.h"
#include "ui/FieldColours.h"
#include "ui/TrafficRowsWidget.h"
#include "ui/TrafficTextWidget.h"

#include <QDateTime>

namespace kalvor {

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<TrafficRows> rowsFor(TrafficView view, const TrafficLog& log) {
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

}  // namespace

std::unique_ptr<TrafficRows> viewRows(TrafficView view, const TrafficLog& log, int columns) {
    std::unique_ptr<TrafficRows> rows = rowsFor(view, log);
    if (rows != nullptr) {
        rows->setColumns(columns);
    }
    return rows;
}

TrafficDisplay::TrafficDisplay(TrafficTextWidget& text, TrafficRowsWidget& rowsWidget)
    : textWidget_(text), rowsWidget_(rowsWidget) {
    rowsWidget_.hide();
}

TrafficDisplay::~TrafficDisplay() {
    rowsWidget_.setRows(nullptr);
}

QWidget& TrafficDisplay::shownWidget() {
    return view_ == TrafficView::Text ? static_cast<QWidget&>(textWidget_) : rowsWidget_;
}

qint64 TrafficDisplay::monitorEnd() const {
    return textWidget_.characterCount();
}

void TrafficDisplay::setView(TrafficView view) {
    if (view == view_) {
        return;
    }
    // Asked of the window: the pane has the window's focus even while the window is inactive.
    const bool focused = textWidget_.window()->focusWidget() == &shownWidget();
    view_ = view;
    rowsWidget_.setRows(nullptr);
    rows_ = rowsFor(view, textWidget_.log());
    rowsWidget_.setRows(rows_.get());
    textWidget_.setVisible(rows_ == nullptr);
    rowsWidget_.setVisible(rows_ != nullptr);
    if (focused) {
        shownWidget().setFocus();
    }
}

void TrafficDisplay::prepareAtStartup() {
    clear();
    setBackground(systemMenuColour());
    setEnabled(false);
}

void TrafficDisplay::showRunning() {
    setEnabled(true);
    setBackground(systemWindowColour());
    shownWidget().setFocus();
}

void TrafficDisplay::setActive(bool active) {
    setEnabled(active);
    if (active) {
        shownWidget().setFocus();
    }
}

void TrafficDisplay::clear() {
    textWidget_.clear();
    rowsWidget_.takeRebuilt();
}

void TrafficDisplay::showLog(TrafficLog& log) {
    textWidget_.takeLog(log);
    rowsWidget_.takeRebuilt();
    showRunning();
}

void TrafficDisplay::showReceived(const QByteArray& bytes) {
    textWidget_.append(bytes, TrafficLog::Direction::Received, nowMs());
    rowsWidget_.takeAppended();
}

void TrafficDisplay::echoSent(const QByteArray& bytes) {
    setActive(true);
    textWidget_.append(bytes, TrafficLog::Direction::Sent, nowMs());
    rowsWidget_.takeAppended();
}

void TrafficDisplay::echoAcknowledgement(const QByteArray& bytes) {
    echoSent(bytes);
}

void TrafficDisplay::setEnabled(bool enabled) {
    textWidget_.setEnabled(enabled);
    rowsWidget_.setEnabled(enabled);
}

void TrafficDisplay::setBackground(const QColor& colour) {
    setFieldBackground(&textWidget_, colour);
    setFieldBackground(&rowsWidget_, colour);
}

}  // namespace kalvor
