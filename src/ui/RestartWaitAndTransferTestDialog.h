#pragma once

#include "service/ServiceView.h"

#include <QDialog>
#include <memory>

namespace Ui {
class RestartWaitAndTransferTestDialog;
}

namespace kalvor {

// One small window for the restart wait and for the transfer test, which it asks for when it
// opens for the test.
class RestartWaitAndTransferTestDialog : public QDialog, public TransferTestView {
    Q_OBJECT
public:
    explicit RestartWaitAndTransferTestDialog(QWidget* parent = nullptr);
    ~RestartWaitAndTransferTestDialog() override;

    // Shown, not modal, with the restart texts under `caption`.
    void showRestartWait(const QString& caption);
    // Opens modal for the transfer test, which runs once the window is active.
    void openForTransferTest();
    // True while the window is open for the transfer test.
    bool transferTestActive() const { return transferTestActive_; }
    // What the window does each time it becomes the active window.
    void windowActivated();
    // While the test runs, closing the window (or Escape) asks it to stop instead.
    void setTransferTestRunning(bool running) { transferTestRunning_ = running; }

    void transferTestStarts(int progressSteps) override;
    void transferProgressStep() override;
    void transferTestFailed() override;
    void transferTestPassed() override;
    void transferTestErrors(int rejected, int corrupted) override;
    void transferTestStopped(int rejected, int corrupted) override;

Q_SIGNALS:
    void transferTestRequested();
    void stopRequested();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows the window and handles its activation now, not whenever the window system gets
    // round to activating it.
    void showAndActivate(bool modal);

    std::unique_ptr<Ui::RestartWaitAndTransferTestDialog> ui_;
    bool transferTestActive_ = false;
    bool transferTestStarted_ = false;
    bool transferTestRunning_ = false;
};

}  // namespace kalvor
