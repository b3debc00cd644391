#include "SettingsOperations.h"

#include "Clock.h"
#include "CommandTemplates.h"
#include "Controls.h"
#include "ExchangeMessages.h"
#include "FrameExchange.h"
#include "Notifier.h"
#include "Presets.h"
#include "SelectedTerminal.h"
#include "TypeTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace {
// Both confirmations are spelt with a Latin 'a' after the first "з", as the users know them.
const char* const SettingsLoaded = "Установки зaгружены в терминал!";
const char* const OfflineSettingsLoaded = "Off-line установки зaгружены в терминал!";

constexpr int SettingsWriteSettleMs = 400;
constexpr int OfflineWriteSettleMs = 500;

// Inputs 1..8 of the "Управление" and "Опрос входа" rows.
constexpr std::array<const char*, 8> InputControlBoxNames = {
    "CheckBox4", "CheckBox6",  "CheckBox7",  "CheckBox8",
    "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox12"};
constexpr std::array<const char*, 8> InputPollBoxNames = {"CheckBox13", "CheckBox14", "CheckBox15",
                                                          "CheckBox16", "CheckBox17", "CheckBox18",
                                                          "CheckBox19", "CheckBox20"};

std::array<QCheckBox*, 8> inputBoxes(const QWidget& window,
                                     const std::array<const char*, 8>& names) {
    std::array<QCheckBox*, 8> boxes{};
    for (std::size_t k = 0; k < names.size(); ++k) {
        boxes[k] = control<QCheckBox>(window, names[k]);
    }
    return boxes;
}

InputBits ticks(const std::array<QCheckBox*, 8>& boxes) {
    InputBits bits{};
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        bits[k] = boxes[k]->isChecked();
    }
    return bits;
}

void setTicks(const std::array<QCheckBox*, 8>& boxes, const InputBits& bits) {
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        boxes[k]->setChecked(bits[k]);
    }
}

void showNumber(QLineEdit* edit, std::uint8_t value) {
    edit->setText(QString::number(value));
}
}  // namespace

SettingsOperations::SettingsOperations(QWidget& window, FrameExchange& exchange,
                                       SelectedTerminal& selection, Notifier& notifier)
    : exchange_(exchange),
      selection_(selection),
      notifier_(notifier),
      modelEdit_(control<QLineEdit>(window, "Edit1")),
      versionEdit_(control<QLineEdit>(window, "Edit2")),
      relay1Time_{control<QLineEdit>(window, "Edit3"), control<QLabel>(window, "Label3")},
      relay2Time_{control<QLineEdit>(window, "Edit4"), control<QLabel>(window, "Label4")},
      prohibition_{control<QLineEdit>(window, "Edit5"), control<QLabel>(window, "Label5")},
      relay3Time_{control<QLineEdit>(window, "Edit6"), control<QLabel>(window, "Label6")},
      relay4Time_{control<QLineEdit>(window, "Edit10"), control<QLabel>(window, "Label13")},
      readerBlockingBox_(control<QCheckBox>(window, "CheckBox1")),
      offlineModeBox_(control<QCheckBox>(window, "CheckBox2")),
      autonomousModeBox_(control<QCheckBox>(window, "CheckBox5")),
      autoOfflineChangeBox_(control<QCheckBox>(window, "CheckBox21")),
      relay1OffBySensorBox_(control<QCheckBox>(window, "CheckBox22")),
      relay2OffBySensorBox_(control<QCheckBox>(window, "CheckBox23")),
      siren1Box_(control<QCheckBox>(window, "CheckBox24")),
      siren2Box_(control<QCheckBox>(window, "CheckBox25")),
      door1Box_(control<QCheckBox>(window, "CheckBox27")),
      door2Box_(control<QCheckBox>(window, "CheckBox28")),
      inputControlBoxes_(inputBoxes(window, InputControlBoxNames)),
      inputPollBoxes_(inputBoxes(window, InputPollBoxNames)),
      masterCardEdit_(control<QLineEdit>(window, "Edit7")),
      cardWaitTime_{control<QLineEdit>(window, "Edit8"), control<QLabel>(window, "Label8")},
      memoryEraseTime_{control<QLineEdit>(window, "Edit9"), control<QLabel>(window, "Label9")},
      offlineButtons_{control<QPushButton>(window, "Button6"),
                      control<QPushButton>(window, "Button8"),
                      control<QPushButton>(window, "Button9")} {
    // A box's rule runs on every real change of its tick, whoever makes it.
    connect(offlineModeBox_, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(autonomousModeBox_, &QCheckBox::toggled, this, [this] { CheckBox5Click(); });
    const std::pair<const char*, void (SettingsOperations::*)()> buttons[] = {
        {"Button3", &SettingsOperations::Button3Click},
        {"Button4", &SettingsOperations::Button4Click},
        {"Button5", &SettingsOperations::Button5Click},
        {"Button8", &SettingsOperations::Button8Click},
        {"Button9", &SettingsOperations::Button9Click},
    };
    for (const auto& [name, handler] : buttons) {
        connect(control<QPushButton>(window, name), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    }
}

template <class Parsed>
std::optional<Parsed> SettingsOperations::readFromTerminal(
    int index, const QByteArray& addresses, std::optional<Parsed> (*parse)(const QByteArray&)) {
    const QByteArray command = withParameters(exchange_.Templates.ReadCommand, addresses);
    if (!exchange_.SendFrame(command, std::uint8_t(index), FrameExchange::AfterPreamble)) {
        notifier_.showMessage(QString::fromUtf8(ExchangeMessages::NoAnswer));
        return std::nullopt;
    }
    std::optional<Parsed> parsed;
    if (exchange_.ReadReply(std::uint8_t(index))) {
        parsed = parse(exchange_.payloadData());
    }
    if (!parsed) {
        notifier_.showMessage(QString::fromUtf8(ExchangeMessages::ReadFailed));
    }
    return parsed;
}

bool SettingsOperations::ReadParameters() {
    ClearParameters();
    const int index = selection_.GetSelectedIndex();
    if (index == 0) {
        return false;
    }
    const auto settings = readFromTerminal(index, settingsReadParameters(), &parseSettingsPayload);
    if (!settings) {
        return false;
    }
    showSettings(*settings);
    if (autonomousModeBox_->isChecked()) {
        // Its failure is its own to report; the settings have been read.
        Button8Click();
    }
    return true;
}

void SettingsOperations::showSettings(const ControllerSettings& settings) {
    showNumber(relay1Time_.edit, settings.relay1Time);
    showNumber(relay2Time_.edit, settings.relay2Time);
    showNumber(prohibition_.edit, settings.prohibition);
    showNumber(relay3Time_.edit, settings.relay3Time);
    showNumber(relay4Time_.edit, settings.relay4Time);

    // Off-line mode is ticked before autonomous mode, whose box its rule enables.
    const ModeFlags& flags = settings.flags;
    relay1OffBySensorBox_->setChecked(flags.relay1OffBySensor);
    relay2OffBySensorBox_->setChecked(flags.relay2OffBySensor);
    readerBlockingBox_->setChecked(flags.readerBlocking);
    offlineModeBox_->setChecked(flags.offlineMode);
    autonomousModeBox_->setChecked(flags.autonomousMode);
    autoOfflineChangeBox_->setChecked(flags.autoOfflineChange);

    setTicks(inputControlBoxes_, settings.inputControl);
    setTicks(inputPollBoxes_, settings.inputPoll);

    siren1Box_->setChecked(settings.sirenAndDoor.sirenOnSensor1);
    siren2Box_->setChecked(settings.sirenAndDoor.sirenOnSensor2);
    door1Box_->setChecked(settings.sirenAndDoor.door1ClosureCheck);
    door2Box_->setChecked(settings.sirenAndDoor.door2ClosureCheck);

    showTerminalType(settings.typeCode);
}

void SettingsOperations::showTerminalType(std::uint8_t typeCode) {
    const TerminalType type = terminalType(typeCode);
    modelEdit_->setText(type.model);
    versionEdit_->setText(type.version);
    // The boxes keep their ticks; only whether the user may change them follows the model.
    autoOfflineChangeBox_->setEnabled(type.enablesAutoOfflineChange);
    for (QCheckBox* box : {siren1Box_, siren2Box_, door1Box_, door2Box_}) {
        box->setEnabled(type.enablesSirenAndDoorOptions);
    }
    if (type.disablesAutonomousMode) {
        autonomousModeBox_->setEnabled(false);
    }
}

void SettingsOperations::ClearParameters() {
    for (QLineEdit* edit : {modelEdit_, versionEdit_, relay1Time_.edit, relay2Time_.edit,
                            prohibition_.edit, relay3Time_.edit, relay4Time_.edit}) {
        edit->clear();
    }
    // Autonomous mode follows through the off-line box's rule.
    readerBlockingBox_->setChecked(false);
    offlineModeBox_->setChecked(false);
    setTicks(inputControlBoxes_, InputBits{});
    setTicks(inputPollBoxes_, InputBits{});
    for (QCheckBox* box : {autoOfflineChangeBox_, relay1OffBySensorBox_, relay2OffBySensorBox_,
                           siren1Box_, siren2Box_, door1Box_, door2Box_}) {
        box->setChecked(false);
    }
}

void SettingsOperations::Button3Click() {
    ReadParameters();
}

int SettingsOperations::CheckParameter(const QLineEdit& edit, const QLabel& label) {
    if (const auto value = numberFieldValue(edit.text())) {
        return *value;
    }
    notifier_.showMessage(invalidParameterMessage(label.text()));
    return 0;
}

ModeFlags SettingsOperations::shownFlags() const {
    // A tick counts whether or not the model lets the user change it.
    ModeFlags flags;
    flags.relay1OffBySensor = relay1OffBySensorBox_->isChecked();
    flags.relay2OffBySensor = relay2OffBySensorBox_->isChecked();
    flags.readerBlocking = readerBlockingBox_->isChecked();
    flags.offlineMode = offlineModeBox_->isChecked();
    flags.autonomousMode = autonomousModeBox_->isChecked();
    flags.autoOfflineChange = autoOfflineChangeBox_->isChecked();
    return flags;
}

SirenAndDoorOptions SettingsOperations::shownSirenAndDoor() const {
    return {siren1Box_->isChecked(), siren2Box_->isChecked(), door1Box_->isChecked(),
            door2Box_->isChecked()};
}

void SettingsOperations::Button4Click() {
    // The first refused field ends the write before anything is sent.
    const std::pair<const NumberField*, std::uint8_t ControllerSettings::*> checkedInOrder[] = {
        {&relay4Time_, &ControllerSettings::relay4Time},
        {&relay3Time_, &ControllerSettings::relay3Time},
        {&prohibition_, &ControllerSettings::prohibition},
        {&relay2Time_, &ControllerSettings::relay2Time},
        {&relay1Time_, &ControllerSettings::relay1Time},
    };
    ControllerSettings settings;
    for (const auto& [field, value] : checkedInOrder) {
        const int checked = CheckParameter(*field->edit, *field->label);
        if (checked == 0) {
            return;
        }
        settings.*value = std::uint8_t(checked);
    }
    settings.flags = shownFlags();
    settings.inputControl = ticks(inputControlBoxes_);
    settings.inputPoll = ticks(inputPollBoxes_);
    settings.sirenAndDoor = shownSirenAndDoor();

    const int index = selection_.GetSelectedIndex();
    if (index == 0) {
        return;
    }
    writeAndReadBack(index, settingsWriteParameters(settings), SettingsWriteSettleMs,
                     SettingsLoaded);
}

void SettingsOperations::Button5Click() {
    ClearParameters();
}

void SettingsOperations::clearOfflineFields() {
    for (QLineEdit* edit : {masterCardEdit_, cardWaitTime_.edit, memoryEraseTime_.edit}) {
        edit->clear();
    }
}

void SettingsOperations::Button8Click() {
    clearOfflineFields();
    const int index = selection_.GetSelectedIndex();
    if (index == 0) {
        return;
    }
    const auto offline = readFromTerminal(index, offlineReadParameters(), &parseOfflinePayload);
    if (!offline) {
        return;
    }
    masterCardEdit_->setText(offline->masterCardNumber.toUpper());
    showNumber(memoryEraseTime_.edit, offline->memoryEraseTime);
    showNumber(cardWaitTime_.edit, offline->cardWaitTime);
}

void SettingsOperations::Button9Click() {
    const int cardWait = CheckParameter(*cardWaitTime_.edit, *cardWaitTime_.label);
    if (cardWait == 0) {
        return;
    }
    const int memoryErase = CheckParameter(*memoryEraseTime_.edit, *memoryEraseTime_.label);
    if (memoryErase == 0) {
        return;
    }
    // This write addresses the index the last selection check stored, without checking again;
    // an index that check refused must not be written to.
    const int index = selection_.selectedIndex();
    if (!SelectedTerminal::isTerminalIndex(index)) {
        notifier_.showMessage(QString::fromUtf8(ExchangeMessages::WrongTerminalName));
        return;
    }
    writeAndReadBack(index,
                     offlineWriteParameters(std::uint8_t(cardWait), std::uint8_t(memoryErase)),
                     OfflineWriteSettleMs, OfflineSettingsLoaded);
}

void SettingsOperations::writeAndReadBack(int index, const QByteArray& pairs, int settleMs,
                                          const char* confirmation) {
    const QByteArray command = withParameters(exchange_.Templates.WriteCommand, pairs);
    if (!exchange_.SendFrame(command, std::uint8_t(index), FrameExchange::AfterPreamble)) {
        return;
    }
    // The terminal stores the values before it can be read again; the read shows what it kept.
    exchange_.clock().Sleep(settleMs);
    if (ReadParameters()) {
        notifier_.showMessage(QString::fromUtf8(confirmation));
    }
}

void SettingsOperations::CheckBox2Click() {
    if (offlineModeBox_->isChecked()) {
        autonomousModeBox_->setEnabled(true);
        return;
    }
    autonomousModeBox_->setChecked(false);
    CheckBox5Click();
    autonomousModeBox_->setEnabled(false);
}

void SettingsOperations::CheckBox5Click() {
    const bool autonomous = autonomousModeBox_->isChecked();
    if (autonomous) {
        offlineModeBox_->setChecked(true);
    } else {
        clearOfflineFields();
    }
    for (QLineEdit* edit : {masterCardEdit_, cardWaitTime_.edit, memoryEraseTime_.edit}) {
        setFieldBackground(edit, autonomous ? systemWindowColour() : systemMenuColour());
    }
    // The master card number is only ever shown, never typed.
    masterCardEdit_->setEnabled(false);
    cardWaitTime_.edit->setEnabled(autonomous);
    memoryEraseTime_.edit->setEnabled(autonomous);
    for (QPushButton* button : offlineButtons_) {
        button->setEnabled(autonomous);
    }
}

void SettingsOperations::applyPreset(const ConfiguratorPreset& preset) {
    showNumber(relay1Time_.edit, preset.relay1Time);
    showNumber(relay2Time_.edit, preset.relay2Time);
    showNumber(relay3Time_.edit, preset.relay3Time);
    showNumber(relay4Time_.edit, preset.relay4Time);
    showNumber(prohibition_.edit, preset.prohibition);
    readerBlockingBox_->setChecked(preset.flags.readerBlocking);
    // Ticking off-line mode lets autonomous mode be ticked; unticking autonomous mode empties
    // the off-line group. The boxes are set in the layout's order, input 1 among them.
    offlineModeBox_->setChecked(preset.flags.offlineMode);
    inputControlBoxes_[0]->setChecked(preset.inputControl[0]);
    autonomousModeBox_->setChecked(preset.flags.autonomousMode);
    for (std::size_t k = 1; k < inputControlBoxes_.size(); ++k) {
        inputControlBoxes_[k]->setChecked(preset.inputControl[k]);
    }
    setTicks(inputPollBoxes_, preset.inputPoll);
    autoOfflineChangeBox_->setChecked(preset.flags.autoOfflineChange);
    relay1OffBySensorBox_->setChecked(preset.flags.relay1OffBySensor);
    relay2OffBySensorBox_->setChecked(preset.flags.relay2OffBySensor);
    if (preset.sirenOnSensor1) {
        siren1Box_->setChecked(*preset.sirenOnSensor1);
    }
    if (preset.sirenOnSensor2) {
        siren2Box_->setChecked(*preset.sirenOnSensor2);
    }
}
