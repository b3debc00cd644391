#pragma once

#include "SettingsCodec.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

class FrameExchange;
class Notifier;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SelectedTerminal;
struct ConfiguratorPreset;

// The main window's settings groups: reading, writing and clearing the controller's settings,
// the off-line settings, and the click rules that tie the mode boxes to the off-line group.
// The settings have no copy besides these controls.
class SettingsOperations : public QObject {
    Q_OBJECT
public:
    SettingsOperations(QWidget& window, FrameExchange& exchange, SelectedTerminal& selection,
                       Notifier& notifier);

    // Reads the selected terminal's settings into the window; true when they were shown.
    bool ReadParameters();
    void ClearParameters();

    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button8Click();
    void Button9Click();
    void CheckBox2Click();
    void CheckBox5Click();

    // The edit's number, 1..255; 0 once the user has been told that the field named by the
    // label holds something that cannot be sent.
    int CheckParameter(const QLineEdit& edit, const QLabel& label);

    // Fills the settings controls from a configurator preset. The mode boxes' click rules run
    // as their ticks change, in the order the controls are set.
    void applyPreset(const ConfiguratorPreset& preset);

private:
    // Writes the address/value pairs, waits for the terminal to store them and shows what
    // it then reports, confirming when that read succeeds.
    void writeAndReadBack(int index, const QByteArray& pairs, int settleMs,
                          const char* confirmation);
    struct NumberField {
        QLineEdit* edit;
        QLabel* label;
    };
    using InputBoxes = std::array<QCheckBox*, 8>;

    // Sends a read of `addresses` and parses its reply; nothing once the user has been told
    // why it failed.
    template <class Parsed>
    std::optional<Parsed> readFromTerminal(int index, const QByteArray& addresses,
                                           std::optional<Parsed> (*parse)(const QByteArray&));
    void showSettings(const ControllerSettings& settings);
    void showTerminalType(std::uint8_t typeCode);
    ModeFlags shownFlags() const;
    SirenAndDoorOptions shownSirenAndDoor() const;
    void clearOfflineFields();

    FrameExchange& exchange_;
    SelectedTerminal& selection_;
    Notifier& notifier_;

    QLineEdit* modelEdit_;
    QLineEdit* versionEdit_;
    NumberField relay1Time_;
    NumberField relay2Time_;
    NumberField prohibition_;
    NumberField relay3Time_;
    NumberField relay4Time_;
    QCheckBox* readerBlockingBox_;
    QCheckBox* offlineModeBox_;
    QCheckBox* autonomousModeBox_;
    QCheckBox* autoOfflineChangeBox_;
    QCheckBox* relay1OffBySensorBox_;
    QCheckBox* relay2OffBySensorBox_;
    QCheckBox* siren1Box_;
    QCheckBox* siren2Box_;
    QCheckBox* door1Box_;
    QCheckBox* door2Box_;
    InputBoxes inputControlBoxes_;
    InputBoxes inputPollBoxes_;

    QLineEdit* masterCardEdit_;
    NumberField cardWaitTime_;
    NumberField memoryEraseTime_;
    std::array<QPushButton*, 3> offlineButtons_;
};
