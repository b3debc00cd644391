#pragma once

#include "monitor/LineMonitor.h"

#include <QByteArray>
#include <QtGlobal>

namespace kalvor {

class TrafficPane;

// The monitor pane at the bottom of the main window: received bytes in black, sent bytes in
// red, each run after the last. Nobody types into the pane, so the next run always goes in at
// the end of its text.
class MonitorPane : public MonitorView {
public:
    explicit MonitorPane(TrafficPane& pane);

    TrafficPane& widget() { return pane_; }
    // Where the next run goes in: the character count of the pane's whole text.
    qint64 monitorEnd() const;

    // Empty, menu-coloured and disabled, as before the monitor was ever started.
    void prepareAtStartup();
    // Enabled in the window colour, with the keyboard focus: the monitor is running.
    void showRunning();
    void clear();

    // Received bytes go in in black.
    void showReceived(const QByteArray& bytes) override;
    // Sent bytes go in in red, with the pane enabled and focused.
    void echoSent(const QByteArray& bytes);
    // A sensor acknowledgement goes in in red, as a sent run.
    void echoAcknowledgement(const QByteArray& bytes) override;

private:
    void focusForEcho();

    TrafficPane& pane_;
};

}  // namespace kalvor
