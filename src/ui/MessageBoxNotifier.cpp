/*
 * Shows each message in a modal box over the active window, returning once the user dismisses it.
 */
#include "ui/MessageBoxNotifier.h"

#include <QApplication>
#include <QMessageBox>

namespace kalvor {

void MessageBoxNotifier::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kalvor"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace kalvor
