// Whether this client may take more children in the distributed network,
// from its own average speed and the two parameters the server sets (the
// minimum parent speed and the speed-connection ratio).
//
// The parameters come from the server as they are: a ratio of 0 or below
// gives no capacity rather than a division by zero, and everything is
// computed in 64 bits so that no product overflows.
#pragma once

#include <QtGlobal>

struct ParentCapacity {
    // The own speed is below the minimum: no children at all.
    bool belowMinimumSpeed = false;
    // How many children the speed allows (0 or more).
    qint64 capacity = 0;
    // Fewer children than the capacity, and not below the minimum.
    bool canParent = false;
};

class ParentCapacityRule {
public:
    // ownSpeed: the own average speed in bytes per second; minSpeed: the
    // minimum parent speed in KiB per second; ratio: the speed-connection
    // ratio; childCount: the children connected now. The capacity is
    // ((ownSpeed * 10) / 1024) / ratio, each division truncated toward zero.
    static ParentCapacity Evaluate(qint64 ownSpeed, qint64 minSpeed, qint64 ratio, qint64 childCount);
};
