// The runner in a desktop window, with the desktop host.
#pragma once

#include <string>

#include "host/runner/RunnerOptions.h"

namespace runner {

// True when the backend is part of this build.
bool desktopAvailable();
// False (with the reason) when no window can be opened; otherwise runs the game and sets status.
bool runDesktop(const RunnerConfig& config, const std::string& scriptText, std::string& whyNot, int& status);

}  // namespace runner
