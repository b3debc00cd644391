/*
 * Implements FileChooser with Qt's static file dialogs, each parented to the application's active
 * window.
 */
#include "ui/DialogFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace kalvor {

QString DialogFileChooser::chooseFile(const QString& title, const QString& filter,
                                      const QString& startPath) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startPath, filter);
}

}  // namespace kalvor

namespace kalvor {

FileChooser::SaveChoice DialogFileChooser::chooseSaveFile(const QString& title,
                                                          const QString& filters) {
    // The path stays empty when the user cancels. choice.filter receives whichever of the offered
    // filters was selected, for the caller to read.
    SaveChoice choice;
    choice.path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, QString(),
                                               filters, &choice.filter);
    return choice;
}

}  // namespace kalvor
