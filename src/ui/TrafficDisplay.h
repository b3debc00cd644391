#pragma once

#include "monitor/LineMonitor.h"
#include "monitor/TrafficRows.h"

#include <QByteArray>
#include <QtGlobal>
#include <memory>

class QColor;
class QWidget;

namespace kalvor {

class TrafficTextWidget;
class TrafficRowsWidget;

// How the monitor pane shows the traffic it holds; the plain text is what the pane always was.
enum class TrafficView { Text, Hex, TimeStamps, Frames };

// The rows `view` reads `log` as, `columns` characters wide; null for the plain text.
std::unique_ptr<TrafficRows> viewRows(TrafficView view, const TrafficLog& log, int columns);

// The monitor pane at the bottom of the main window: received bytes in black, sent bytes in
// red, each run after the last. Nobody types into the pane, so the next run always goes in at
// the end of its text. The other views read the same held bytes as rows, in a pane of their
// own in the same place.
class TrafficDisplay : public MonitorView {
public:
    TrafficDisplay(TrafficTextWidget& text, TrafficRowsWidget& rowsWidget);
    ~TrafficDisplay() override;

    TrafficTextWidget& textWidget() { return textWidget_; }
    TrafficRowsWidget& rowsWidget() { return rowsWidget_; }
    // The pane of the present view.
    QWidget& shownWidget();
    // Where the next run goes in: the character count of the pane's whole text.
    qint64 monitorEnd() const;

    TrafficView view() const { return view_; }
    // Shows the held traffic the new way; nothing held changes.
    void setView(TrafficView view);
    // The present view's rows; null in the text view.
    const TrafficRows* rows() const { return rows_.get(); }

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

private:
    void setEnabled(bool enabled);
    void setBackground(const QColor& colour);

    TrafficTextWidget& textWidget_;
    TrafficRowsWidget& rowsWidget_;
    TrafficView view_ = TrafficView::Text;
    std::unique_ptr<TrafficRows> rows_;
};

}  // namespace kalvor
