#include "host/runner/Runner.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/scene/Director.h"
#include "game/app/AppDelegate.h"
#include "game/app/Platform.h"
#include "host/runner/RunnerOptions.h"
#include "host/runner/Script.h"
#include "host/test/TestHost.h"
#include "platform/headless/Headless.h"

namespace runner {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int) {
    g_interrupted = 1;
}

void say(const std::string& message) {
    std::fprintf(stderr, "quillora: %s\n", message.c_str());
}

// A writable directory of its own for a headless run, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quillora-run-XXXXXX").string();
        if (mkdtemp(tmpl.data())) m_path = tmpl + "/";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class HeadlessTarget : public ScriptTarget {
public:
    explicit HeadlessTarget(eng::HeadlessPlatform& platform) : m_platform(platform) {}
    void step(int frames) override {
        for (int i = 0; i < frames && !ended(); ++i) m_platform.step(1);
    }
    void touchDown(int id, const eng::Vec2& p) override { m_platform.touchDown(id, p); }
    void touchMove(int id, const eng::Vec2& p) override { m_platform.touchMove(id, p); }
    void touchUp(int id, const eng::Vec2& p) override { m_platform.touchUp(id, p); }
    void tap(const eng::Vec2& p) override { m_platform.tap(p); }
    void drag(int id, const eng::Vec2& from, const eng::Vec2& to, int steps) override {
        m_platform.drag(id, from, to, steps);
    }
    void backKey() override { m_platform.backKey(); }
    eng::Image screenshot() override { return m_platform.screenshot(); }
    bool ended() const override { return eng::Director::getInstance()->isEnded() || g_interrupted; }

private:
    eng::HeadlessPlatform& m_platform;
};

bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The host's language text and its country ("ko_KR" -> "KR").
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

// Starts the game the way the platform glue does: start hook, then launch.
void launchGame(const RunnerConfig& config) {
    app_native_start();
    for (const auto& hook : config.beforeLaunch) hook();
    AppDelegate::getInstance()->applicationDidFinishLaunching();
    for (const auto& hook : config.afterLaunch) hook();
}

int runHeadless(const RunnerConfig& config, const std::string& scriptText) {
    ScratchDir scratch;
    const std::string writable = config.writableDir.empty() ? scratch.path() : config.writableDir;
    if (writable.empty()) {
        say("cannot create a temporary writable directory");
        return 3;
    }

    eng::HeadlessPlatform platform(true);
    if (!platform.hasGL()) say("no GL ES context: running without drawing (screenshots are not possible)");
    platform.setUp({config.contentDir}, writable);

    int status = 0;
    {
        host::TestHost host;
        for (const auto& hook : config.onHost) hook(host);
        if (!config.hostLogFile.empty() && !host.openLogFile(config.hostLogFile)) {
            say("cannot write the host log '" + config.hostLogFile + "'");
            return 3;
        }
        std::vector<ScriptCommand> commands;
        std::string error;
        if (!config.scriptFile.empty()) {
            const std::string base = std::filesystem::path(config.scriptFile).parent_path().string();
            if (!parseScript(scriptText, base.empty() ? "." : base, host, commands, error)) {
                say(config.scriptFile + ":" + error);
                return 1;
            }
        }

        sendLanguage(host, config.language.empty() ? "en_US" : config.language);
        launchGame(config);

        HeadlessTarget target(platform);
        if (!runScript(commands, target, host, config.screenshotDir, error)) {
            say(config.scriptFile + ":" + error);
            status = 1;
        } else if (config.frames >= 0) {
            target.step(int(config.frames));
        } else if (config.scriptFile.empty()) {
            // Nothing to do but play: real-time frames until the game ends (or Ctrl-C).
            auto next = std::chrono::steady_clock::now();
            while (!target.ended()) {
                target.step(1);
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        }
        host.shutdown();
        app_native_end();
    }
    eng::Director::destroyInstance();
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    RunnerConfig config;
    config.contentDir = QUILLORA_DEFAULT_CONTENT_DIR;
    std::string error;
    if (!parseOptions(argc, argv, config, error)) {
        say(error);
        std::fprintf(stderr, "Try 'quillora --help'.\n");
        return 2;
    }
    if (config.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    std::string scriptText;
    if (!config.scriptFile.empty() && !readText(config.scriptFile, scriptText)) {
        say("cannot read the script '" + config.scriptFile + "'");
        return 2;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    if (!config.headless) {
        // The desktop window needs a display and the SDL2 backend.
        say("cannot open a window: this build has no desktop backend; running headless");
    }
    return runHeadless(config, scriptText);
}

}  // namespace runner
