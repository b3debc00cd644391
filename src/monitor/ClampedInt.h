#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>

namespace kalvor {

// An offset, a count or a position as Qt's int interfaces take it: only traffic of over two
// gigabytes reaches past int, and there the value stops at the limit.
inline int clampedInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

}  // namespace kalvor
