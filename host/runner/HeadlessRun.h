// The runner on the headless backend, with the test host.
#pragma once

#include <string>

#include "host/runner/RunnerOptions.h"

namespace runner {

int runHeadless(const RunnerConfig& config, const std::string& scriptText);

// Set by SIGINT / SIGTERM: free play and scripts stop at the next frame.
bool interrupted();

}  // namespace runner
