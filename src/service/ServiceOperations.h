#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class FrameExchange;
class Notifier;
class QLabel;
class QProgressBar;
class QWidget;
class SettingsOperations;
class TerminalSelection;
class TForm4;
class TForm5;

// The service operations of the main window: giving and cancelling a terminal's index, the
// factory settings with the restart wait, the master card, and the memory and transfer tests.
class ServiceOperations : public QObject {
    Q_OBJECT
public:
    static constexpr int RestartWaitMs = 8000;
    static constexpr int SetIndexSettleMs = 800;
    static constexpr int MasterCardSettleMs = 200;
    static constexpr int TransferTestFrames = 3000;
    static constexpr int FramesPerProgressStep = 10;

    ServiceOperations(QWidget& window, FrameExchange& exchange, TerminalSelection& selection,
                      SettingsOperations& settings, Notifier& notifier);

    // The progress and testing windows are created after the main window.
    void attachWindows(TForm4& progressWindow, TForm5& testingWindow);

    void Button1Click();
    void Button2Click();
    void Button6Click();
    void Button15Click();
    void Button16Click();
    void Button18Click();

    // Shows the progress window under `caption` while the terminal restarts.
    void RestartWait(const QString& caption);
    // The 3000 test frames, run by the progress window when it opens for the transfer test.
    void TransferTest();

    // True while the progress window is open for the transfer test.
    bool TransferTestActive = false;

private:
    std::uint8_t selectedIndex() const;

    FrameExchange& exchange_;
    TerminalSelection& selection_;
    SettingsOperations& settings_;
    Notifier& notifier_;

    TForm4* progressWindow_ = nullptr;
    QLabel* progressLine1_ = nullptr;
    QLabel* progressLine2_ = nullptr;
    QLabel* transferErrorsLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    TForm5* testingWindow_ = nullptr;
};
