/*
 * Adapters between operations running on the line worker and the window's views. Each call becomes
 * a lambda that captures the target view by reference and the arguments by copy, and that lambda
 * is handed to the `LineWorker`. The referenced view must therefore stay alive until every lambda
 * handed over has run, and the copies keep the arguments independent of the caller's objects. The
 * notifier hands work over only while line work runs. The monitor's two reports take
 * `reportToWindowAtOnce`, and every other report takes `reportToWindow`.
 */
#include "ui/WindowThread.h"

namespace kalvor {

// Outside line work the call comes from the window's own code, so the message is shown directly
// with nothing to keep in order.
void WindowThreadNotifier::showMessage(const QString& text) {
    if (worker_.isLineWork()) {
        // The text is copied into the lambda because the report may run after this call returns.
        worker_.reportToWindow([&notifier = notifier_, text] { notifier.showMessage(text); });
    } else {
        notifier_.showMessage(text);
    }
}

void WindowThreadServiceView::clearSettings() {
    worker_.reportToWindow([&view = view_] { view.clearSettings(); });
}
// The settings are copied whole into the lambda, so the caller may change or drop its own copy as
// soon as this returns.
void WindowThreadServiceView::showSettings(std::uint8_t index, const ControllerSettings& settings) {
    worker_.reportToWindow(
        [&view = view_, index, settings] { view.showSettings(index, settings); });
}
void WindowThreadServiceView::clearOfflineSettings() {
    worker_.reportToWindow([&view = view_] { view.clearOfflineSettings(); });
}
void WindowThreadServiceView::showOfflineSettings(const OfflineSettings& settings) {
    worker_.reportToWindow([&view = view_, settings] { view.showOfflineSettings(settings); });
}
void WindowThreadServiceView::showRestartWait(const QString& caption) {
    worker_.reportToWindow([&view = view_, caption] { view.showRestartWait(caption); });
}
void WindowThreadServiceView::hideRestartWait() {
    worker_.reportToWindow([&view = view_] { view.hideRestartWait(); });
}
void WindowThreadServiceView::tickDefaultIndex() {
    worker_.reportToWindow([&view = view_] { view.tickDefaultIndex(); });
}
void WindowThreadServiceView::lockOnDefaultIndex() {
    worker_.reportToWindow([&view = view_] { view.lockOnDefaultIndex(); });
}
void WindowThreadServiceView::setLastIndex(int index) {
    worker_.reportToWindow([&view = view_, index] { view.setLastIndex(index); });
}
void WindowThreadServiceView::showMemoryTest() {
    worker_.reportToWindow([&view = view_] { view.showMemoryTest(); });
}
void WindowThreadServiceView::closeMemoryTest() {
    worker_.reportToWindow([&view = view_] { view.closeMemoryTest(); });
}

// The transfer test's reports all go through `reportToWindow`, so the window receives them in the
// order the worker made them.
void WindowThreadTransferTestView::transferTestStarts(int progressSteps) {
    worker_.reportToWindow(
        [&view = view_, progressSteps] { view.transferTestStarts(progressSteps); });
}
void WindowThreadTransferTestView::transferProgressStep() {
    worker_.reportToWindow([&view = view_] { view.transferProgressStep(); });
}
void WindowThreadTransferTestView::transferTestFailed() {
    worker_.reportToWindow([&view = view_] { view.transferTestFailed(); });
}
void WindowThreadTransferTestView::transferTestPassed() {
    worker_.reportToWindow([&view = view_] { view.transferTestPassed(); });
}
void WindowThreadTransferTestView::transferTestErrors(int rejected, int corrupted) {
    worker_.reportToWindow(
        [&view = view_, rejected, corrupted] { view.transferTestErrors(rejected, corrupted); });
}
void WindowThreadTransferTestView::transferTestStopped(int rejected, int corrupted) {
    worker_.reportToWindow(
        [&view = view_, rejected, corrupted] { view.transferTestStopped(rejected, corrupted); });
}

// The scan's count, progress and findings are captured by value, the same way as the service
// view's arguments.
void WindowThreadLineScanView::scanStarts(int indexCount) {
    worker_.reportToWindow([&view = view_, indexCount] { view.scanStarts(indexCount); });
}
void WindowThreadLineScanView::indexesProbed(int probed) {
    worker_.reportToWindow([&view = view_, probed] { view.indexesProbed(probed); });
}
void WindowThreadLineScanView::found(const ScanFinding& finding) {
    worker_.reportToWindow([&view = view_, finding] { view.found(finding); });
}

// The index and the write's result are copied, so the window sees the result exactly as it stood
// when the terminal was written.
void WindowThreadCommissioningView::terminalWriteStarts(std::uint8_t index) {
    worker_.reportToWindow([&view = view_, index] { view.terminalWriteStarts(index); });
}
void WindowThreadCommissioningView::terminalWritten(std::uint8_t index,
                                                    const TerminalWriteResult& result) {
    worker_.reportToWindow([&view = view_, index, result] { view.terminalWritten(index, result); });
}

// Unlike every other report, the monitor's take `reportToWindowAtOnce`; the received bytes are
// copied into the lambda.
void WindowThreadMonitorView::showReceived(const QByteArray& bytes) {
    worker_.reportToWindowAtOnce([&view = view_, bytes] { view.showReceived(bytes); });
}
void WindowThreadMonitorView::echoAcknowledgement(const QByteArray& bytes) {
    worker_.reportToWindowAtOnce([&view = view_, bytes] { view.echoAcknowledgement(bytes); });
}

}  // namespace kalvor
