#pragma once

#include <QByteArray>
#include <QColor>

class QTextEdit;

// The monitor pane at the bottom of the main window: received bytes in black, sent bytes in
// red, each run inserted where the last append ended (MonitorEnd).
class MonitorPane {
public:
    static const QColor ReceivedColour;
    static const QColor SentColour;

    explicit MonitorPane(QTextEdit& pane);

    QTextEdit& widget() { return pane_; }
    // The character count of the pane's whole text.
    int textLength() const;

    // Empty, menu-coloured and disabled, as before the monitor was ever started.
    void prepareAtStartup();
    // Enabled in the window colour, with the keyboard focus: the monitor is running.
    void showRunning();
    void clear();

    // Received bytes go in at MonitorEnd in black.
    void showReceived(const QByteArray& bytes);
    // Sent bytes go in at MonitorEnd in red; the pane is read-only from then on.
    void echoSent(const QByteArray& bytes);
    // A sensor acknowledgement goes in at the end of the text in red; read-only from then on.
    void echoAcknowledgement(const QByteArray& bytes);
    void makeReadOnly();

    int MonitorEnd = 0;

private:
    void insert(int position, const QByteArray& bytes, const QColor& colour);
    void focusForEcho();

    QTextEdit& pane_;
};
