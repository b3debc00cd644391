#pragma once

#include "settings/SettingsOperations.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kalvor {

class LineControls;
struct ConfiguratorPreset;
struct SettingsFile;
struct TerminalType;

// The main window's settings groups: the controller's settings, the off-line settings, and
// the click rules that tie the mode boxes to the off-line group. The settings have no copy
// besides these controls.
class SettingsPanel : public QObject {
    Q_OBJECT
public:
    struct NumberField {
        QLineEdit* edit;
        QLabel* label;
    };
    using InputBoxes = std::array<QCheckBox*, 8>;  // inputs 1..8

    struct Controls {
        QLineEdit* modelEdit;
        QLineEdit* versionEdit;
        NumberField relay1Time;
        NumberField relay2Time;
        NumberField prohibition;
        NumberField relay3Time;
        NumberField relay4Time;
        QCheckBox* readerBlockingBox;
        QCheckBox* offlineModeBox;
        QCheckBox* autonomousModeBox;
        QCheckBox* autoOfflineChangeBox;
        QCheckBox* relay1OffBySensorBox;
        QCheckBox* relay2OffBySensorBox;
        QCheckBox* siren1Box;
        QCheckBox* siren2Box;
        QCheckBox* door1Box;
        QCheckBox* door2Box;
        InputBoxes inputControlBoxes;
        InputBoxes inputPollBoxes;
        QLineEdit* masterCardEdit;
        NumberField cardWaitTime;
        NumberField memoryEraseTime;
        std::array<QPushButton*, 3> offlineButtons;  // initialise, read, write
    };

    SettingsPanel(const Controls& controls, LineControls& lineControls);

    SettingsEntry settingsEntry() const;
    OfflineEntry offlineEntry() const;

    void clearSettings();
    void showSettings(const ControllerSettings& settings);
    void clearOfflineSettings();
    void showOfflineSettings(const OfflineSettings& settings);

    // Fills the settings controls from a configurator preset. The mode boxes' click rules run
    // as their ticks change, in the order the controls are set.
    void applyPreset(const ConfiguratorPreset& preset);

    // Fills the settings and off-line fields from a settings file as a read of its terminal
    // shows them, the model included; the boxes tick as the user would tick them.
    void applySettingsFile(const SettingsFile& file);

    // The type code of the terminal the fields were read or loaded from; nothing once they were
    // cleared, or when they came from a file that names no terminal.
    std::optional<std::uint8_t> shownTypeCode() const { return typeCode_; }

    void offlineModeClicked();
    void autonomousModeClicked();

private:
    // Every settings field but the terminal's type; the autonomous-mode tick as given.
    void showFields(const ControllerSettings& settings, bool autonomousMode);
    void showTerminalType(const TerminalType& type);

    Controls controls_;
    LineControls& lineControls_;
    std::optional<std::uint8_t> typeCode_;
};

}  // namespace kalvor
