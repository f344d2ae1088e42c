// One run of the game on a backend: the host's hooks and log, the script,
// the application's start, the host's start (language, prices), the launch,
// then the script, a number of frames or free play, and the application's
// end. Both backends share it; each gives the application's description,
// its host, its script target and its way of playing until the game ends.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/AppDesc.h"
#include "host/runner/RunnerOptions.h"
#include "host/runner/Script.h"

namespace host {
class Host;
}

namespace runner {

struct Session {
    const RunnerConfig& config;
    const eng::AppDesc& app;
    const std::string& scriptText;
    host::Host& host;
    ScriptTarget& target;
    std::function<void()> startHost;     // sends the language (and what else the host sends at start)
    std::function<void()> playUntilEnd;  // free play when neither a script nor --frames was given
};

// Returns the exit status (0, 1 a script failed, 3 set-up failed).
int runSession(const Session& session);

// Prints "quillora: message" on stderr.
void say(const std::string& message);

}  // namespace runner
