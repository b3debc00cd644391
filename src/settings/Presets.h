#pragma once

#include "settings/SettingsCodec.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kalvor {

// A standard configuration of a controller in off-line mode, as the configurator puts it
// into the main window's settings controls. It never touches the door boxes, the off-line group
// or the selection.
struct ConfiguratorPreset {
    QString name;
    std::uint8_t relay1Time = 0;
    std::uint8_t relay2Time = 0;
    std::uint8_t relay3Time = 0;
    std::uint8_t relay4Time = 0;
    std::uint8_t prohibition = 0;
    ModeFlags flags;
    InputBits inputControl{};
    InputBits inputPoll{};
    // Nothing where the preset leaves the box as it is.
    std::optional<bool> sirenOnSensor1;
    std::optional<bool> sirenOnSensor2;
};

// In the order of the configurator's list.
const std::array<ConfiguratorPreset, 8>& configuratorPresets();

}  // namespace kalvor
