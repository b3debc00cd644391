/*
 * Shows the monitor's traffic either in the text pane or in a rows pane that lays the same log out
 * as hex, time stamps or frames. The text pane holds the log. After each append or clear, the rows
 * pane is told to take the change in the rows object built over that log. Enabled state and
 * background are always set on both widgets together, so switching the view keeps the look.
 */
#include "ui/MonitorPane.h"

#include "monitor/FrameRows.h"
#include "monitor/HexRows.h"
#include "monitor/TimeStampRows.h"
#include "ui/FieldColours.h"
#include "ui/TrafficPane.h"
#include "ui/TrafficRowsPane.h"

#include <QDateTime>

namespace kalvor {

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The text view has no rows: a null result means the text pane itself is shown.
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
        // Columns apply only to rows views; the text view gives null.
        rows->setColumns(columns);
    }
    return rows;
}

MonitorPane::MonitorPane(TrafficPane& pane, TrafficRowsPane& rowsPane)
    : pane_(pane), rowsPane_(rowsPane) {
    rowsPane_.hide();
}

MonitorPane::~MonitorPane() {
    // Detached before rows_ is destroyed after this body, so the rows pane never holds freed rows.
    rowsPane_.setRows(nullptr);
}

QWidget& MonitorPane::shownWidget() {
    return view_ == TrafficView::Text ? static_cast<QWidget&>(pane_) : rowsPane_;
}

qint64 MonitorPane::monitorEnd() const {
    return pane_.characterCount();
}

void MonitorPane::setView(TrafficView view) {
    if (view == view_) {
        return;
    }
    // Asked of the window: the pane has the window's focus even while the window is inactive.
    const bool focused = pane_.window()->focusWidget() == &shownWidget();
    view_ = view;
    // Detached before rows_ is replaced, for the same reason as in the destructor.
    rowsPane_.setRows(nullptr);
    rows_ = rowsFor(view, pane_.log());
    rowsPane_.setRows(rows_.get());
    pane_.setVisible(rows_ == nullptr);
    rowsPane_.setVisible(rows_ != nullptr);
    if (focused) {
        shownWidget().setFocus();
    }
}

void MonitorPane::prepareAtStartup() {
    clear();
    setBackground(systemMenuColour());
    setEnabled(false);
}

void MonitorPane::showRunning() {
    setEnabled(true);
    setBackground(systemWindowColour());
    shownWidget().setFocus();
}

void MonitorPane::setActive(bool active) {
    setEnabled(active);
    if (active) {
        shownWidget().setFocus();
    }
}

void MonitorPane::clear() {
    pane_.clear();
    // With the log now empty, the rows pane rebuilds from nothing.
    rowsPane_.takeRebuilt();
}

void MonitorPane::showReceived(const QByteArray& bytes) {
    // Each run is stamped with the wall-clock time of its arrival in the pane.
    pane_.append(bytes, TrafficLog::Direction::Received, nowMs());
    rowsPane_.takeAppended();
}

void MonitorPane::echoSent(const QByteArray& bytes) {
    // An echo enables and focuses the pane even when the monitor is stopped, for example during a
    // Send File.
    setActive(true);
    pane_.append(bytes, TrafficLog::Direction::Sent, nowMs());
    rowsPane_.takeAppended();
}

void MonitorPane::echoAcknowledgement(const QByteArray& bytes) {
    echoSent(bytes);
}

void MonitorPane::setEnabled(bool enabled) {
    pane_.setEnabled(enabled);
    rowsPane_.setEnabled(enabled);
}

void MonitorPane::setBackground(const QColor& colour) {
    setFieldBackground(&pane_, colour);
    setFieldBackground(&rowsPane_, colour);
}

}  // namespace kalvor
