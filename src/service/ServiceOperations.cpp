/*
 * Runs the service commands that change or test a terminal through FrameExchange: setting and
 * cancelling its index, the factory reset, the master card command, the memory test and the
 * transfer test. Where another terminal could collide, each operation first probes the line. It
 * then sends one frame, waits fixed times for the terminal to settle or restart, and reports
 * through the Notifier and the view. A failed step ends the operation; setIndex and cancelIndex
 * mark which of their two steps failed with (1) or (2).
 */
#include "service/ServiceOperations.h"

#include "protocol/FrameExchange.h"
#include "protocol/HexText.h"
#include "protocol/Notifier.h"
#include "protocol/TerminalIndex.h"
#include "protocol/WireBytes.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"
#include "service/ServiceView.h"
#include "settings/OperationMessages.h"
#include "settings/SettingsCodec.h"
#include "settings/SettingsOperations.h"

namespace kalvor {

namespace {
const QString NoAnswer = QString::fromUtf8(messages::NoAnswer);
const QString IndexSet = QStringLiteral("Индекс терминала установлен!");
const QString SetIndexFailed1 = QStringLiteral("Ошибка установки индекса (1)!");
const QString SetIndexFailed2 = QStringLiteral("Ошибка установки индекса (2)!");
const QString CancelRefused =
    QStringLiteral("Индекс терминала отменить нельзя!  Терминал 'G' есть в линии!");
const QString CancelFailed1 = QStringLiteral("Ошибка отмены индекса контроллера (1)!");
const QString CancelFailed2 = QStringLiteral("Ошибка отмены индекса контроллера (2)!");
const QString IndexCancelled = QStringLiteral("Индекс терминала отменен!");
const QString CancelCaption = QStringLiteral("Отмена имени контроллера");
// The second sentence begins with a Latin T, as the program has always shown it.
const QString FactoryRefused =
    QStringLiteral("Начальный индекс 'G' установить нельзя! Tерминал 'G' есть в линии!");
const QString FactoryCaption = QStringLiteral("Установка исходных параметров");
const QString FactorySettingsSet = QStringLiteral("Исходные параметры установлены!");
const QString MasterCardSent = QStringLiteral("Команда на инициализацию отправлена!");
const QString MemoryFault = QStringLiteral("Ошибка записи данных в память терминала!");
const QString MemoryPassed = QStringLiteral("Тест памяти завершен успешно!");
}  // namespace

ServiceOperations::ServiceOperations(FrameExchange& exchange, SettingsOperations& settings,
                                     Notifier& notifier)
    : exchange_(exchange), settings_(settings), notifier_(notifier) {}

void ServiceOperations::setIndex(std::uint8_t index, ServiceView& view) {
    // A terminal already answering at the new index would collide with the one being renamed, so
    // nothing is sent.
    if (exchange_.probeTerminal(index)) {
        notifier_.showMessage(QStringLiteral("Индекс терминала установить нельзя! Терминал '") +
                              hexPair(index) + QStringLiteral("' уже есть в линии!"));
        return;
    }
    // The frame goes to the terminal at 'G'; the new index is its parameter, before the '?'.
    const QByteArray& setIndex = exchange_.templates().setIndex;
    if (!exchange_.sendFrame(setIndex, index, int(setIndex.size()))) {
        notifier_.showMessage(SetIndexFailed1);
        return;
    }
    // The terminal is given time to take its new index before the probe at that index checks it.
    exchange_.clock().sleep(SetIndexSettleMs);
    // Only an answer at the new index proves the change; silence there gives message (2).
    if (!exchange_.probeTerminal(index)) {
        notifier_.showMessage(SetIndexFailed2);
        return;
    }
    // The settings on show belonged to the old index, so they are cleared.
    view.clearSettings();
    notifier_.showMessage(IndexSet);
}

void ServiceOperations::cancelIndex(std::uint8_t index, ServiceView& view) {
    // After the restart the terminal answers to 'G': another one there would collide with it.
    if (exchange_.probeTerminal(DefaultIndex)) {
        notifier_.showMessage(CancelRefused);
        return;
    }
    if (!exchange_.sendFrame(exchange_.templates().cancelIndex, index)) {
        notifier_.showMessage(CancelFailed1);
        return;
    }
    restartWait(CancelCaption, view);
    // The view follows the terminal to the default index before the check, so the last index is
    // the default even when the check fails.
    view.setLastIndex(DefaultIndex);
    if (!exchange_.probeTerminal(DefaultIndex)) {
        notifier_.showMessage(CancelFailed2);
        return;
    }
    notifier_.showMessage(IndexCancelled);
    view.clearSettings();
    view.tickDefaultIndex();
}

void ServiceOperations::resetToFactory(std::uint8_t index, ServiceView& view) {
    // Resetting the terminal that already sits at the default index cannot collide with another,
    // so the probe is skipped for it.
    if (index != DefaultIndex && exchange_.probeTerminal(DefaultIndex)) {
        notifier_.showMessage(FactoryRefused);
        return;
    }
    if (!exchange_.sendFrame(exchange_.templates().factorySettings, index)) {
        notifier_.showMessage(NoAnswer);
        return;
    }
    restartWait(FactoryCaption, view);
    // After the reset the terminal answers at the default index, so its settings are read back
    // from there.
    view.lockOnDefaultIndex();
    // It reports its own failures; the reset has happened either way.
    settings_.readSettings(DefaultIndex, view);
    notifier_.showMessage(FactorySettingsSet);
}

// Blocks the caller for RestartWaitMs while the view shows the caption, and hides it afterwards.
void ServiceOperations::restartWait(const QString& caption, ServiceView& view) {
    view.showRestartWait(caption);
    exchange_.clock().sleep(RestartWaitMs);
    view.hideRestartWait();
}

void ServiceOperations::initMasterCard(std::uint8_t index) {
    // The command goes only to a terminal that answers a probe; a failure here ends the operation
    // without a message.
    if (!exchange_.probeTerminal(index) ||
        !exchange_.sendFrame(exchange_.templates().masterCard, index)) {
        return;
    }
    exchange_.clock().sleep(MasterCardSettleMs);
    notifier_.showMessage(MasterCardSent);
}

void ServiceOperations::runMemoryTest(std::uint8_t index, bool smallMemory, ServiceView& view) {
    if (!exchange_.sendFrame(exchange_.templates().memoryTest, index)) {
        notifier_.showMessage(NoAnswer);
        return;
    }
    view.showMemoryTest();
    const bool replied =
        exchange_.readReply(index, smallMemory ? FrameExchange::SmallMemoryTestCycles
                                               : FrameExchange::LargeMemoryTestCycles);
    view.closeMemoryTest();
    // Without a reply the operation ends silently once the progress view is closed.
    if (!replied) {
        return;
    }
    // Only the first reported value tells.
    const auto outcome = parsePayloadValues(exchange_.payloadData(), 1);
    if (!outcome) {
        return;
    }
    // Any value other than these two shows no message.
    if (outcome->front() == MemoryTestFault) {
        notifier_.showMessage(MemoryFault);
    } else if (outcome->front() == MemoryTestPassed) {
        notifier_.showMessage(MemoryPassed);
    }
}

void ServiceOperations::runTransferTest(std::uint8_t index, TransferTestView& view) {
    // The progress range counts steps, one for every FramesPerProgressStep frames sent.
    view.transferTestStarts(TransferTestFrames / FramesPerProgressStep);
    AcknowledgedWrite& write = exchange_.acknowledgedWrite();
    // Counts start from zero so that the totals cover this test only.
    write.resetCounts();
    const QByteArray& testFrame = exchange_.templates().acknowledge;
    for (int sent = 1; sent <= TransferTestFrames; ++sent) {
        // A failed send ends the test at once with the failure view and the no-answer message.
        if (!exchange_.sendFrame(testFrame, index)) {
            view.transferTestFailed();
            notifier_.showMessage(NoAnswer);
            return;
        }
        if (sent % FramesPerProgressStep == 0) {
            view.transferProgressStep();
        }
        // The stop request is checked only after a frame, so the frame in flight is always sent
        // and counted.
        if (exchange_.port().stopFlag().requested()) {
            // The first figure is the rejections; the second is the no-answer attempts beyond
            // them.
            view.transferTestStopped(write.rejectionCount(),
                                     write.noAnswerCount() - write.rejectionCount());
            return;
        }
    }
    // Only attempts left without the answer make an error, not a rejection that an answer
    // followed.
    if (write.noAnswerCount() == 0) {
        view.transferTestPassed();
        return;
    }
    view.transferTestErrors(write.rejectionCount(), write.noAnswerCount() - write.rejectionCount());
}

}  // namespace kalvor
