#pragma once

#include "serial/PortStore.h"
#include "ui/TrafficDisplay.h"

#include <QSize>
#include <QString>
#include <optional>
#include <utility>

namespace kalvor {

// What the per-user settings store keeps of the main window: the size the user gave it and
// the monitor's view.
class WindowStore {
public:
    explicit WindowStore(QString storeKey = PortStore::DefaultKey)
        : storeKey_(std::move(storeKey)) {}

    // Nothing when no usable size is stored.
    std::optional<QSize> loadSize() const;
    void saveSize(QSize size) const;
    // The plain text when no known view is stored.
    TrafficView loadView() const;
    void saveView(TrafficView view) const;

private:
    QString storeKey_;
};

}  // namespace kalvor
