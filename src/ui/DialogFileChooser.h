/*
 * Answers FileChooser's requests with the platform's open and save file dialogs.
 */
#pragma once

#include "monitor/FileChooser.h"

namespace kalvor {

// The system's file dialogs.
class DialogFileChooser : public FileChooser {
public:
    QString chooseFile(const QString& title, const QString& filter,
                       const QString& startPath) override;
    SaveChoice chooseSaveFile(const QString& title, const QString& filters) override;
};

}  // namespace kalvor
