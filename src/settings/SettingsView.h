#pragma once

#include "settings/SettingsCodec.h"

namespace kalvor {

// What the settings operations ask of the window and show in it: the terminal the user
// selected, and the settings fields, which hold the settings' only copy.
class SettingsView {
public:
    virtual ~SettingsView() = default;

    // Checks the selection as it stands; the index, or 0 once the refusal has been shown.
    virtual int checkedIndex() = 0;
    // The index the last check took, valid or not.
    virtual int lastIndex() const = 0;

    virtual void clearSettings() = 0;
    virtual void showSettings(const ControllerSettings& settings) = 0;
    virtual void clearOfflineSettings() = 0;
    virtual void showOfflineSettings(const OfflineSettings& settings) = 0;
};

}  // namespace kalvor
