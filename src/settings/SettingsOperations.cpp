#include "SettingsOperations.h"

#include "Controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
const char* const ClearedEdits[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit10"};
const char* const ClearedBoxes[] = {
    "CheckBox1",  "CheckBox2",  "CheckBox4",  "CheckBox6",  "CheckBox7",
    "CheckBox8",  "CheckBox9",  "CheckBox10", "CheckBox11", "CheckBox12",
    "CheckBox13", "CheckBox14", "CheckBox15", "CheckBox16", "CheckBox17",
    "CheckBox18", "CheckBox19", "CheckBox20", "CheckBox21", "CheckBox22",
    "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox27", "CheckBox28"};
const char* const OfflineEdits[] = {"Edit7", "Edit8", "Edit9"};
const char* const OfflineButtons[] = {"Button6", "Button8", "Button9"};
}  // namespace

SettingsOperations::SettingsOperations(QWidget& window)
    : window_(window),
      offlineModeBox_(control<QCheckBox>(window, "CheckBox2")),
      autonomousModeBox_(control<QCheckBox>(window, "CheckBox5")) {
    // A box's rule runs on every real change of its tick, whoever makes it.
    connect(offlineModeBox_, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(autonomousModeBox_, &QCheckBox::toggled, this, [this] { CheckBox5Click(); });
    connect(control<QPushButton>(window, "Button5"), &QPushButton::clicked, this,
            [this] { Button5Click(); });
}

void SettingsOperations::ClearParameters() {
    for (const char* name : ClearedEdits) {
        control<QLineEdit>(window_, name)->clear();
    }
    for (const char* name : ClearedBoxes) {
        control<QCheckBox>(window_, name)->setChecked(false);
    }
}

void SettingsOperations::Button5Click() {
    ClearParameters();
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
    }
    for (const char* name : OfflineEdits) {
        auto* edit = control<QLineEdit>(window_, name);
        if (!autonomous) {
            edit->clear();
        }
        setFieldBackground(edit, autonomous ? systemWindowColour() : systemMenuColour());
        // The master card number is only ever shown, never typed.
        edit->setEnabled(autonomous && edit->objectName() != QLatin1String("Edit7"));
    }
    for (const char* name : OfflineButtons) {
        control<QPushButton>(window_, name)->setEnabled(autonomous);
    }
}
