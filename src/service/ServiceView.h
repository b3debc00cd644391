#pragma once

#include "settings/SettingsView.h"

#include <QString>

namespace kalvor {

// What the service operations show in the window besides the settings fields.
class ServiceView : public SettingsView {
public:
    // The restart wait window with its texts under `caption`, while the terminal restarts.
    virtual void showRestartWait(const QString& caption) = 0;
    virtual void hideRestartWait() = 0;
    // Ticks the default-index box; its click rule runs only if the tick really changes.
    virtual void tickDefaultIndex() = 0;
    // Ticks the box and applies the locked selection even when it was ticked already.
    virtual void lockOnDefaultIndex() = 0;
    // The terminal now answers to `index`, whatever the lists show.
    virtual void setLastIndex(int index) = 0;
    // The testing window, up while the terminal tests its memory.
    virtual void showMemoryTest() = 0;
    virtual void closeMemoryTest() = 0;
};

// The transfer test window during the test.
class TransferTestView {
public:
    virtual ~TransferTestView() = default;
    virtual void transferTestStarts(int progressSteps) = 0;
    virtual void transferProgressStep() = 0;
    virtual void transferTestFailed() = 0;
    virtual void transferTestPassed() = 0;
    // Every frame was acknowledged in the end, but some attempts were not.
    virtual void transferTestErrors(int rejected, int corrupted) = 0;
    // The user stopped the test: the counts so far.
    virtual void transferTestStopped(int rejected, int corrupted) = 0;
};

}  // namespace kalvor
