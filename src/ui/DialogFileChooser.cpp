#include "ui/DialogFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace kalvor {

QString DialogFileChooser::chooseFile(const QString& title, const QString& filter,
                                      const QString& startPath) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startPath, filter);
}

}  // namespace kalvor
