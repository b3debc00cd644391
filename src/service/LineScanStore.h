#pragma once

#include "serial/PortStore.h"

#include <QString>
#include <utility>

namespace kalvor {

// What the per-user settings store keeps of the line scan: the answer wait the user last set.
class LineScanStore {
public:
    explicit LineScanStore(QString storeKey = PortStore::DefaultKey)
        : storeKey_(std::move(storeKey)) {}

    // The scan's default when nothing usable is stored.
    int loadAnswerWaitMs() const;
    void saveAnswerWaitMs(int ms) const;

private:
    QString storeKey_;
};

}  // namespace kalvor
