/*
 * Moves a controller's settings between the widgets in Controls and the entry and settings
 * structs: the entry methods collect raw field text and ticks, and the show and apply methods
 * write them. The two click handlers tie the mode boxes together. Unticking off-line mode unticks
 * and disables autonomous mode, and the autonomous tick turns the off-line fields and buttons on
 * or off. typeCode_ records the terminal type shown, and showTerminalType decides from it which
 * boxes the user may change.
 */
#include "ui/SettingsPanel.h"

#include "settings/Presets.h"
#include "settings/SettingsFile.h"
#include "settings/TypeTable.h"
#include "ui/FieldColours.h"
#include "ui/LineControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kalvor {

namespace {
// Box k becomes bit k, so inputs 1..8 sit at indices 0..7.
InputBits ticks(const SettingsPanel::InputBoxes& boxes) {
    InputBits bits{};
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        bits[k] = boxes[k]->isChecked();
    }
    return bits;
}

void setTicks(const SettingsPanel::InputBoxes& boxes, const InputBits& bits) {
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        boxes[k]->setChecked(bits[k]);
    }
}

// Written as plain decimal; 15 shows as "15".
void showNumber(const SettingsPanel::NumberField& field, std::uint8_t value) {
    field.edit->setText(QString::number(value));
}

// The field's raw text travels with its label's text; nothing is parsed here.
NumberEntry entry(const SettingsPanel::NumberField& field) {
    return {field.edit->text(), field.label->text()};
}
}  // namespace

SettingsPanel::SettingsPanel(const Controls& controls, LineControls& lineControls)
    : controls_(controls), lineControls_(lineControls) {}

SettingsEntry SettingsPanel::settingsEntry() const {
    const Controls& c = controls_;
    SettingsEntry shown;
    shown.relay1Time = entry(c.relay1Time);
    shown.relay2Time = entry(c.relay2Time);
    shown.prohibition = entry(c.prohibition);
    shown.relay3Time = entry(c.relay3Time);
    shown.relay4Time = entry(c.relay4Time);
    // A tick counts whether or not the model lets the user change it.
    shown.flags.relay1OffBySensor = c.relay1OffBySensorBox->isChecked();
    shown.flags.relay2OffBySensor = c.relay2OffBySensorBox->isChecked();
    shown.flags.readerBlocking = c.readerBlockingBox->isChecked();
    shown.flags.offlineMode = c.offlineModeBox->isChecked();
    shown.flags.autonomousMode = c.autonomousModeBox->isChecked();
    shown.flags.autoOfflineChange = c.autoOfflineChangeBox->isChecked();
    shown.inputControl = ticks(c.inputControlBoxes);
    shown.inputPoll = ticks(c.inputPollBoxes);
    shown.sirenAndDoor = {c.siren1Box->isChecked(), c.siren2Box->isChecked(),
                          c.door1Box->isChecked(), c.door2Box->isChecked()};
    return shown;
}

OfflineEntry SettingsPanel::offlineEntry() const {
    return {entry(controls_.cardWaitTime), entry(controls_.memoryEraseTime)};
}

void SettingsPanel::showSettings(const ControllerSettings& settings) {
    // The settings' own autonomous tick is shown as it is.
    showFields(settings, settings.flags.autonomousMode);
    // Kept for shownTypeCode until clearSettings resets it.
    typeCode_ = settings.typeCode;
    // The type comes last, so the enabled states it sets apply to ticks already shown.
    showTerminalType(terminalType(settings.typeCode));
}

void SettingsPanel::showFields(const ControllerSettings& settings, bool autonomousMode) {
    const Controls& c = controls_;
    showNumber(c.relay1Time, settings.relay1Time);
    showNumber(c.relay2Time, settings.relay2Time);
    showNumber(c.prohibition, settings.prohibition);
    showNumber(c.relay3Time, settings.relay3Time);
    showNumber(c.relay4Time, settings.relay4Time);

    // Off-line mode is ticked before autonomous mode, whose box its rule enables.
    const ModeFlags& flags = settings.flags;
    c.relay1OffBySensorBox->setChecked(flags.relay1OffBySensor);
    c.relay2OffBySensorBox->setChecked(flags.relay2OffBySensor);
    c.readerBlockingBox->setChecked(flags.readerBlocking);
    c.offlineModeBox->setChecked(flags.offlineMode);
    c.autonomousModeBox->setChecked(autonomousMode);
    c.autoOfflineChangeBox->setChecked(flags.autoOfflineChange);

    setTicks(c.inputControlBoxes, settings.inputControl);
    setTicks(c.inputPollBoxes, settings.inputPoll);

    c.siren1Box->setChecked(settings.sirenAndDoor.sirenOnSensor1);
    c.siren2Box->setChecked(settings.sirenAndDoor.sirenOnSensor2);
    c.door1Box->setChecked(settings.sirenAndDoor.door1ClosureCheck);
    c.door2Box->setChecked(settings.sirenAndDoor.door2ClosureCheck);
}

void SettingsPanel::showTerminalType(const TerminalType& type) {
    controls_.modelEdit->setText(type.model);
    controls_.versionEdit->setText(type.version);
    // The boxes keep their ticks; only whether the user may change them follows the model.
    controls_.autoOfflineChangeBox->setEnabled(type.enablesAutoOfflineChange);
    for (QCheckBox* box :
         {controls_.siren1Box, controls_.siren2Box, controls_.door1Box, controls_.door2Box}) {
        box->setEnabled(type.enablesSirenAndDoorOptions);
    }
    // This only disables the box. For any other type the box keeps whatever enabled state the mode
    // rules left.
    if (type.disablesAutonomousMode) {
        controls_.autonomousModeBox->setEnabled(false);
    }
}

void SettingsPanel::clearSettings() {
    const Controls& c = controls_;
    // Cleared here so that shownTypeCode reports nothing after a clear.
    typeCode_.reset();
    for (QLineEdit* edit : {c.modelEdit, c.versionEdit, c.relay1Time.edit, c.relay2Time.edit,
                            c.prohibition.edit, c.relay3Time.edit, c.relay4Time.edit}) {
        edit->clear();
    }
    // Autonomous mode follows through the off-line box's rule.
    c.readerBlockingBox->setChecked(false);
    c.offlineModeBox->setChecked(false);
    // InputBits{} is value-initialised, so every input is unticked.
    setTicks(c.inputControlBoxes, InputBits{});
    setTicks(c.inputPollBoxes, InputBits{});
    for (QCheckBox* box : {c.autoOfflineChangeBox, c.relay1OffBySensorBox, c.relay2OffBySensorBox,
                           c.siren1Box, c.siren2Box, c.door1Box, c.door2Box}) {
        box->setChecked(false);
    }
}

void SettingsPanel::clearOfflineSettings() {
    for (QLineEdit* edit :
         {controls_.masterCardEdit, controls_.cardWaitTime.edit, controls_.memoryEraseTime.edit}) {
        edit->clear();
    }
}

void SettingsPanel::showOfflineSettings(const OfflineSettings& settings) {
    // Upper-cased for display; "ab12" shows as "AB12".
    controls_.masterCardEdit->setText(settings.masterCardNumber.toUpper());
    showNumber(controls_.memoryEraseTime, settings.memoryEraseTime);
    showNumber(controls_.cardWaitTime, settings.cardWaitTime);
}

void SettingsPanel::offlineModeClicked() {
    // Ticking off-line mode only allows autonomous mode; that box stays as it was until the user
    // ticks it.
    if (controls_.offlineModeBox->isChecked()) {
        controls_.autonomousModeBox->setEnabled(true);
        return;
    }
    // Unticked and then handled by a direct call, so the off-line group empties and turns off as
    // if the user had unticked it. Only after that is the box disabled.
    controls_.autonomousModeBox->setChecked(false);
    autonomousModeClicked();
    controls_.autonomousModeBox->setEnabled(false);
}

void SettingsPanel::autonomousModeClicked() {
    const Controls& c = controls_;
    const bool autonomous = c.autonomousModeBox->isChecked();
    if (autonomous) {
        // Autonomous mode needs off-line mode, so ticking one ticks the other.
        c.offlineModeBox->setChecked(true);
    } else {
        // Leaving autonomous mode empties the master card, card wait time and memory erase time
        // fields.
        clearOfflineSettings();
    }
    for (QLineEdit* edit : {c.masterCardEdit, c.cardWaitTime.edit, c.memoryEraseTime.edit}) {
        // The window colour marks the fields usable, and the menu colour marks them off.
        setFieldBackground(edit, autonomous ? systemWindowColour() : systemMenuColour());
    }
    // The master card number is only ever shown, never typed.
    c.masterCardEdit->setEnabled(false);
    c.cardWaitTime.edit->setEnabled(autonomous);
    c.memoryEraseTime.edit->setEnabled(autonomous);
    for (QPushButton* button : c.offlineButtons) {
        // Set through lineControls_ rather than on the buttons directly.
        lineControls_.setEnabled(button, autonomous);
    }
}

void SettingsPanel::applyPreset(const ConfiguratorPreset& preset) {
    const Controls& c = controls_;
    showNumber(c.relay1Time, preset.relay1Time);
    showNumber(c.relay2Time, preset.relay2Time);
    showNumber(c.relay3Time, preset.relay3Time);
    showNumber(c.relay4Time, preset.relay4Time);
    showNumber(c.prohibition, preset.prohibition);
    c.readerBlockingBox->setChecked(preset.flags.readerBlocking);
    // Ticking off-line mode lets autonomous mode be ticked; unticking autonomous mode empties
    // the off-line group. The boxes are set in the layout's order, input 1 among them.
    c.offlineModeBox->setChecked(preset.flags.offlineMode);
    c.inputControlBoxes[0]->setChecked(preset.inputControl[0]);
    c.autonomousModeBox->setChecked(preset.flags.autonomousMode);
    // Starts at index 1 because input 1 was set above, between the two mode boxes.
    for (std::size_t k = 1; k < c.inputControlBoxes.size(); ++k) {
        c.inputControlBoxes[k]->setChecked(preset.inputControl[k]);
    }
    setTicks(c.inputPollBoxes, preset.inputPoll);
    c.autoOfflineChangeBox->setChecked(preset.flags.autoOfflineChange);
    c.relay1OffBySensorBox->setChecked(preset.flags.relay1OffBySensor);
    c.relay2OffBySensorBox->setChecked(preset.flags.relay2OffBySensor);
    // A preset that gives no siren tick leaves that box as it is.
    if (preset.sirenOnSensor1) {
        c.siren1Box->setChecked(*preset.sirenOnSensor1);
    }
    if (preset.sirenOnSensor2) {
        c.siren2Box->setChecked(*preset.sirenOnSensor2);
    }
}

void SettingsPanel::applySettingsFile(const SettingsFile& file) {
    // Cleared first as by a read, so that the mode boxes' rules leave the same boxes enabled.
    clearSettings();
    const ModeFlags& flags = file.settings.flags;
    // As a user's click: autonomous mode only where off-line mode lets it be ticked.
    showFields(file.settings, flags.autonomousMode && flags.offlineMode);
    if (file.terminal) {
        typeCode_ = file.terminal->typeCode;
        showTerminalType(terminalType(*typeCode_));
    } else {
        // With no terminal named, typeCode_ stays empty from the clear, and a default TerminalType
        // sets model, version and enabled states.
        showTerminalType(TerminalType{});
    }
    // The times are the file's whatever the mode: ticking autonomous mode makes them usable. The
    // master card number shown was another terminal's.
    clearOfflineSettings();
    // A time missing from the file leaves its field empty after the clear.
    if (file.cardWaitTime) {
        showNumber(controls_.cardWaitTime, *file.cardWaitTime);
    }
    if (file.memoryEraseTime) {
        showNumber(controls_.memoryEraseTime, *file.memoryEraseTime);
    }
}

}  // namespace kalvor
