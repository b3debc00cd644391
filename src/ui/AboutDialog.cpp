/*
 * Builds the About box from its form, shows "Version " followed by KalvorVersion, and fixes the
 * size the form laid out.
 */
#include "ui/AboutDialog.h"

#include "KalvorVersion.h"
#include "ui_AboutDialog.h"

namespace kalvor {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutDialog>()) {
    ui_->setupUi(this);
    ui_->programVersionLabel->setText(QStringLiteral("Version ") + QLatin1String(KalvorVersion));
    setFixedSize(size());
}

AboutDialog::~AboutDialog() = default;

}  // namespace kalvor
