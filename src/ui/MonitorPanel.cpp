#include "ui/MonitorPanel.h"

#include "monitor/LineMonitor.h"
#include "monitor/RawSender.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace kalvor {

MonitorPanel::MonitorPanel(const Controls& controls, LineMonitor& monitor, RawSender& rawSender)
    : controls_(controls), monitor_(monitor), rawSender_(rawSender), pane_(*controls.pane) {
    timer_.setInterval(LineMonitor::TimerIntervalMs);
}

void MonitorPanel::prepareAtStartup() {
    pane_.prepareAtStartup();
    timer_.stop();
    controls_.stopButton->setEnabled(false);
}

void MonitorPanel::startMonitor() {
    monitor_.start();
    timer_.start();
    controls_.startButton->setEnabled(false);
    controls_.stopButton->setEnabled(true);
    pane_.showRunning();
}

void MonitorPanel::stopMonitor() {
    controls_.window->setFocus();
    timer_.stop();
    controls_.stopButton->setEnabled(false);
    controls_.startButton->setEnabled(true);
    pane_.moveEndToText();
}

void MonitorPanel::clearMonitor() {
    QTextEdit& pane = pane_.widget();
    if (controls_.stopButton->isEnabled()) {
        pane.setEnabled(true);
        pane.setFocus();
    } else {
        pane.setEnabled(false);
    }
    pane_.clear();
}

void MonitorPanel::monitorTick() {
    monitor_.tick(controls_.answerSensorsBox->isChecked(), pane_);
}

bool MonitorPanel::addCheckBytes() const {
    return controls_.addCheckByteItem->isChecked();
}

void MonitorPanel::sendText() {
    pane_.echoSent(rawSender_.sendText(controls_.textToSend->text(), addCheckBytes()));
}

void MonitorPanel::sendTextOnEnter() {
    sendText();
    // The echo took the focus to the pane.
    controls_.textToSend->setFocus();
}

void MonitorPanel::sendFile() {
    if (const auto sent = rawSender_.sendChosenFile(addCheckBytes())) {
        pane_.echoSent(*sent);
    } else {
        pane_.makeReadOnly();
    }
}

}  // namespace kalvor
