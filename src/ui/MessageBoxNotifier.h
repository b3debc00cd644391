#pragma once

#include "protocol/Notifier.h"

namespace kalvor {

// A modal message box titled "Kalvor" with an OK button.
class MessageBoxNotifier : public Notifier {
public:
    void showMessage(const QString& text) override;
};

}  // namespace kalvor
