#pragma once

#include "monitor/FileChooser.h"

#include <QString>

// Stands in for the file dialogs: answers with a set path (empty: the user cancelled) and
// remembers how it was asked.
class ScriptedFileChooser : public kalvor::FileChooser {
public:
    QString chooseFile(const QString& title, const QString& filter,
                       const QString& startPath) override {
        ++timesAsked;
        lastTitle = title;
        lastFilter = filter;
        lastStartPath = startPath;
        return answer;
    }

    SaveChoice chooseSaveFile(const QString& title, const QString& filters) override {
        ++timesAsked;
        lastTitle = title;
        lastFilter = filters;
        return saveAnswer;
    }

    QString answer;
    SaveChoice saveAnswer;
    int timesAsked = 0;
    QString lastTitle;
    QString lastFilter;
    QString lastStartPath;
};
