#pragma once

#include <QString>

namespace kalvor {

// The file dialogs: the one "Send File" opens a file with, and the one a journal is saved with.
class FileChooser {
public:
    struct SaveChoice {
        QString path;    // empty: the user cancelled
        QString filter;  // the one of `filters` that was chosen
    };

    virtual ~FileChooser() = default;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString chooseFile(const QString& title, const QString& filter,
                               const QString& startPath) = 0;
    // `filters` are separated by ";;", as the dialog takes them.
    virtual SaveChoice chooseSaveFile(const QString& title, const QString& filters) = 0;
};

}  // namespace kalvor
