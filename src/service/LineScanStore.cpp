/*
 * Keeps the scan's answer wait in the per-user settings store under Scan/AnswerWaitMs.
 */
#include "service/LineScanStore.h"

#include "service/LineScan.h"

namespace kalvor {

namespace {
const QString AnswerWaitKey = QStringLiteral("Scan/AnswerWaitMs");
}  // namespace

int LineScanStore::loadAnswerWaitMs() const {
    bool ok = false;
    const int ms = openSettingsStore(storeKey_)->value(AnswerWaitKey).toInt(&ok);
    // A hand-edited store may hold anything.
    if (!ok || ms < LineScan::ShortestAnswerWaitMs || ms > LineScan::LongestAnswerWaitMs) {
        return LineScan::DefaultAnswerWaitMs;
    }
    return ms;
}

void LineScanStore::saveAnswerWaitMs(int ms) const {
    openSettingsStore(storeKey_)->setValue(AnswerWaitKey, ms);
}

}  // namespace kalvor
