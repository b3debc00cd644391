#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TForm4;
}
class ServiceOperations;

// The progress window: the restart wait, or the transfer test when the operations have asked
// for it before opening the window.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(ServiceOperations& operations, QWidget* parent = nullptr);
    ~TForm4() override;

    // Shows the window and runs its activation handling now, not whenever the window system
    // gets round to activating it.
    void showAndActivate(bool modal);

    void FormActivate();
    void FormKeyPress(int key);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TForm4> ui_;
    ServiceOperations& operations_;
    bool transferTestStarted_ = false;
    bool transferTestRunning_ = false;
};
