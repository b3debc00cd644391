#include "ui/TrafficDisplay.h"

#include "ui/FieldColours.h"
#include "ui/TrafficRowsView.h"
#include "ui/TrafficTextWidget.h"

#include <QDateTime>

namespace kalvor {

namespace {

const QColor NoteColour(128, 128, 128);

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

TrafficDisplay::TrafficDisplay(TrafficTextWidget& text, TrafficRowsView& rowsView)
    : textWidget_(text), rowsView_(rowsView), model_(text.log()) {
    // In the order of TrafficRows::Ink.
    model_.setInkColours({QVariant(TrafficTextWidget::ReceivedColour),
                          QVariant(TrafficTextWidget::SentColour), QVariant(NoteColour)});
    rowsView_.setRowsModel(&model_);
    rowsView_.hide();
}

TrafficDisplay::~TrafficDisplay() {
    rowsView_.setRowsModel(nullptr);
}

QWidget& TrafficDisplay::shownWidget() {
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
    model_.setView(view);
    textWidget_.setVisible(view == TrafficView::Text);
    rowsView_.setVisible(view != TrafficView::Text);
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
    model_.takeRebuilt();
}

void TrafficDisplay::showLog(TrafficLog& log) {
    textWidget_.takeLog(log);
    model_.takeRebuilt();
    showRunning();
}

void TrafficDisplay::showReceived(const QByteArray& bytes) {
    textWidget_.append(bytes, TrafficLog::Direction::Received, nowMs());
    model_.takeAppended();
}

void TrafficDisplay::echoSent(const QByteArray& bytes) {
    setActive(true);
    textWidget_.append(bytes, TrafficLog::Direction::Sent, nowMs());
    model_.takeAppended();
}

void TrafficDisplay::echoAcknowledgement(const QByteArray& bytes) {
    echoSent(bytes);
}

void TrafficDisplay::setEnabled(bool enabled) {
    textWidget_.setEnabled(enabled);
    rowsView_.setEnabled(enabled);
}

void TrafficDisplay::setBackground(const QColor& colour) {
    setFieldBackground(&textWidget_, colour);
    setFieldBackground(&rowsView_, colour);
}

}  // namespace kalvor
