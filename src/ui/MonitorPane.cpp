#include "ui/MonitorPane.h"

#include "monitor/PaneText.h"
#include "ui/FieldColours.h"

#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

namespace kalvor {

const QColor MonitorPane::ReceivedColour = QColor(0, 0, 0);
const QColor MonitorPane::SentColour = QColor(255, 0, 0);

MonitorPane::MonitorPane(QTextEdit& pane) : pane_(pane) {
    // A shift of traffic would otherwise be kept twice, once more as undo steps.
    pane_.document()->setUndoRedoEnabled(false);
}

int MonitorPane::textLength() const {
    return pane_.document()->characterCount() - 1;
}

void MonitorPane::prepareAtStartup() {
    clear();
    setFieldBackground(&pane_, systemMenuColour());
    pane_.setEnabled(false);
}

void MonitorPane::showRunning() {
    pane_.setEnabled(true);
    setFieldBackground(&pane_, systemWindowColour());
    pane_.setFocus();
}

void MonitorPane::clear() {
    pane_.clear();
    pane_.moveCursor(QTextCursor::Start);
    pane_.setTextColor(ReceivedColour);
    monitorEnd_ = 0;
}

void MonitorPane::showReceived(const QByteArray& bytes) {
    insert(monitorEnd_, bytes, ReceivedColour);
    monitorEnd_ = textLength();
}

void MonitorPane::echoSent(const QByteArray& bytes) {
    focusForEcho();
    insert(monitorEnd_, bytes, SentColour);
    monitorEnd_ = textLength();
    makeReadOnly();
}

void MonitorPane::echoAcknowledgement(const QByteArray& bytes) {
    focusForEcho();
    insert(textLength(), bytes, SentColour);
    monitorEnd_ = textLength();
    makeReadOnly();
}

void MonitorPane::makeReadOnly() {
    pane_.setReadOnly(true);
}

void MonitorPane::focusForEcho() {
    pane_.setEnabled(true);
    pane_.setFocus();
}

void MonitorPane::insert(int position, const QByteArray& bytes, const QColor& colour) {
    if (bytes.isEmpty()) {
        return;
    }
    QTextCursor caret = pane_.textCursor();
    // Text the user deleted since the last append can leave monitorEnd_ past the end.
    caret.setPosition(std::min(position, textLength()));
    QTextCharFormat format;
    format.setForeground(colour);
    caret.insertText(paneText(bytes, caret.positionInBlock()), format);
    pane_.setTextCursor(caret);
    // What the user types next is black again.
    pane_.setTextColor(ReceivedColour);
}

}  // namespace kalvor
