/*
 * Builds the dialog from its layout and fixes it at the layout's starting size.
 */
#include "TForm3.h"

#include "ui_TForm3.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm3>()) {
    ui_->setupUi(this);
    setFixedSize(size());
}

TForm3::~TForm3() = default;
