/*
 * Plays one session from the host hooks to the application's end and turns the outcome into an
 * exit status. A log file or script that fails returns before the application starts. From
 * eng::app::start on there is a single way out, so a failed script still goes through the host's
 * shutdown and the application's end.
 */
#include "host/runner/Session.h"

#include <cstdio>
#include <filesystem>

#include "host/common/Host.h"
#include "host/runner/Deployment.h"
#include "host/runner/ExitGuard.h"

namespace runner {

void say(const std::string& message) {
    std::fprintf(stderr, "quillora: %s\n", message.c_str());
}

int runSession(const Session& s) {
    const RunnerConfig& config = s.config;
    for (const auto& hook : config.onHost) hook(s.host);
    if (!config.hostLogFile.empty() && !s.host.openLogFile(config.hostLogFile)) {
        say("cannot write the host log '" + config.hostLogFile + "'");
        return 3;
    }
    // The whole script is checked before the game starts.
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!config.scriptFile.empty()) {
        // A script given as play.txt has no parent path, so "." stands in as the base folder.
        const std::string base = std::filesystem::path(config.scriptFile).parent_path().string();
        if (!parseScript(s.scriptText, base.empty() ? "." : base, s.host, commands, error)) {
            say(config.scriptFile + ":" + error);
            return 1;
        }
    }

    // Started the way the platform glue starts it: the application's start,
    // the host's first callbacks, then the launch.
    eng::app::start(s.app);
    applyDeployment(config, s.host);
    s.startHost();
    for (const auto& hook : config.beforeLaunch) hook();
    eng::app::launch(s.app);
    for (const auto& hook : config.afterLaunch) hook();
    startMoreGames(config, s.host);
    setGameRunning(true);

    int status = 0;
    // Without a script the list is empty. The frame count matters only once the script has
    // succeeded, and free play needs both to be absent.
    if (!runScript(commands, s.target, s.host, config.screenshotDir, error)) {
        say(config.scriptFile + ":" + error);
        status = 1;
    } else if (config.frames >= 0) {
        s.target.step(int(config.frames));
    } else if (config.scriptFile.empty()) {
        s.playUntilEnd();
    }
    setGameRunning(false);
    s.host.shutdown();
    eng::app::end(s.app);
    clearDeployment();
    return status;
}

}  // namespace runner
