#pragma once

#include "service/LineScanView.h"

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class LineScanDialog;
}
class QPushButton;

namespace kalvor {

// The scan window: which indices to probe and how long each may stay silent, the terminals
// found, and a double-click that selects one in the main window. Not modal, so the main window
// stays in use beside it.
class LineScanDialog : public QDialog, public LineScanView {
    Q_OBJECT
public:
    explicit LineScanDialog(QWidget* parent = nullptr);
    ~LineScanDialog() override;

    // "Начать": it starts line work, so it follows the main window's line controls.
    QPushButton* startButton() const;
    // The stored wait; setting it is no change of the user's.
    void setAnswerWaitMs(int ms);

    void scanStarts(int indexCount) override;
    void indexesProbed(int probed) override;
    void found(const ScanFinding& finding) override;
    void scanEnded(LineScanOutcome outcome);

    // Closing the window while a scan runs stops the scan.
    void reject() override;

Q_SIGNALS:
    void scanRequested(const kalvor::LineScanRequest& request);
    void stopRequested();
    void terminalChosen(std::uint8_t index);
    void answerWaitChanged(int ms);

private:
    void requestScan();
    void showIndexCount();
    void setScanning(bool scanning);

    std::unique_ptr<Ui::LineScanDialog> ui_;
    bool scanning_ = false;
    int indexCount_ = 0;
    int terminalCount_ = 0;
    int conflictCount_ = 0;
};

}  // namespace kalvor
