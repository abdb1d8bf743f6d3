#pragma once

#include <string>

// Marks this process as a running client under `name` until it exits: an
// exclusive lock on a small file in the user's runtime folder. True when
// this process holds the mark (also when it took it before); false when
// another process holds it or the lock file cannot be made. Nothing depends
// on the answer: a second client runs on either way.
bool HoldInstanceMarker(const std::string &name);

// The lock file used for a name.
std::string InstanceMarkerPath(const std::string &name);
