#pragma once

#include <QString>

namespace kalvor {

// The file-open dialog of "Send File".
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString chooseFile(const QString& title, const QString& filter,
                               const QString& startPath) = 0;
};

}  // namespace kalvor
