/*
 * A fixed-size dialog that shows either the restart wait text or a transfer test's progress and
 * outcome. openForTransferTest sets transferTestActive_ and opens the dialog modal.
 * windowActivated then emits transferTestRequested once per opening, guarded by
 * transferTestStarted_, which showAndActivate resets. finished clears test mode, so a later
 * showRestartWait shows the restart texts. While transferTestRunning_ is set, closing the window
 * or pressing Escape emits stopRequested instead of closing.
 */
#include "ui/ProgressDialog.h"

#include "ui_ProgressDialog.h"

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

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ProgressDialog>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    // Closing the dialog finishes it, and that ends test mode whichever way the window went.
    connect(this, &QDialog::finished, this, [this] { transferTestActive_ = false; });
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::showRestartWait(const QString& caption) {
    setWindowTitle(caption);
    // Not modal: other windows stay usable during the wait.
    showAndActivate(false);
    // Paints now rather than on a later pass of the event loop.
    repaint();
}

void ProgressDialog::openForTransferTest() {
    transferTestActive_ = true;
    showAndActivate(true);
}

void ProgressDialog::showAndActivate(bool modal) {
    setModal(modal);
    // Reset before showing so that this opening's activation may start the test again.
    transferTestStarted_ = false;
    show();
    activateWindow();
    // Called directly because the window system's activation may come later. When that later
    // ActivationChange arrives in test mode, it finds transferTestStarted_ already set and
    // returns.
    windowActivated();
}

void ProgressDialog::windowActivated() {
    if (transferTestActive_) {
        // The window comes back to the front after a message box, for one; the test runs
        // once per opening and its outcome stays on show.
        if (transferTestStarted_) {
            return;
        }
        transferTestStarted_ = true;
        ui_->Label1->setText(Wait);
        ui_->Label3->hide();
        Q_EMIT transferTestRequested();
        return;
    }
    // Restart layout: no progress bar and no error line, with the restart text on the second
    // label.
    ui_->Label1->setText(Wait);
    ui_->Label3->hide();
    ui_->ProgressBar1->hide();
    ui_->Label2->setText(Restarting);
    ui_->Label2->show();
}

void ProgressDialog::transferTestStarts(int progressSteps) {
    setWindowTitle(TransferCaption);
    ui_->Label2->hide();
    ui_->ProgressBar1->show();
    // The range runs from 0 to progressSteps, and each transferProgressStep adds one; with 10
    // steps, ten calls fill the bar.
    ui_->ProgressBar1->setRange(0, progressSteps);
    ui_->ProgressBar1->setValue(0);
}

void ProgressDialog::transferProgressStep() {
    ui_->ProgressBar1->setValue(ui_->ProgressBar1->value() + 1);
    repaint();
}

void ProgressDialog::transferTestFailed() {
    ui_->Label1->setText(TransferFailed);
}

void ProgressDialog::transferTestPassed() {
    ui_->Label1->setText(TransferPassed);
}

void ProgressDialog::transferTestErrors(int rejected, int corrupted) {
    // Shows the same counts as a stop, plus Label3.
    transferTestStopped(rejected, corrupted);
    ui_->Label3->show();
}

void ProgressDialog::transferTestStopped(int rejected, int corrupted) {
    ui_->Label1->setText(NotAccepted + QString::number(rejected));
    ui_->Label2->setText(Corrupted + QString::number(corrupted));
    ui_->Label2->show();
}

void ProgressDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only gaining activation counts, not losing it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        windowActivated();
    }
}

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
    // Enter closes the window; Escape only stops a running test.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // close() goes through closeEvent, so during a running test Enter also only asks for a
        // stop.
        close();
    } else if (event->key() == Qt::Key_Escape && transferTestRunning_) {
        Q_EMIT stopRequested();
    }
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    // A running test stops after the frame in flight and shows its counts; the window stays
    // until it is closed again.
    if (transferTestRunning_) {
        Q_EMIT stopRequested();
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kalvor
