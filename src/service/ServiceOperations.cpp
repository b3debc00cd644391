#include "ServiceOperations.h"

#include "Clock.h"
#include "Controls.h"
#include "ExchangeMessages.h"
#include "FrameExchange.h"
#include "Notifier.h"
#include "SerialPort.h"
#include "SettingsOperations.h"
#include "TForm4.h"
#include "TForm5.h"
#include "TerminalSelection.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr std::uint8_t DefaultIndex = TerminalSelection::DefaultIndex;
constexpr int AfterPreamble = FrameExchange::AfterPreamble;

const QString NoAnswer = QString::fromUtf8(ExchangeMessages::NoAnswer);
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
const QString TransferCaption = QStringLiteral("Тест передачи");
const QString TransferFailed = QStringLiteral("Ошибка тестирования!");
const QString TransferPassed = QStringLiteral("Тест завершен успешно!");
const QString NotAccepted = QStringLiteral("Непринятых посылок (#): ");
const QString Corrupted = QStringLiteral("Испорченных посылок ( ): ");

// The terminal's first reported value, as it sent it.
const QByteArray MemoryFaultPair = QByteArrayLiteral("45");
const QByteArray MemoryPassedPair = QByteArrayLiteral("21");

QString upperHexPair(std::uint8_t index) {
    return QStringLiteral("%1").arg(index, 2, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

ServiceOperations::ServiceOperations(QWidget& window, FrameExchange& exchange,
                                     TerminalSelection& selection, SettingsOperations& settings,
                                     Notifier& notifier)
    : exchange_(exchange), selection_(selection), settings_(settings), notifier_(notifier) {
    const auto onClick = [this, &window](const char* name, void (ServiceOperations::*handler)()) {
        connect(control<QPushButton>(window, name), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    onClick("Button1", &ServiceOperations::Button1Click);
    onClick("Button2", &ServiceOperations::Button2Click);
    onClick("Button6", &ServiceOperations::Button6Click);
    onClick("Button15", &ServiceOperations::Button15Click);
    onClick("Button16", &ServiceOperations::Button16Click);
    onClick("Button18", &ServiceOperations::Button18Click);
}

void ServiceOperations::attachWindows(TForm4& progressWindow, TForm5& testingWindow) {
    progressWindow_ = &progressWindow;
    progressLine1_ = control<QLabel>(progressWindow, "Label1");
    progressLine2_ = control<QLabel>(progressWindow, "Label2");
    transferErrorsLabel_ = control<QLabel>(progressWindow, "Label3");
    progressBar_ = control<QProgressBar>(progressWindow, "ProgressBar1");
    testingWindow_ = &testingWindow;
    connect(progressWindow_, &QDialog::finished, this, [this] { TransferTestActive = false; });
}

std::uint8_t ServiceOperations::selectedIndex() const {
    return std::uint8_t(selection_.SelectedIndex);
}

void ServiceOperations::Button1Click() {
    if (selection_.GetSelectedIndex() == 0) {
        return;
    }
    const std::uint8_t index = selectedIndex();
    if (exchange_.ProbeTerminal(index)) {
        notifier_.showMessage(QStringLiteral("Индекс терминала установить нельзя! Терминал '") +
                              upperHexPair(index) + QStringLiteral("' уже есть в линии!"));
        return;
    }
    // The frame goes to the terminal at 'G'; the new index is its parameter, before the '?'.
    const QByteArray& setIndex = exchange_.Templates.SetIndexCommand;
    if (!exchange_.SendFrame(setIndex, index, int(setIndex.size()))) {
        notifier_.showMessage(SetIndexFailed1);
        return;
    }
    exchange_.clock().Sleep(SetIndexSettleMs);
    if (!exchange_.ProbeTerminal(index)) {
        notifier_.showMessage(SetIndexFailed2);
        return;
    }
    settings_.ClearParameters();
    notifier_.showMessage(IndexSet);
}

void ServiceOperations::Button2Click() {
    if (selection_.GetSelectedIndex() == 0) {
        return;
    }
    const std::uint8_t index = selectedIndex();
    // After the restart the terminal answers to 'G': another one there would collide with it.
    if (exchange_.ProbeTerminal(DefaultIndex)) {
        notifier_.showMessage(CancelRefused);
        return;
    }
    if (!exchange_.SendFrame(exchange_.Templates.CancelIndexCommand, index, AfterPreamble)) {
        notifier_.showMessage(CancelFailed1);
        return;
    }
    RestartWait(CancelCaption);
    selection_.SelectedIndex = DefaultIndex;
    if (!exchange_.ProbeTerminal(DefaultIndex)) {
        notifier_.showMessage(CancelFailed2);
        return;
    }
    notifier_.showMessage(IndexCancelled);
    settings_.ClearParameters();
    selection_.tickDefaultIndex();
}

void ServiceOperations::Button16Click() {
    if (selection_.GetSelectedIndex() == 0) {
        return;
    }
    const std::uint8_t index = selectedIndex();
    if (index != DefaultIndex && exchange_.ProbeTerminal(DefaultIndex)) {
        notifier_.showMessage(FactoryRefused);
        return;
    }
    if (!exchange_.SendFrame(factorySettingsTemplate(), index, AfterPreamble)) {
        notifier_.showMessage(NoAnswer);
        return;
    }
    RestartWait(FactoryCaption);
    selection_.lockOnDefaultIndex();
    // It reports its own failures; the reset has happened either way.
    settings_.ReadParameters();
    notifier_.showMessage(FactorySettingsSet);
}

void ServiceOperations::RestartWait(const QString& caption) {
    progressWindow_->setWindowTitle(caption);
    progressWindow_->showAndActivate(false);
    progressWindow_->repaint();
    exchange_.clock().Sleep(RestartWaitMs);
    progressWindow_->hide();
}

void ServiceOperations::Button6Click() {
    if (selection_.GetSelectedIndex() == 0) {
        return;
    }
    const std::uint8_t index = selectedIndex();
    if (!exchange_.ProbeTerminal(index) ||
        !exchange_.SendFrame(exchange_.Templates.MasterCardCommand, index, AfterPreamble)) {
        return;
    }
    exchange_.clock().Sleep(MasterCardSettleMs);
    notifier_.showMessage(MasterCardSent);
}

void ServiceOperations::Button15Click() {
    if (selection_.GetSelectedIndex() == 0) {
        return;
    }
    const std::uint8_t index = selectedIndex();
    if (!exchange_.SendFrame(memoryTestTemplate(), index, AfterPreamble)) {
        notifier_.showMessage(NoAnswer);
        return;
    }
    testingWindow_->show();
    testingWindow_->repaint();
    exchange_.MemoryTestActive = true;
    const bool replied = exchange_.ReadReply(index);
    exchange_.MemoryTestActive = false;
    testingWindow_->close();
    if (!replied) {
        return;
    }
    const QByteArray outcome = exchange_.payloadData().left(2);
    if (outcome == MemoryFaultPair) {
        notifier_.showMessage(MemoryFault);
    } else if (outcome == MemoryPassedPair) {
        notifier_.showMessage(MemoryPassed);
    }
}

void ServiceOperations::Button18Click() {
    if (selection_.GetSelectedIndex() == 0) {
        return;
    }
    TransferTestActive = true;
    progressWindow_->showAndActivate(true);
}

void ServiceOperations::TransferTest() {
    progressWindow_->setWindowTitle(TransferCaption);
    progressLine2_->hide();
    progressBar_->show();
    progressBar_->setRange(0, TransferTestFrames / FramesPerProgressStep);
    progressBar_->setValue(0);
    SerialPort& port = exchange_.port();
    port.NoAnswerCount = 0;
    port.HashCount = 0;
    const QByteArray testFrame = acknowledgeTemplate();
    for (int sent = 1; sent <= TransferTestFrames; ++sent) {
        if (!exchange_.SendFrame(testFrame, selectedIndex(), AfterPreamble)) {
            progressLine1_->setText(TransferFailed);
            notifier_.showMessage(NoAnswer);
            return;
        }
        if (sent % FramesPerProgressStep == 0) {
            progressBar_->setValue(progressBar_->value() + 1);
            progressWindow_->repaint();
        }
    }
    // Only attempts left without the answer make an error, not a '#' that an answer followed.
    if (port.NoAnswerCount == 0) {
        progressLine1_->setText(TransferPassed);
        return;
    }
    progressLine1_->setText(NotAccepted + QString::number(port.HashCount));
    progressLine2_->setText(Corrupted + QString::number(port.NoAnswerCount - port.HashCount));
    progressLine2_->show();
    transferErrorsLabel_->show();
}
