#pragma once

#include "monitor/LineMonitor.h"

#include <QByteArray>
#include <QColor>

class QTextEdit;

namespace kalvor {

// The monitor pane at the bottom of the main window: received bytes in black, sent bytes in
// red, each run inserted where the last append ended.
class MonitorPane : public MonitorView {
public:
    static const QColor ReceivedColour;
    static const QColor SentColour;

    explicit MonitorPane(QTextEdit& pane);

    QTextEdit& widget() { return pane_; }
    // The character count of the pane's whole text.
    int textLength() const;
    // Where the next run goes in.
    int monitorEnd() const { return monitorEnd_; }
    // The next run goes in at the end of the text, after whatever the user typed.
    void moveEndToText() { monitorEnd_ = textLength(); }

    // Empty, menu-coloured and disabled, as before the monitor was ever started.
    void prepareAtStartup();
    // Enabled in the window colour, with the keyboard focus: the monitor is running.
    void showRunning();
    void clear();

    // Received bytes go in at the monitor's end in black.
    void showReceived(const QByteArray& bytes) override;
    // Sent bytes go in at the monitor's end in red; the pane is read-only from then on.
    void echoSent(const QByteArray& bytes);
    // A sensor acknowledgement goes in at the end of the text in red; read-only from then on.
    void echoAcknowledgement(const QByteArray& bytes) override;
    void makeReadOnly();

private:
    void insert(int position, const QByteArray& bytes, const QColor& colour);
    void focusForEcho();

    QTextEdit& pane_;
    int monitorEnd_ = 0;
};

}  // namespace kalvor
