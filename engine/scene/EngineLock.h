// EngineLock: the one lock that keeps the engine thread's work and a host
// callback's immediate effect apart. The engine thread holds it for every
// frame (Director::mainLoop) and every input dispatch (EventDispatcher), and
// the platform entry points hold it around the app's lifecycle steps. A host
// callback that must change saved values at once, whether or not frames run
// (a purchase that completes while the app is paused), takes it on its own
// thread, changes the state and queues the save.
//
// Recursive: a host method that answers at once, on the engine thread, from
// inside a frame passes straight through. Whoever holds it must not wait for
// a thread that may itself be waiting for it (the save writer never takes it).
//
//     eng::EngineLockGuard guard;   // for the scope
#pragma once

#include <mutex>

namespace eng {

std::recursive_mutex& engineLock();

class EngineLockGuard {
public:
    EngineLockGuard() : m_guard(engineLock()) {}

private:
    std::lock_guard<std::recursive_mutex> m_guard;
};

}  // namespace eng
