// AppHarness: boots the whole game headless for scenario tests, the way the
// runner does: a fresh writable directory, the build's content pack, the test
// host (recording every host call; consent flow ended, no privacy options),
// the application's start (its description, quilloraApp()), the host's
// language sent from the host thread, and the launch. Frames are stepped by
// hand, 1/60 s each.
//
//     testsupport::AppHarness app;                      // launched: the logo scene runs
//     app.step(60);
//     EXPECT_EQ(app.host().callCount("ump_getConsentProcessEnd"), 10u);
//     app.callback([] { setChargeGold(500); });         // host thread, then one frame
//
//     testsupport::AppHarness::Options options;
//     options.launch = false;                           // prepare files or answers first
//     testsupport::AppHarness app(options);
//     ... write into app.writablePath("quillorainfo.dat") ...
//     app.launch();
//
// The destructor ends the game, the host and the engine (its one shut-down),
// and restores the globals to their defaults, so every test starts from a
// fresh process state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/AppDesc.h"
#include "engine/scene/Scene.h"
#include "host/test/TestHost.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class AppHarness {
public:
    struct Options {
        bool withGL = false;             // true: draw with GL (pixels, captures, screenshots)
        bool launch = true;              // false: call launch() yourself
        std::string language = "en_US";  // the host's language text
        std::string content;             // the content pack, a folder or an archive; empty: contentDir()
        // Content folders searched before the build's pack (a partial pack that replaces some files).
        std::vector<std::string> contentBefore;

        // The defaults, but the test calls launch() itself.
        static Options unlaunched() {
            Options o;
            o.launch = false;
            return o;
        }
    };

    AppHarness();
    explicit AppHarness(const Options& options);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Sends the language from the host thread, then the launch.
    void launch();
    bool launched() const { return m_launched; }

    void step(int frames = 1);
    // Runs fn on the host thread (as the activity calls its callbacks), waits
    // for it, then steps one frame so that what it handed over takes effect.
    void callback(std::function<void()> fn);

    host::TestHost& host() { return *m_host; }
    eng::HeadlessPlatform& platform() { return *m_platform; }
    // The writable directory (ends with '/'), and a file in it.
    const std::string& writableDir() const { return m_dir.path(); }
    std::string writablePath(const std::string& name) const { return m_dir.path() + name; }
    // Every file in the writable directory (names relative to it) with its bytes.
    std::map<std::string, std::vector<uint8_t>> writableFiles() const;

    eng::Scene* scene() const;
    // The running scene's first child as a T (every screen is one layer alone in its scene), or null.
    template <class T>
    T* layer() const {
        eng::Scene* s = scene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(s->getChildren().front());
    }

private:
    Options m_options;
    const eng::AppDesc m_app;
    TempDir m_dir;
    std::unique_ptr<eng::HeadlessPlatform> m_platform;
    std::unique_ptr<host::TestHost> m_host;
    bool m_launched = false;
};

}  // namespace testsupport
