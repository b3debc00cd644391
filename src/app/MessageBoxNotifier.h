#pragma once

#include "Notifier.h"

class QWidget;

// A modal message box titled "Kalvor" with an OK button.
class MessageBoxNotifier : public Notifier {
public:
    void showMessage(const QString& text) override;
};
