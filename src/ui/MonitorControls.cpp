/*
 * Drives the monitor group from the window thread. Starting posts the monitor's start to the line
 * worker and runs a timer whose ticks post monitor ticks; the worker reports back through a
 * window-thread view of the display. Text and file sends run on the worker, and each echo is
 * handed back to the window thread to show in the pane. Journals are saved on a separate writer
 * thread from a snapshot of the log, and opened on the window thread in place of the held traffic.
 * The shown journal's name is kept so that shownJournalChanged can tell listeners when it changes.
 */
#include "ui/MonitorControls.h"

#include "monitor/FileChooser.h"
#include "monitor/LineMonitor.h"
#include "monitor/RawSender.h"
#include "monitor/TrafficFile.h"
#include "serial/LineWorker.h"
#include "ui/LineControls.h"
#include "ui/TrafficTextWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace kalvor {

MonitorControls::MonitorControls(const Controls& controls, const Line& line,
                                 LineControls& lineControls)
    : controls_(controls),
      line_(line),
      lineControls_(lineControls),
      display_(line.traffic, *controls.textWidget, *controls.rowsView),
      displayFromWorker_(display_, line.worker) {
    // The ticks come at the monitor's own interval; the timer only starts with startMonitor.
    timer_.setInterval(LineMonitor::TimerIntervalMs);
}

void MonitorControls::prepareAtStartup() {
    display_.prepareAtStartup();
    timer_.stop();
    // A disabled Stop also marks the monitor as not running: clearMonitor and openLog read its
    // enabled state.
    controls_.stopButton->setEnabled(false);
}

void MonitorControls::startMonitor() {
    line_.worker.post([this] { line_.monitor.start(); });
    timer_.start();
    lineControls_.setEnabled(controls_.startButton, false);
    controls_.stopButton->setEnabled(true);
    display_.showRunning();
    // Going back to the line clears any journal name shown.
    setShownJournal(QString());
}

void MonitorControls::stopMonitor() {
    // Only the Send File job is named here; the monitoring itself ends with the timer, since no
    // more ticks are posted.
    line_.worker.requestStop(sendFileJob_);
    // The focus leaves the pane and the Stop button, which is disabled next.
    controls_.window->setFocus();
    timer_.stop();
    controls_.stopButton->setEnabled(false);
    lineControls_.setEnabled(controls_.startButton, true);
}

void MonitorControls::clearMonitor() {
    // Stop is enabled while the monitor runs or a file is being sent; only then is the pane
    // enabled and focused.
    display_.setActive(controls_.stopButton->isEnabled());
    display_.clear();
    setShownJournal(QString());
}

void MonitorControls::monitorTick() {
    // A tick is skipped while other line work runs: what that work waits for is not ours.
    const bool answerSensors = controls_.answerSensorsBox->isChecked();
    // The check box is read here, on the window thread, and its value captured, so the worker
    // never touches the widget.
    line_.worker.postTick(
        [this, answerSensors] { line_.monitor.tick(answerSensors, displayFromWorker_); });
}

bool MonitorControls::addCheckBytes() const {
    return controls_.addCheckByteItem->isChecked();
}

void MonitorControls::echoFromWorker(const QByteArray& bytes, QWidget* focusAfter) {
    // The bytes are captured by value, so the echo keeps its own copy until it runs on the window
    // thread. After echoSent takes the focus to the pane, focusAfter gets it back.
    line_.worker.reportToWindowAtOnce([this, bytes, focusAfter] {
        display_.echoSent(bytes);
        if (focusAfter != nullptr) {
            focusAfter->setFocus();
        }
    });
}

void MonitorControls::sendText() {
    sendTextThenFocus(nullptr);
}

void MonitorControls::sendTextOnEnter() {
    sendTextThenFocus(controls_.textToSend);
}

void MonitorControls::sendTextThenFocus(QWidget* typingGoesOn) {
    // Refused while an operation holds the line; the text and the check-byte choice are read now,
    // on the window thread.
    if (line_.worker.operationActive()) {
        return;
    }
    line_.worker.post(reportingFailures(line_.notifier, [this, text = controls_.textToSend->text(),
                                                         add = addCheckBytes(), typingGoesOn] {
        echoFromWorker(line_.rawSender.sendText(text, add), typingGoesOn);
    }));
}

void MonitorControls::sendFile() {
    const auto path = line_.rawSender.chooseFile();
    if (!path) {
        return;
    }
    // The monitor's Stop ends the sending, whether or not the monitor runs.
    controls_.stopButton->setEnabled(true);
    line_.worker.startOperation(
        reportingFailures(line_.notifier,
                          [this, path = *path, add = addCheckBytes()] {
                              line_.rawSender.sendFile(path, add, [this](const QByteArray& sent) {
                                  echoFromWorker(sent);
                              });
                              echoFromWorker(QByteArray());
                          }),
        [this] { controls_.stopButton->setEnabled(timer_.isActive()); }, &sendFileJob_);
    // A zero id means the worker refused to start the job, so Stop at once goes back to the
    // monitor's state.
    if (sendFileJob_ == 0) {
        controls_.stopButton->setEnabled(timer_.isActive());
    }
}

void MonitorControls::saveLog() {
    const FileChooser::SaveChoice choice =
        line_.fileChooser.chooseSaveFile(QStringLiteral("Сохранить журнал"), trafficFileFilters());
    // An empty path means the user cancelled.
    if (choice.path.isEmpty()) {
        return;
    }
    const TrafficFileChoice file = trafficFileChoice(choice.path, choice.filter);
    // Written off the window thread from the traffic as it is at the click: a long shift takes a
    // while to write, and the ticks go on showing the line meanwhile.
    journalWriter_.post([this, log = display_.log().snapshot(), view = display_.view(),
                         portName = portName_, file] {
        const std::unique_ptr<TrafficRows> rows = viewRows(view, *log);
        const QString failure = saveTraffic(*log, rows.get(), portName, file.format, file.path);
        // A successful save is silent.
        if (failure.isEmpty()) {
            return;
        }
        // The message box is opened on the window thread, not on the writer's.
        line_.worker.reportToWindowAtOnce([this, path = file.path, failure] {
            line_.notifier.showMessage(
                QStringLiteral("Журнал не сохранён в файл %1: %2").arg(path, failure));
        });
    });
}

void MonitorControls::openLog() {
    const QString path = line_.fileChooser.chooseFile(QStringLiteral("Открыть журнал"),
                                                      journalFileFilters(), QString());
    if (path.isEmpty()) {
        return;
    }
    // Read on the window thread: a journal of a long shift takes well under a second.
    TrafficLog log;
    // Loaded into a local log, so a refused file leaves the pane's traffic untouched.
    const QString problem = loadTraffic(path, log);
    if (!problem.isEmpty()) {
        line_.notifier.showMessage(
            QStringLiteral("Журнал не загружен из файла %1: %2").arg(path, problem));
        return;
    }
    // As the Stop button: the line's bytes would run on into the journal.
    if (controls_.stopButton->isEnabled()) {
        stopMonitor();
    }
    display_.showLog(log);
    // Only the file name, not its folder, becomes the shown journal.
    setShownJournal(QFileInfo(path).fileName());
}

void MonitorControls::setShownJournal(const QString& fileName) {
    // An unchanged name emits nothing; for example, a second start in a row sends no signal.
    if (fileName == shownJournal_) {
        return;
    }
    shownJournal_ = fileName;
    Q_EMIT shownJournalChanged();
}

}  // namespace kalvor
