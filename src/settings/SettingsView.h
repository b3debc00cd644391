#pragma once

#include "settings/SettingsCodec.h"

#include <cstdint>

namespace kalvor {

// What the settings operations show in the window: the settings fields, which hold the
// settings' only copy.
class SettingsView {
public:
    virtual ~SettingsView() = default;

    virtual void clearSettings() = 0;
    // The settings as terminal `index` reported them.
    virtual void showSettings(std::uint8_t index, const ControllerSettings& settings) = 0;
    virtual void clearOfflineSettings() = 0;
    virtual void showOfflineSettings(const OfflineSettings& settings) = 0;
};

}  // namespace kalvor
