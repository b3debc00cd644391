/*
 * Feeds one TrafficLog to two views: a text widget, and a rows view whose model_ reads the same
 * log. Only the view that matches the current TrafficView is visible. Every append goes into log_
 * first, then each view takes the appended part, while clear and showLog make both rebuild.
 * Enabling, background and focus apply to both views together, and the rows view stays enabled
 * while the log holds anything.
 */
#include "ui/TrafficDisplay.h"

#include "ui/FieldColours.h"
#include "ui/TrafficRowsView.h"
#include "ui/TrafficTextWidget.h"

#include <QDateTime>

namespace kalvor {

namespace {

// Grey, for note rows.
const QColor NoteColour(128, 128, 128);
// The program's own exchanges, apart from the monitor's black and red.
const QColor ProgramReceivedColour(0, 0, 192);
const QColor ProgramSentColour(192, 0, 192);

// Wall-clock milliseconds since the epoch, stamped on monitor traffic.
qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

TrafficDisplay::TrafficDisplay(TrafficLog& log, TrafficTextWidget& text, TrafficRowsView& rowsView)
    : log_(log), textWidget_(text), rowsView_(rowsView), model_(log) {
    textWidget_.observe(log_);
    // In the order of TrafficRows::Ink.
    model_.setInkColours({QVariant(TrafficTextWidget::ReceivedColour),
                          QVariant(TrafficTextWidget::SentColour), QVariant(NoteColour),
                          QVariant(ProgramReceivedColour), QVariant(ProgramSentColour)});
    // The rows view starts hidden, matching a model whose view is text.
    rowsView_.setRowsModel(&model_);
    rowsView_.hide();
}

TrafficDisplay::~TrafficDisplay() {
    // Detached so rowsView_ is not left pointing at model_, which is destroyed with this object.
    rowsView_.setRowsModel(nullptr);
}

QWidget& TrafficDisplay::shownWidget() {
    // model_.view() alone decides which view counts as current.
    return view() == TrafficView::Text ? static_cast<QWidget&>(textWidget_) : rowsView_;
}

qint64 TrafficDisplay::monitorEnd() const {
    return textWidget_.characterCount();
}

void TrafficDisplay::setView(TrafficView view) {
    if (view == model_.view()) {
        return;
    }
    // Asked of the window: the pane has the window's focus even while the window is inactive.
    const bool focused = textWidget_.window()->focusWidget() == &shownWidget();
    // Changed first, because shownWidget reads the view from model_.
    model_.setView(view);
    textWidget_.setVisible(view == TrafficView::Text);
    rowsView_.setVisible(view != TrafficView::Text);
    // Focus moves to the newly shown widget only if the old one had it.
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
    // Both the text and the log are emptied before model_ rebuilds, so the model rebuilds from an
    // empty log.
    log_.clear();
    model_.takeRebuilt();
}

void TrafficDisplay::showLog(TrafficLog& log) {
    textWidget_.clear();
    log_.clear();
    // log_ was just emptied, so after the swap the caller's log is left empty and log_ holds its
    // entries.
    log_.swap(log);
    textWidget_.takeRebuilt();
    model_.takeRebuilt();
    showRunning();
}

void TrafficDisplay::showReceived(const QByteArray& bytes) {
    append(bytes, TrafficLog::Direction::Received, nowMs(), TrafficLog::Origin::Monitor);
}

void TrafficDisplay::echoSent(const QByteArray& bytes) {
    // A send enables the pane even while the monitor is stopped.
    setActive(true);
    append(bytes, TrafficLog::Direction::Sent, nowMs(), TrafficLog::Origin::Monitor);
}

void TrafficDisplay::recordExchange(const QByteArray& bytes, TrafficLog::Direction direction,
                                    qint64 timeMs) {
    append(bytes, direction, timeMs, TrafficLog::Origin::Program);
    // The rows views take the program's exchanges whether or not the monitor was ever started.
    rowsView_.setEnabled(true);
}

void TrafficDisplay::append(const QByteArray& bytes, TrafficLog::Direction direction, qint64 timeMs,
                            TrafficLog::Origin origin) {
    log_.append(bytes, direction, timeMs, origin);
    // Each view takes only the new entry, after the log holds it.
    textWidget_.takeAppended();
    model_.takeAppended();
}

void TrafficDisplay::echoAcknowledgement(const QByteArray& bytes) {
    // Shown as any other monitor send.
    echoSent(bytes);
}

void TrafficDisplay::setEnabled(bool enabled) {
    textWidget_.setEnabled(enabled);
    // A log with entries keeps the rows view enabled while the monitor is disabled.
    rowsView_.setEnabled(enabled || !log_.isEmpty());
}

void TrafficDisplay::setBackground(const QColor& colour) {
    setFieldBackground(&textWidget_, colour);
    setFieldBackground(&rowsView_, colour);
}

}  // namespace kalvor
