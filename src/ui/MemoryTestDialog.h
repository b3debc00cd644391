#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class MemoryTestDialog;
}

namespace kalvor {

// The testing window, up while the terminal tests its memory.
class MemoryTestDialog : public QDialog {
    Q_OBJECT
public:
    explicit MemoryTestDialog(QWidget* parent = nullptr);
    ~MemoryTestDialog() override;

private:
    std::unique_ptr<Ui::MemoryTestDialog> ui_;
};

}  // namespace kalvor
