/*
 * Builds the dialog from its generated form and adds nothing else.
 */
#include "TForm5.h"

#include "ui_TForm5.h"

TForm5::TForm5(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm5>()) {
    ui_->setupUi(this);
}

TForm5::~TForm5() = default;
