/*
 * Lets the user pick a standard configuration and, on apply, emits presetChosen instead of
 * changing any settings itself. Closing only hides the dialog, and the list starts at its first
 * item.
 */
#include "ui/ConfiguratorDialog.h"

#include "settings/Presets.h"
#include "ui_ConfiguratorDialog.h"

namespace kalvor {

ConfiguratorDialog::ConfiguratorDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConfiguratorDialog>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    move(75, 337);
    connect(ui_->applyButton, &QPushButton::clicked, this, &ConfiguratorDialog::applyChosenPreset);
    connect(ui_->closeButton, &QPushButton::clicked, this, &QWidget::hide);
    ui_->presetList->setCurrentIndex(0);
}

ConfiguratorDialog::~ConfiguratorDialog() = default;

void ConfiguratorDialog::applyChosenPreset() {
    // The list is editable: a typed text that names no preset chooses none.
    const int chosen = ui_->presetList->findText(ui_->presetList->currentText(),
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
    const auto& presets = configuratorPresets();
    // Only an exact, case-sensitive match gets past here. Its position indexes
    // configuratorPresets(), so the list items must follow the presets' order.
    if (chosen < 0 || chosen >= int(presets.size())) {
        return;
    }
    Q_EMIT presetChosen(presets[std::size_t(chosen)]);
}

}  // namespace kalvor
