// The runner on the headless backend, with the test host.
#pragma once

#include <string>

#include "host/runner/RunnerOptions.h"

namespace runner {

int runHeadless(const RunnerConfig& config, const std::string& scriptText);

}  // namespace runner
