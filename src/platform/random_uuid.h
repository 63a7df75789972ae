#pragma once

#include <QUuid>

namespace platform {

// A fresh random version-4 UUID from a per-thread generator seeded by the system source; cheap
// enough for every node of a scan or a layout (the system generator per call would dominate).
QUuid fastRandomUuid();

}  // namespace platform
