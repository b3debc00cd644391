#pragma once

#include "monitor/FileChooser.h"

namespace kalvor {

// The system's file-open dialog.
class DialogFileChooser : public FileChooser {
public:
    QString chooseFile(const QString& title, const QString& filter,
                       const QString& startPath) override;
};

}  // namespace kalvor
