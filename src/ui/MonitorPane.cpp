#include "ui/MonitorPane.h"

#include "ui/FieldColours.h"
#include "ui/TrafficPane.h"

#include <QDateTime>

namespace kalvor {

namespace {
qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}
}  // namespace

MonitorPane::MonitorPane(TrafficPane& pane) : pane_(pane) {}

qint64 MonitorPane::monitorEnd() const {
    return pane_.characterCount();
}

void MonitorPane::prepareAtStartup() {
    clear();
    setFieldBackground(&pane_, systemMenuColour());
    pane_.setEnabled(false);
}

void MonitorPane::showRunning() {
    pane_.setEnabled(true);
    setFieldBackground(&pane_, systemWindowColour());
    pane_.setFocus();
}

void MonitorPane::clear() {
    pane_.clear();
}

void MonitorPane::showReceived(const QByteArray& bytes) {
    pane_.append(bytes, TrafficLog::Direction::Received, nowMs());
}

void MonitorPane::echoSent(const QByteArray& bytes) {
    focusForEcho();
    pane_.append(bytes, TrafficLog::Direction::Sent, nowMs());
}

void MonitorPane::echoAcknowledgement(const QByteArray& bytes) {
    echoSent(bytes);
}

void MonitorPane::focusForEcho() {
    pane_.setEnabled(true);
    pane_.setFocus();
}

}  // namespace kalvor
