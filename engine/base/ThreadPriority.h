// Thread priority: lets a worker thread yield the CPU to the frame loop.
//
// A worker that runs beside the frames (a photo's colour reduction, PNG
// encoding) competes for the same cores as the engine thread and, headless,
// the software renderer's threads. Lowered to background priority, it gives
// way to them whenever they want a core, and mostly runs while they wait.
//
// Not here: raising a priority, real-time scheduling, naming or pinning
// threads.
//
//     eng::lowerCurrentThreadPriority();   // first thing on a worker (Worker.h does it)
#pragma once

namespace eng {

// Puts the calling thread at background priority (nice 10 on Linux and
// Android, the system's background level); a thread already as low or lower
// is left as it is. False when the system refused; the thread then keeps
// running at its old priority.
bool lowerCurrentThreadPriority();

}  // namespace eng
