/*
 * Runs the game without a window, on a platform that steps frames only when asked. runHeadless()
 * picks the writable directory, sets the platform up, and gives runSession() a test host and a
 * HeadlessTarget that passes script commands on to the platform. Without --writable the game
 * writes to a temporary directory that is deleted when the run returns.
 */
#include "host/runner/HeadlessRun.h"

#include <stdlib.h>

#include <filesystem>

#include "engine/scene/Director.h"
#include "game/app/AppDelegate.h"
#include "host/runner/ExitGuard.h"
#include "host/runner/Session.h"
#include "host/test/TestHost.h"
#include "platform/headless/Headless.h"

namespace runner {

namespace {

// A writable directory of its own for a headless run, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp() overwrites the six X in place, so tmpl holds the real name afterwards, for
        // example /tmp/quillora-run-a1B2c3, and m_path gets it with a slash added. On failure
        // m_path stays empty, which runHeadless() turns into status 3.
        std::string tmpl = (std::filesystem::temp_directory_path() / "quillora-run-XXXXXX").string();
        if (mkdtemp(tmpl.data())) m_path = tmpl + "/";
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor; files
        // that cannot be removed are left behind.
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
        // ended() is asked before each frame, so a signal or the game's end cuts a long step
        // short.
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
    bool ended() const override { return eng::Director::getInstance()->isEnded() || interrupted(); }
    bool loseContext(std::string& reason) override {
        if (m_platform.replaceContext()) return true;
        // The two reasons separate a context that could not be replaced from a run that had none
        // from the start.
        reason = m_platform.hasGL() ? "no new GL context could be made" : "there is no GL context to lose";
        return false;
    }
    void trimMemory() override { m_platform.trimMemory(); }

private:
    eng::HeadlessPlatform& m_platform;
};

}  // namespace

int runHeadless(const RunnerConfig& config, const std::string& scriptText) {
    // Declared first and so destroyed last: the directory is still there while the host and the
    // platform are torn down.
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
        HeadlessTarget target(platform);
        // A fixed default, so that the language sent to the game does not depend on the machine's
        // locale.
        const std::string language = config.language.empty() ? "en_US" : config.language;
        // No free play: the runner starts a headless run only with a script or a number of frames.
        const eng::AppDesc app = quilloraApp();
        status = runSession(
            Session{config, app, scriptText, host, target, [&] { host.sendLanguage(language); }, [] {}});
    }
    return status;
}

}  // namespace runner
