#pragma once

#include "service/LineScan.h"

namespace kalvor {

// The scan window as the scan reports to it.
class LineScanView {
public:
    virtual ~LineScanView() = default;
    virtual void scanStarts(int indexCount) = 0;
    // `probed` indices are done, findings included.
    virtual void indexesProbed(int probed) = 0;
    virtual void found(const ScanFinding& finding) = 0;
};

}  // namespace kalvor
