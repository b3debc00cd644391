#pragma once

#include <QString>
#include <cstdint>

namespace kalvor {

class FrameExchange;
class Notifier;
class ServiceView;
class SettingsOperations;
class TransferTestView;

// Giving and cancelling a terminal's index, the factory settings with the restart wait, the
// master card, and the memory and transfer tests.
class ServiceOperations {
public:
    static constexpr int RestartWaitMs = 8000;
    static constexpr int SetIndexSettleMs = 800;
    static constexpr int MasterCardSettleMs = 200;
    static constexpr int TransferTestFrames = 3000;
    static constexpr int FramesPerProgressStep = 10;

    ServiceOperations(FrameExchange& exchange, SettingsOperations& settings, Notifier& notifier);

    // Each takes the index the selection check gave at the click. Giving an index: `index` is
    // the new one, for the terminal at 'G'.
    void setIndex(std::uint8_t index, ServiceView& view);
    void cancelIndex(std::uint8_t index, ServiceView& view);
    void resetToFactory(std::uint8_t index, ServiceView& view);
    void initMasterCard(std::uint8_t index);
    // `smallMemory`: the terminal has the small memory, which it tests in less time. The wait
    // ends early, with nothing to tell, when the user closes the testing window.
    void runMemoryTest(std::uint8_t index, bool smallMemory, ServiceView& view);
    // The test frames to `index`, each acknowledged or the test ends; the user may stop it after
    // any frame.
    void runTransferTest(std::uint8_t index, TransferTestView& view);

private:
    void restartWait(const QString& caption, ServiceView& view);

    FrameExchange& exchange_;
    SettingsOperations& settings_;
    Notifier& notifier_;
};

}  // namespace kalvor
