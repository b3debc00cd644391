#pragma once

#include "monitor/JournalWriterThread.h"
#include "ui/TrafficDisplay.h"
#include "ui/WindowThread.h"

#include <QObject>
#include <QTimer>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kalvor {

class LineControls;
class LineMonitor;
class RawSender;
class FileChooser;
class TrafficTextWidget;
class TrafficRowsView;

// The main window's monitor group: while started, a timer has the line worker move what the
// line received into the pane and, when asked, acknowledge the terminals' sensor packets; raw
// sends go out from the worker and are echoed in the pane.
class MonitorControls : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget* window;
        TrafficTextWidget* textWidget;
        TrafficRowsView* rowsView;  // the other views, in the pane's place
        QPushButton* startButton;
        QPushButton* stopButton;
        QCheckBox* answerSensorsBox;
        QLineEdit* textToSend;
        QAction* addCheckByteItem;  // a check mark that toggles itself on every click
    };
    struct Line {
        LineWorker& worker;
        LineMonitor& monitor;
        TrafficLog& traffic;
        RawSender& rawSender;
        Notifier& notifier;  // for the worker's messages
        FileChooser& fileChooser;
    };

    MonitorControls(const Controls& controls, const Line& line, LineControls& lineControls);

    TrafficDisplay& display() { return display_; }
    JournalWriterThread& journalWriter() { return journalWriter_; }
    QTimer& timer() { return timer_; }

    // Never started, pane empty.
    void prepareAtStartup();

    void startMonitor();
    // Also ends a "Send File" on its way.
    void stopMonitor();
    void clearMonitor();
    void monitorTick();

    void sendText();
    // Enter in the text field sends as "Send Str" does, and the typing goes on there.
    void sendTextOnEnter();
    void sendFile();
    // Writes the held traffic to a file the user names: the bytes, the present view's text, or
    // pcapng. The file is written on the journal writer's thread from the traffic held at the
    // call; a failure is told once the writing has ended.
    void saveLog();
    // Shows a journal the user chooses in place of the held traffic, the monitor stopped. A
    // file that is not a journal, or not whole, is refused and the pane keeps what it had.
    void openLog();
    // The file name of the journal the pane shows, until the monitor starts again or the pane
    // is cleared; empty while the pane shows the line.
    const QString& shownJournal() const { return shownJournal_; }
    // Where the traffic comes from, for the journals saved in pcapng.
    void setPortName(const QString& portName) { portName_ = portName; }

Q_SIGNALS:
    void shownJournalChanged();

private:
    bool addCheckBytes() const;
    // Sends the text in the field; `typingGoesOn`, if given, has the focus after the echo.
    void sendTextThenFocus(QWidget* typingGoesOn);
    // Shows the bytes sent, which takes the focus to the pane; `focusAfter`, if given, has it
    // back afterwards: the echo comes once the line has sent, and the user may be typing on.
    void echoFromWorker(const QByteArray& bytes, QWidget* focusAfter = nullptr);
    void setShownJournal(const QString& fileName);

    Controls controls_;
    Line line_;
    LineControls& lineControls_;
    TrafficDisplay display_;
    WindowThreadMonitorView displayFromWorker_;
    QTimer timer_;
    // The monitor's Stop ends a Send File, and no other job.
    LineWorker::JobId sendFileJob_ = 0;
    QString shownJournal_;
    QString portName_;
    // Last, so that a save under way ends before anything it uses goes; a file left
    // half-written would leave its temporary file behind.
    JournalWriterThread journalWriter_;
};

}  // namespace kalvor
