#include "ui/WindowThread.h"

namespace kalvor {

void WindowThreadNotifier::showMessage(const QString& text) {
    if (!closing_) {
        onWindowThread([this, &text] { notifier_.showMessage(text); });
    }
}

int WindowThreadServiceView::checkedIndex() {
    return onWindowThread([this] { return view_.checkedIndex(); });
}
int WindowThreadServiceView::lastIndex() const {
    return onWindowThread([this] { return view_.lastIndex(); });
}
void WindowThreadServiceView::clearSettings() {
    onWindowThread([this] { view_.clearSettings(); });
}
void WindowThreadServiceView::showSettings(const ControllerSettings& settings) {
    onWindowThread([this, &settings] { view_.showSettings(settings); });
}
void WindowThreadServiceView::clearOfflineSettings() {
    onWindowThread([this] { view_.clearOfflineSettings(); });
}
void WindowThreadServiceView::showOfflineSettings(const OfflineSettings& settings) {
    onWindowThread([this, &settings] { view_.showOfflineSettings(settings); });
}
void WindowThreadServiceView::showRestartWait(const QString& caption) {
    onWindowThread([this, &caption] { view_.showRestartWait(caption); });
}
void WindowThreadServiceView::hideRestartWait() {
    onWindowThread([this] { view_.hideRestartWait(); });
}
void WindowThreadServiceView::tickDefaultIndex() {
    onWindowThread([this] { view_.tickDefaultIndex(); });
}
void WindowThreadServiceView::lockOnDefaultIndex() {
    onWindowThread([this] { view_.lockOnDefaultIndex(); });
}
void WindowThreadServiceView::setLastIndex(int index) {
    onWindowThread([this, index] { view_.setLastIndex(index); });
}
void WindowThreadServiceView::showMemoryTest() {
    onWindowThread([this] { view_.showMemoryTest(); });
}
void WindowThreadServiceView::closeMemoryTest() {
    onWindowThread([this] { view_.closeMemoryTest(); });
}

void WindowThreadTransferTestView::transferTestStarts(int progressSteps) {
    onWindowThread([this, progressSteps] { view_.transferTestStarts(progressSteps); });
}
void WindowThreadTransferTestView::transferProgressStep() {
    onWindowThread([this] { view_.transferProgressStep(); });
}
void WindowThreadTransferTestView::transferTestFailed() {
    onWindowThread([this] { view_.transferTestFailed(); });
}
void WindowThreadTransferTestView::transferTestPassed() {
    onWindowThread([this] { view_.transferTestPassed(); });
}
void WindowThreadTransferTestView::transferTestErrors(int rejected, int corrupted) {
    onWindowThread([this, rejected, corrupted] { view_.transferTestErrors(rejected, corrupted); });
}
void WindowThreadTransferTestView::transferTestStopped(int rejected, int corrupted) {
    onWindowThread([this, rejected, corrupted] { view_.transferTestStopped(rejected, corrupted); });
}

void WindowThreadLineScanView::scanStarts(int indexCount) {
    postToWindowThread(&window_, [&view = view_, indexCount] { view.scanStarts(indexCount); });
}
void WindowThreadLineScanView::indexesProbed(int probed) {
    postToWindowThread(&window_, [&view = view_, probed] { view.indexesProbed(probed); });
}
void WindowThreadLineScanView::found(const ScanFinding& finding) {
    postToWindowThread(&window_, [&view = view_, finding] { view.found(finding); });
}

void WindowThreadCommissioningView::terminalWriteStarts(std::uint8_t index) {
    postToWindowThread(&window_, [&view = view_, index] { view.terminalWriteStarts(index); });
}
void WindowThreadCommissioningView::terminalWritten(std::uint8_t index,
                                                    const TerminalWriteResult& result) {
    postToWindowThread(&window_,
                       [&view = view_, index, result] { view.terminalWritten(index, result); });
}

void WindowThreadMonitorView::showReceived(const QByteArray& bytes) {
    onWindowThread([this, &bytes] { view_.showReceived(bytes); });
}
void WindowThreadMonitorView::echoAcknowledgement(const QByteArray& bytes) {
    onWindowThread([this, &bytes] { view_.echoAcknowledgement(bytes); });
}

}  // namespace kalvor
