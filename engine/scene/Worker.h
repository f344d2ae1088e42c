// Worker: the engine's one way to run work off the engine thread. The work
// goes out to a thread of its own at background priority (it gives way to
// the frame loop); when it has returned, its completion runs on the engine
// thread, posted to the director, so that what it made reaches engine
// objects and game state only there.
//
// Every worker started is joined by joinAllWorkers(), which the engine's
// shut-down calls before the save writer and the director go: no worker
// outlives the engine, and a file a worker hands to the save writer (any
// thread may) is written before the end. Completions not yet run at the
// end are dropped with the director's queue.
//
// Not here: cancelling work (a job that may be given up carries its own
// flag), priorities other than background, pools.
//
//     eng::startWorker([job] { job->result = compute(job->input); },
//                      [job] { show(job->result); });   // engine thread, a frame later
#pragma once

#include <functional>

namespace eng {

// Starts `work` on a new thread; `done` (may be empty) runs on the engine
// thread after it. False when no thread could be started: neither runs.
bool startWorker(std::function<void()> work, std::function<void()> done = {});
// Waits for every worker started and not yet joined (engine shut-down).
void joinAllWorkers();
// Workers whose work has not returned yet.
int runningWorkers();

}  // namespace eng
