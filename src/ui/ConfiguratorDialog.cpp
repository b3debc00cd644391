#include "ui/ConfiguratorDialog.h"

#include "settings/Presets.h"
#include "ui_ConfiguratorDialog.h"

namespace kalvor {

ConfiguratorDialog::ConfiguratorDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConfiguratorDialog>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    move(75, 337);
    connect(ui_->Button1, &QPushButton::clicked, this, &ConfiguratorDialog::applyChosenPreset);
    connect(ui_->Button2, &QPushButton::clicked, this, &QWidget::hide);
    ui_->ComboBox1->setCurrentIndex(0);
}

ConfiguratorDialog::~ConfiguratorDialog() = default;

void ConfiguratorDialog::applyChosenPreset() {
    // The list is editable: a typed text that names no preset chooses none.
    const int chosen = ui_->ComboBox1->findText(ui_->ComboBox1->currentText(),
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
    const auto& presets = configuratorPresets();
    if (chosen < 0 || chosen >= int(presets.size())) {
        return;
    }
    Q_EMIT presetChosen(presets[std::size_t(chosen)]);
}

}  // namespace kalvor
