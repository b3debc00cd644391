#pragma once

#include "protocol/Notifier.h"

#include <QStringList>
#include <functional>

// Stands in for the message box: keeps every text in order. A test may act while a box is
// "open" (the program is waiting for OK) through onMessage.
class RecordingNotifier : public kalvor::Notifier {
public:
    void showMessage(const QString& text) override {
        messages.append(text);
        if (onMessage) {
            onMessage(text);
        }
    }

    QStringList messages;
    std::function<void(const QString&)> onMessage;
};
