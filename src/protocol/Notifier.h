#pragma once

#include <QString>
#include <exception>
#include <utility>

namespace kalvor {

// The modal message box with a fixed text and an OK button.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void showMessage(const QString& text) = 0;
};

// A handler for a control's signal: a failure that escapes the handler (its text in UTF-8) is
// shown in a message box, and the program goes on with its state as the handler left it.
template <class Handler>
auto reportingFailures(Notifier& notifier, Handler handler) {
    return [&notifier, handler = std::move(handler)] {
        try {
            handler();
        } catch (const std::exception& failure) {
            notifier.showMessage(QString::fromUtf8(failure.what()));
        }
    };
}

}  // namespace kalvor
