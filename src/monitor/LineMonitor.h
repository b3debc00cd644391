#pragma once

#include "MonitorPane.h"
#include "SensorPacketRecogniser.h"

#include <QObject>
#include <QTimer>
#include <cstdint>

class FrameExchange;
class Notifier;
class QCheckBox;
class QPushButton;
class QWidget;

// The line monitor: while started, a 100 ms timer moves what the line received into the
// monitor pane and, when asked, acknowledges the terminals' sensor packets.
class LineMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int TimerIntervalMs = 100;
    static constexpr int ReadWaitMs = 100;
    // Under continuous traffic a tick stops taking bytes after this long and leaves the rest
    // queued for the next one, so that the window still takes clicks.
    static constexpr int TickLimitMs = 2 * ReadWaitMs;

    LineMonitor(QWidget& window, FrameExchange& exchange, Notifier& notifier);

    MonitorPane& pane() { return pane_; }

    // The monitor's part of the main window's creation: never started, pane empty.
    void prepareAtStartup();

    void Button10Click();
    void Button13Click();
    void Button11Click();
    void Timer1Timer();

    QTimer Timer1;

private:
    void acknowledge(std::uint8_t index);

    QWidget& window_;
    FrameExchange& exchange_;
    MonitorPane pane_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QCheckBox* answerSensorsBox_;
    SensorPacketRecogniser recogniser_;
};
