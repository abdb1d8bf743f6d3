#include "qtclient/shell/parentcapacityrule.h"

#include <algorithm>

ParentCapacity ParentCapacityRule::Evaluate(qint64 ownSpeed, qint64 minSpeed, qint64 ratio, qint64 childCount)
{
    // Inputs are 32-bit values widened by the caller; these bounds keep the
    // products inside 64 bits even for other callers.
    constexpr qint64 kLimit = qint64(1) << 40;
    ownSpeed = std::clamp(ownSpeed, -kLimit, kLimit);
    minSpeed = std::clamp(minSpeed, -kLimit, kLimit);

    ParentCapacity result;
    if (ownSpeed < minSpeed * 1024) {
        result.belowMinimumSpeed = true;
        return result;
    }
    if (ratio > 0)
        result.capacity = std::max<qint64>(0, ((ownSpeed * 10) / 1024) / ratio);
    result.canParent = childCount < result.capacity;
    return result;
}
