// ExitGuard: the runner's process ends within a bounded time, whatever ends
// it, with what the game holds saved where that can still be done.
//
// - The first SIGINT or SIGTERM asks the run to end (interrupted()): the
//   frame loop stops at the next frame and the game ends in its one order,
//   saving the open board and waiting (bounded) for the save writer. Should
//   that not have happened within kEndLimit (a run blocked in a system
//   call), a watchdog ends the process.
// - A second SIGINT or SIGTERM ends the process at once.
// - exit() called from inside the game (Xlib does so when the X server
//   dies) saves what the game holds, waits for the save writer (bounded) and
//   ends the process there, so that no exit handler or static destructor
//   runs into an engine that is half torn down.
// Not here: the game's own end steps (app_native_end), SIGKILL.
//
//     installExitGuard();           // once, before the game starts
//     setGameRunning(true);         // launched: exit() saves the game first
//     ... frames until ended() || interrupted() ...
//     setGameRunning(false);        // the game's own end follows
#pragma once

#include <chrono>

namespace runner {

// From the first signal to the end of the process, at most.
constexpr std::chrono::seconds kEndLimit{4};

void installExitGuard();
// Between the launch and the start of the game's end, on the thread that runs frames.
void setGameRunning(bool running);
// Set by SIGINT / SIGTERM: free play and scripts stop at the next frame.
bool interrupted();

}  // namespace runner
