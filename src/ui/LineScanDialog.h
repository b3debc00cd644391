#pragma once

#include "service/LineScanView.h"
#include "service/ScanReport.h"
#include "settings/SettingsOperations.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class LineScanDialog;
}
class QPushButton;

namespace kalvor {

// The scan window: which indices to probe and how long each may stay silent, the terminals
// found, and a double-click that selects one in the main window. Ticked terminals can be given
// the main window's settings, each row showing what became of it. Not modal, so the main window
// stays in use beside it.
class LineScanDialog : public QDialog, public LineScanView, public CommissioningView {
    Q_OBJECT
public:
    explicit LineScanDialog(QWidget* parent = nullptr);
    ~LineScanDialog() override;

    // "Начать": it starts line work, so it follows the main window's line controls.
    QPushButton* startButton() const;
    // "Записать установки в выбранные": line work too, and only with a row ticked.
    QPushButton* commissionButton() const;
    // The stored wait; setting it is no change of the user's.
    void setAnswerWaitMs(int ms);

    void scanStarts(int indexCount) override;
    void indexesProbed(int probed) override;
    void found(const ScanFinding& finding) override;
    void scanEnded(LineScanOutcome outcome);

    std::vector<ScannedTerminal> tickedTerminals() const;
    // The fields' check refused what would be written: nothing goes to any ticked terminal.
    void commissioningRefused(const QString& refusal);
    void commissioningStarts();
    void terminalWriteStarts(std::uint8_t index) override;
    void terminalWritten(std::uint8_t index, const TerminalWriteResult& result) override;
    void commissioningEnded(bool completed);

    QList<ScanReportRow> reportRows() const;

    // Closing the window while a scan runs stops the scan.
    void reject() override;

Q_SIGNALS:
    void scanRequested(const kalvor::LineScanRequest& request);
    void stopRequested();
    void terminalChosen(std::uint8_t index);
    void commissionRequested();
    void tickedChanged(bool anyTicked);
    void reportRequested();
    void answerWaitChanged(int ms);

private:
    void requestScan();
    void showIndexCount();
    void setRunning(bool running);
    int rowOf(std::uint8_t index) const;
    void showResult(int row, const QString& text, bool good);
    void showCommissioningSummary(bool completed);

    std::unique_ptr<Ui::LineScanDialog> ui_;
    bool running_ = false;
    int commissioningCount_ = 0;
    int writtenCount_ = 0;
    int indexCount_ = 0;
    int terminalCount_ = 0;
    int conflictCount_ = 0;
};

}  // namespace kalvor
