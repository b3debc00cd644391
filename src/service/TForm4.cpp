#include "TForm4.h"

#include "ServiceOperations.h"
#include "ui_TForm4.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {
const QString Wait = QStringLiteral("Ждите......");
const QString Restarting = QStringLiteral("Идет перезагрузка контроллера");
}  // namespace

TForm4::TForm4(ServiceOperations& operations, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TForm4>()), operations_(operations) {
    ui_->setupUi(this);
    setFixedSize(size());
}

TForm4::~TForm4() = default;

void TForm4::showAndActivate(bool modal) {
    setModal(modal);
    transferTestStarted_ = false;
    show();
    activateWindow();
    FormActivate();
}

void TForm4::FormActivate() {
    if (operations_.TransferTestActive) {
        // The window comes back to the front after a message box, for one; the test runs
        // once per opening and its outcome stays on show.
        if (transferTestStarted_) {
            return;
        }
        transferTestStarted_ = true;
        ui_->Label1->setText(Wait);
        ui_->Label3->hide();
        transferTestRunning_ = true;
        operations_.TransferTest();
        transferTestRunning_ = false;
        return;
    }
    ui_->Label1->setText(Wait);
    ui_->Label3->hide();
    ui_->ProgressBar1->hide();
    ui_->Label2->setText(Restarting);
    ui_->Label2->show();
}

void TForm4::FormKeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        close();
    }
}

void TForm4::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    }
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // Only Enter closes the window; Escape does not.
    FormKeyPress(event->key());
}

void TForm4::closeEvent(QCloseEvent* event) {
    // The window system's close button still works while the test's waits keep the window
    // painted; the test runs to its end first.
    if (transferTestRunning_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
