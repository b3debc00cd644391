/*
 * Gives the file-choosing interface a concrete class whose chooseFile overrides the abstract one.
 */
#pragma once

#include "FileChooser.h"

// The system's file-open dialog.
class DialogFileChooser : public FileChooser {
public:
    QString chooseFile(const QString& title, const QString& filter,
                       const QString& startPath) override;
};
