/*
 * Builds the testing window from its generated form, and signals when the user, not the program,
 * dismisses it.
 */
#include "ui/MemoryTestDialog.h"

#include "ui_MemoryTestDialog.h"

namespace kalvor {

MemoryTestDialog::MemoryTestDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::MemoryTestDialog>()) {
    ui_->setupUi(this);
}

MemoryTestDialog::~MemoryTestDialog() = default;

void MemoryTestDialog::reject() {
    Q_EMIT closedByUser();
    QDialog::reject();
}

}  // namespace kalvor
