#pragma once

#include "ui/MonitorPane.h"

#include <QObject>
#include <QTimer>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

namespace kalvor {

class LineMonitor;
class RawSender;

// The main window's monitor group: while started, a timer moves what the line received into
// the pane and, when asked, acknowledges the terminals' sensor packets; raw sends are echoed
// in the pane.
class MonitorPanel : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget* window;
        QTextEdit* pane;
        QPushButton* startButton;
        QPushButton* stopButton;
        QCheckBox* answerSensorsBox;
        QLineEdit* textToSend;
        QAction* addCheckByteItem;  // a check mark that toggles itself on every click
    };

    MonitorPanel(const Controls& controls, LineMonitor& monitor, RawSender& rawSender);

    MonitorPane& pane() { return pane_; }
    QTimer& timer() { return timer_; }

    // Never started, pane empty.
    void prepareAtStartup();

    void startMonitor();
    void stopMonitor();
    void clearMonitor();
    void monitorTick();

    void sendText();
    // Enter in the text field sends as "Send Str" does, and the typing goes on there.
    void sendTextOnEnter();
    // Throws when the chosen file cannot be opened.
    void sendFile();

private:
    bool addCheckBytes() const;

    Controls controls_;
    LineMonitor& monitor_;
    RawSender& rawSender_;
    MonitorPane pane_;
    QTimer timer_;
};

}  // namespace kalvor
