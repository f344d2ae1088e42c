#include "host/runner/Session.h"

#include <cstdio>
#include <filesystem>

#include "game/app/AppDelegate.h"
#include "game/app/Platform.h"
#include "host/common/Host.h"
#include "host/runner/Deployment.h"
#include "host/runner/ExitGuard.h"

namespace runner {

void say(const std::string& message) {
    std::fprintf(stderr, "quillora: %s\n", message.c_str());
}

void sendLanguage(host::Host& host, const std::string& language) {
    const size_t sep = language.find_first_of("_-");
    const std::string country = sep == std::string::npos ? "" : language.substr(sep + 1, 3);
    const std::string version = QUILLORA_VERSION;
    host.thread().runAndWait([&] {
        setCountryLangVername(reinterpret_cast<const uint8_t*>(country.data()), int(country.size()),
                              reinterpret_cast<const uint8_t*>(language.data()), int(language.size()),
                              reinterpret_cast<const uint8_t*>(version.data()), int(version.size()));
    });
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
        const std::string base = std::filesystem::path(config.scriptFile).parent_path().string();
        if (!parseScript(s.scriptText, base.empty() ? "." : base, s.host, commands, error)) {
            say(config.scriptFile + ":" + error);
            return 1;
        }
    }

    // Started the way the platform glue starts it: the host's first
    // callbacks, the start hook, then the launch.
    applyDeployment(config, s.host);
    s.startHost();
    app_native_start();
    for (const auto& hook : config.beforeLaunch) hook();
    AppDelegate::getInstance()->applicationDidFinishLaunching();
    for (const auto& hook : config.afterLaunch) hook();
    startMoreGames(config, s.host);
    setGameRunning(true);

    int status = 0;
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
    app_native_end();
    clearDeployment();
    return status;
}

}  // namespace runner
