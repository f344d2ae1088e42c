// EngineLock: the lock itself (see EngineLock.h).
#include "engine/scene/EngineLock.h"

namespace eng {

std::recursive_mutex& engineLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace eng
