/*
 * A configurator dialog tied to SettingsOperations. The apply button passes the preset that the
 * combo box names to applyPreset. The close button only hides the dialog, so its choice is kept
 * for the next showing.
 */
#include "TForm6.h"

#include "Presets.h"
#include "SettingsOperations.h"
#include "ui_TForm6.h"

TForm6::TForm6(SettingsOperations& settings, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm6>()), settings_(settings) {
    ui_->setupUi(this);
    setFixedSize(size());
    move(75, 337);
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    FormCreate();
}

TForm6::~TForm6() = default;

void TForm6::FormCreate() {
    ui_->ComboBox1->setCurrentIndex(0);
}

void TForm6::Button1Click() {
    // The list is editable: a typed text that names no preset chooses none.
    const int chosen = ui_->ComboBox1->findText(ui_->ComboBox1->currentText(),
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
    const auto& presets = configuratorPresets();
    // A position is used only when the text matches an item exactly, case included. That position
    // indexes configuratorPresets(), so the list items follow the presets' order.
    if (chosen < 0 || chosen >= int(presets.size())) {
        return;
    }
    settings_.applyPreset(presets[std::size_t(chosen)]);
}

void TForm6::Button2Click() {
    hide();
}
