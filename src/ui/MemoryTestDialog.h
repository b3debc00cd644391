#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class MemoryTestDialog;
}

namespace kalvor {

// The testing window, up while the terminal tests its memory. The user closing it (its close
// button or Escape) ends the wait for the outcome; the program closes it with accept().
class MemoryTestDialog : public QDialog {
    Q_OBJECT
public:
    explicit MemoryTestDialog(QWidget* parent = nullptr);
    ~MemoryTestDialog() override;

    void reject() override;

Q_SIGNALS:
    void closedByUser();

private:
    std::unique_ptr<Ui::MemoryTestDialog> ui_;
};

}  // namespace kalvor
