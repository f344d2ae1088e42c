// The quillora runner: parses the command line, picks the desktop window or
// the headless backend, starts the host and the game, runs a script or a
// number of frames, and ends the game cleanly. main() only calls run().
#pragma once

namespace runner {

// The program; returns its exit status: 0 ok, 1 a script failed, 2 a usage
// error (also --headless with neither --script nor --frames: nothing would
// end the run), 3 set-up failed (also no window for free play).
int run(int argc, char** argv);

}  // namespace runner
