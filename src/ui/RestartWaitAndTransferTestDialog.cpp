/*
 * Runs one fixed-size dialog for two jobs: the non-modal restart wait, and the modal transfer
 * test, for which it is the TransferTestView that receives progress and results. Opening for the
 * test emits transferTestRequested on the first activation only. transferTestStarted_ blocks
 * repeats, and showAndActivate clears it at every opening. The finished signal clears
 * transferTestActive_. While the caller has marked the test running, Enter, Escape and closing the
 * window each become stopRequested.
 */
#include "ui/RestartWaitAndTransferTestDialog.h"

#include "ui_RestartWaitAndTransferTestDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace kalvor {

namespace {
const QString Wait = QStringLiteral("Ждите......");
const QString Restarting = QStringLiteral("Идет перезагрузка контроллера");
const QString TransferCaption = QStringLiteral("Тест передачи");
const QString TransferFailed = QStringLiteral("Ошибка тестирования!");
const QString TransferPassed = QStringLiteral("Тест завершен успешно!");
const QString NotAccepted = QStringLiteral("Непринятых посылок (#): ");
const QString Corrupted = QStringLiteral("Испорченных посылок ( ): ");
}  // namespace

RestartWaitAndTransferTestDialog::RestartWaitAndTransferTestDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::RestartWaitAndTransferTestDialog>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    // Closing the dialog ends in finished, so the next showing falls back to the restart texts
    // unless openForTransferTest sets test mode again.
    connect(this, &QDialog::finished, this, [this] { transferTestActive_ = false; });
}

RestartWaitAndTransferTestDialog::~RestartWaitAndTransferTestDialog() = default;

void RestartWaitAndTransferTestDialog::showRestartWait(const QString& caption) {
    setWindowTitle(caption);
    // Test mode is not set here; a restart wait shown while transferTestActive_ is still false
    // takes the restart branch of windowActivated.
    showAndActivate(false);
    // Forces a paint before control goes back to the event loop.
    repaint();
}

void RestartWaitAndTransferTestDialog::openForTransferTest() {
    // Set before showing so that the activation handled inside showAndActivate takes the test
    // branch.
    transferTestActive_ = true;
    showAndActivate(true);
}

void RestartWaitAndTransferTestDialog::showAndActivate(bool modal) {
    setModal(modal);
    transferTestStarted_ = false;
    show();
    activateWindow();
    // Handled here at once; the window system's own ActivationChange may follow, and the started
    // flag makes it a no-op in test mode.
    windowActivated();
}

void RestartWaitAndTransferTestDialog::windowActivated() {
    if (transferTestActive_) {
        // The window comes back to the front after a message box, for one; the test runs
        // once per opening and its outcome stays on show.
        if (transferTestStarted_) {
            return;
        }
        // Set before emitting, so any activation during the test returns early and the outcome
        // labels stay as they are.
        transferTestStarted_ = true;
        ui_->line1Label->setText(Wait);
        ui_->errorsLabel->hide();
        Q_EMIT transferTestRequested();
        return;
    }
    ui_->line1Label->setText(Wait);
    ui_->errorsLabel->hide();
    // The bar stays hidden until transferTestStarts shows it.
    ui_->transferProgressBar->hide();
    ui_->line2Label->setText(Restarting);
    ui_->line2Label->show();
}

void RestartWaitAndTransferTestDialog::transferTestStarts(int progressSteps) {
    setWindowTitle(TransferCaption);
    ui_->line2Label->hide();
    ui_->transferProgressBar->show();
    // For example, progressSteps of 20 needs twenty transferProgressStep calls to fill the bar.
    ui_->transferProgressBar->setRange(0, progressSteps);
    ui_->transferProgressBar->setValue(0);
}

void RestartWaitAndTransferTestDialog::transferProgressStep() {
    ui_->transferProgressBar->setValue(ui_->transferProgressBar->value() + 1);
    // Repainted at every step so the bar moves even while the test keeps the event loop busy
    // between steps.
    repaint();
}

void RestartWaitAndTransferTestDialog::transferTestFailed() {
    ui_->line1Label->setText(TransferFailed);
}

void RestartWaitAndTransferTestDialog::transferTestPassed() {
    ui_->line1Label->setText(TransferPassed);
}

void RestartWaitAndTransferTestDialog::transferTestErrors(int rejected, int corrupted) {
    // The counts, as on a stop, plus errorsLabel, which stays shown until the next opening hides
    // it.
    transferTestStopped(rejected, corrupted);
    ui_->errorsLabel->show();
}

void RestartWaitAndTransferTestDialog::transferTestStopped(int rejected, int corrupted) {
    // A rejected count of 2 shows the not-accepted prefix followed by "2". line2Label is shown
    // again because the progress layout hid it.
    ui_->line1Label->setText(NotAccepted + QString::number(rejected));
    ui_->line2Label->setText(Corrupted + QString::number(corrupted));
    ui_->line2Label->show();
}

void RestartWaitAndTransferTestDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Reacts only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        windowActivated();
    }
}

void RestartWaitAndTransferTestDialog::keyPressEvent(QKeyEvent* event) {
    // Enter closes the window; Escape only stops a running test.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // close() passes through closeEvent, so Enter cannot close the window mid-test either.
        close();
    } else if (event->key() == Qt::Key_Escape && transferTestRunning_) {
        Q_EMIT stopRequested();
    }
}

void RestartWaitAndTransferTestDialog::closeEvent(QCloseEvent* event) {
    // A running test stops after the frame in flight and shows its counts; the window stays
    // until it is closed again.
    if (transferTestRunning_) {
        Q_EMIT stopRequested();
        // Ignoring the event keeps the window open so the counts stay visible.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kalvor
