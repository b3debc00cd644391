#pragma once

#include <QString>

// The modal message box with a fixed text and an OK button.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void showMessage(const QString& text) = 0;
};
