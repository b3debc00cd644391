/*
 * Runs the monitor group against a single text pane. Starting posts the monitor's start to the
 * line worker and runs a timer whose ticks are posted only while the worker is idle. Text and file
 * sends run on the worker, and the bytes sent are echoed in the pane. The Stop button serves both
 * the monitor and a file being sent, so its enabled state tells whether either is under way.
 */
#include "ui/MonitorPanel.h"

#include "monitor/LineMonitor.h"
#include "monitor/RawSender.h"
#include "serial/LineWorker.h"
#include "ui/LineControls.h"
#include "ui/TrafficPane.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace kalvor {

MonitorPanel::MonitorPanel(const Controls& controls, const Line& line, LineControls& lineControls)
    : controls_(controls),
      line_(line),
      lineControls_(lineControls),
      pane_(*controls.pane),
      paneFromWorker_(pane_) {
    // The ticks come at the monitor's own interval; the timer only starts with startMonitor.
    timer_.setInterval(LineMonitor::TimerIntervalMs);
}

void MonitorPanel::prepareAtStartup() {
    pane_.prepareAtStartup();
    timer_.stop();
    // A disabled Stop marks the monitor as not running, which clearMonitor reads.
    controls_.stopButton->setEnabled(false);
}

void MonitorPanel::startMonitor() {
    line_.worker.post([this] { line_.monitor.start(); });
    timer_.start();
    lineControls_.setEnabled(controls_.startButton, false);
    controls_.stopButton->setEnabled(true);
    pane_.showRunning();
}

void MonitorPanel::stopMonitor() {
    line_.worker.requestStop();
    controls_.window->setFocus();
    timer_.stop();
    controls_.stopButton->setEnabled(false);
    lineControls_.setEnabled(controls_.startButton, true);
}

void MonitorPanel::clearMonitor() {
    TrafficPane& pane = pane_.widget();
    // Stop is enabled while the monitor runs or a file is being sent; only then is the pane
    // enabled and focused.
    if (controls_.stopButton->isEnabled()) {
        pane.setEnabled(true);
        pane.setFocus();
    } else {
        pane.setEnabled(false);
    }
    pane_.clear();
}

void MonitorPanel::monitorTick() {
    // A tick is skipped while other line work runs: what that work waits for is not ours.
    const bool answerSensors = controls_.answerSensorsBox->isChecked();
    // The check box is read on the window thread and its value captured, so the worker never
    // touches the widget.
    line_.worker.postIfIdle(
        [this, answerSensors] { line_.monitor.tick(answerSensors, paneFromWorker_); });
}

bool MonitorPanel::addCheckBytes() const {
    return controls_.addCheckByteItem->isChecked();
}

void MonitorPanel::echoFromWorker(const QByteArray& bytes) {
    onWindowThread([this, &bytes] { pane_.echoSent(bytes); });
}

void MonitorPanel::sendText() {
    // Refused while an operation such as Send File holds the line; the text and the check-byte
    // choice are read now, on the window thread.
    if (line_.worker.operationActive()) {
        return;
    }
    line_.worker.post(reportingFailures(
        line_.notifier, [this, text = controls_.textToSend->text(), add = addCheckBytes()] {
            echoFromWorker(line_.rawSender.sendText(text, add));
        }));
}

void MonitorPanel::sendTextOnEnter() {
    sendText();
    // The echo took the focus to the pane.
    controls_.textToSend->setFocus();
}

void MonitorPanel::sendFile() {
    const auto path = line_.rawSender.chooseFile();
    if (!path) {
        return;
    }
    // The monitor's Stop ends the sending, whether or not the monitor runs.
    controls_.stopButton->setEnabled(true);
    const bool started = line_.worker.startOperation(
        reportingFailures(line_.notifier,
                          [this, path = *path, add = addCheckBytes()] {
                              line_.rawSender.sendFile(path, add, [this](const QByteArray& sent) {
                                  echoFromWorker(sent);
                              });
                              echoFromWorker(QByteArray());
                          }),
        [this] { controls_.stopButton->setEnabled(timer_.isActive()); });
    // A refused start leaves no send to stop, so Stop goes back at once to the monitor's state.
    if (!started) {
        controls_.stopButton->setEnabled(timer_.isActive());
    }
}

}  // namespace kalvor
