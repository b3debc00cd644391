#include "LineMonitor.h"

#include "Clock.h"
#include "CommandTemplates.h"
#include "Controls.h"
#include "FrameExchange.h"
#include "Notifier.h"
#include "SerialPort.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>

LineMonitor::LineMonitor(QWidget& window, FrameExchange& exchange, Notifier& notifier)
    : window_(window),
      exchange_(exchange),
      pane_(*control<QTextEdit>(window, "RichEdit1")),
      startButton_(control<QPushButton>(window, "Button10")),
      stopButton_(control<QPushButton>(window, "Button13")),
      answerSensorsBox_(control<QCheckBox>(window, "CheckBox26")) {
    Timer1.setInterval(TimerIntervalMs);
    connect(&Timer1, &QTimer::timeout, this,
            reportingFailures(notifier, [this] { Timer1Timer(); }));
    connect(startButton_, &QPushButton::clicked, this,
            reportingFailures(notifier, [this] { Button10Click(); }));
    connect(stopButton_, &QPushButton::clicked, this,
            reportingFailures(notifier, [this] { Button13Click(); }));
    connect(control<QPushButton>(window, "Button11"), &QPushButton::clicked, this,
            reportingFailures(notifier, [this] { Button11Click(); }));
}

void LineMonitor::prepareAtStartup() {
    pane_.prepareAtStartup();
    Timer1.stop();
    stopButton_->setEnabled(false);
}

void LineMonitor::Button10Click() {
    // Whatever arrived while nobody watched is never shown.
    exchange_.port().PurgeInput();
    Timer1.start();
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    pane_.showRunning();
}

void LineMonitor::Button13Click() {
    window_.setFocus();
    Timer1.stop();
    stopButton_->setEnabled(false);
    startButton_->setEnabled(true);
    pane_.MonitorEnd = pane_.textLength();
}

void LineMonitor::Button11Click() {
    QTextEdit& pane = pane_.widget();
    if (stopButton_->isEnabled()) {
        pane.setEnabled(true);
        pane.setFocus();
    } else {
        pane.setEnabled(false);
    }
    pane_.clear();
}

void LineMonitor::Timer1Timer() {
    Clock& clock = exchange_.clock();
    // Someone sleeps between reads of the line, an exchange or this very tick: what it waits
    // for is not ours to take.
    if (clock.waiting()) {
        return;
    }
    SerialPort& port = exchange_.port();
    recogniser_.reset();
    const std::int64_t started = clock.nowUs();
    // What one tick takes goes into the pane as one run; only an acknowledgement's echo,
    // which must follow the packet it answers, splits it.
    QByteArray received;
    std::uint8_t byte = 0;
    while (port.ReadByte(byte, ReadWaitMs)) {
        received.append(char(byte));
        if (answerSensorsBox_->isChecked()) {
            if (const auto index = recogniser_.feed(byte)) {
                pane_.showReceived(received);
                received.clear();
                acknowledge(*index);
            }
        }
        if (clock.nowUs() - started >= std::int64_t(TickLimitMs) * 1000) {
            break;
        }
    }
    pane_.showReceived(received);
}

void LineMonitor::acknowledge(std::uint8_t index) {
    const QByteArray acknowledgement = acknowledgeTemplate();
    // An acknowledgement that goes unanswered is not reported.
    exchange_.SendFrame(acknowledgement, index, FrameExchange::AfterPreamble);
    const QByteArray frame =
        FrameExchange::buildFrame(acknowledgement, index, FrameExchange::AfterPreamble);
    pane_.echoAcknowledgement(frame.chopped(1));  // shown without its check byte
}
