#pragma once

#include "monitor/LineMonitor.h"
#include "monitor/TrafficRowsModel.h"

#include <QByteArray>
#include <QtGlobal>

class QColor;
class QWidget;

namespace kalvor {

class TrafficTextWidget;
class TrafficRowsView;

// The monitor pane at the bottom of the main window: received bytes in black, sent bytes in
// red, each run after the last. Nobody types into the pane, so the next run always goes in at
// the end of its text. The other views read the same log as rows, in a table of their own in the
// same place, and show the program's own exchanges as well.
class TrafficDisplay : public MonitorView {
public:
    // Shows `log`, which the program keeps; every change to it goes through here.
    TrafficDisplay(TrafficLog& log, TrafficTextWidget& text, TrafficRowsView& rowsView);
    ~TrafficDisplay() override;

    const TrafficLog& log() const { return log_; }
    TrafficTextWidget& textWidget() { return textWidget_; }
    TrafficRowsView& rowsView() { return rowsView_; }
    // The pane of the present view.
    QWidget& shownWidget();
    // Where the next run goes in: the character count of the pane's whole text.
    qint64 monitorEnd() const;

    TrafficView view() const { return model_.view(); }
    // Shows the held traffic the new way; nothing held changes.
    void setView(TrafficView view);
    TrafficRowsModel& rowsModel() { return model_; }

    // Empty, menu-coloured and disabled, as before the monitor was ever started.
    void prepareAtStartup();
    // Enabled in the window colour, with the keyboard focus: the monitor is running.
    void showRunning();
    // Enabled with the focus, or disabled.
    void setActive(bool active);
    void clear();
    // Shows the traffic of `log` in place of what was held, in the window colour with the
    // focus; `log` is left empty.
    void showLog(TrafficLog& log);

    // Received bytes go in in black.
    void showReceived(const QByteArray& bytes) override;
    // Sent bytes go in in red, with the pane enabled and focused.
    void echoSent(const QByteArray& bytes);
    // A sensor acknowledgement goes in in red, as a sent run.
    void echoAcknowledgement(const QByteArray& bytes) override;
    // A run of the program's own exchanges: in the rows views only, marked as the program's.
    void recordExchange(const QByteArray& bytes, TrafficLog::Direction direction, qint64 timeMs);

private:
    void append(const QByteArray& bytes, TrafficLog::Direction direction, qint64 timeMs,
                TrafficLog::Origin origin);
    void setEnabled(bool enabled);
    void setBackground(const QColor& colour);

    TrafficLog& log_;
    TrafficTextWidget& textWidget_;
    TrafficRowsView& rowsView_;
    TrafficRowsModel model_;
};

}  // namespace kalvor
