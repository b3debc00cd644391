#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class ConfiguratorDialog;
}

namespace kalvor {

struct ConfiguratorPreset;

// The configurator: offers the standard configurations for the main window's settings fields.
// It sends nothing; the user writes the settings from the main window.
class ConfiguratorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfiguratorDialog(QWidget* parent = nullptr);
    ~ConfiguratorDialog() override;

    void applyChosenPreset();

Q_SIGNALS:
    void presetChosen(const kalvor::ConfiguratorPreset& preset);

private:
    std::unique_ptr<Ui::ConfiguratorDialog> ui_;
};

}  // namespace kalvor
