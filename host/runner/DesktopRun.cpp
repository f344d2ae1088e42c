/*
 * Plays the game in an SDL window and reports to the caller whether a window was possible at all.
 * The checks and the set-up come first: a display, an opened window, a real video driver, a
 * writable directory. Only then is the host made and runSession() given a DesktopTarget, which
 * turns script commands into frames and touches. Each refusal comes before the session starts, so
 * after a false the caller can still run the game headless. In a build without the desktop
 * backend, two stubs keep the same interface and refuse.
 */
#include "host/runner/DesktopRun.h"

#ifdef QUILLORA_HAVE_DESKTOP

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/event/Event.h"
#include "engine/scene/AppDesc.h"
#include "engine/scene/Director.h"
#include "game/app/AppDelegate.h"
#include "host/desktop/DesktopHost.h"
#include "host/runner/ExitGuard.h"
#include "host/runner/Session.h"
#include "platform/desktop/Desktop.h"

namespace runner {

namespace {

// Scripts in a window: frames at the window's pace, input injected as the
// backend delivers real input.
class DesktopTarget : public ScriptTarget {
public:
    explicit DesktopTarget(eng::DesktopPlatform& desktop) : m_desktop(desktop) {}
    void step(int frames) override {
        // runOnce() stands on the left of && so that the frame runs whatever m_open holds. Once a
        // frame has answered false, m_open stays false and ended() stops the loop: if the window
        // closes in frame 3 of step(10), the other 7 are not run.
        for (int i = 0; i < frames && !ended(); ++i) m_open = m_desktop.runOnce() && m_open;
    }
    void touchDown(int id, const eng::Vec2& p) override { touch(eng::TouchPhase::Began, id, p); }
    void touchMove(int id, const eng::Vec2& p) override { touch(eng::TouchPhase::Moved, id, p); }
    void touchUp(int id, const eng::Vec2& p) override { touch(eng::TouchPhase::Ended, id, p); }
    void tap(const eng::Vec2& p) override {
        // The lambda lets the helper run frames between the events of the tap, so the game can
        // handle them in separate frames.
        eng::app::tap(p, [this] { step(1); });
    }
    void drag(int id, const eng::Vec2& from, const eng::Vec2& to, int steps) override {
        eng::app::drag(id, from, to, steps, [this] { step(1); });
    }
    void backKey() override { eng::app::backKey(); }
    eng::Image screenshot() override { return m_desktop.screenshot(); }
    bool loseContext(std::string& reason) override {
        reason = "lose-context needs the headless backend (--headless)";
        return false;
    }
    void trimMemory() override { m_desktop.trimMemory(); }
    // Three things end a script here: the closed window, the game's own end through the Director,
    // and a signal.
    bool ended() const override {
        return !m_open || eng::Director::getInstance()->isEnded() || interrupted();
    }

private:
    // Goes straight to the Director's dispatcher with no SDL event in between, so p must already
    // be in the coordinates the dispatcher expects.
    void touch(eng::TouchPhase phase, int id, const eng::Vec2& p) {
        eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, id, p);
    }
    eng::DesktopPlatform& m_desktop;
    bool m_open = true;
};

}  // namespace

bool desktopAvailable() {
    return true;
}

bool runDesktop(const RunnerConfig& config, const std::string& scriptText, std::string& whyNot, int& status) {
    // Without a display there is no window, unless SDL was told which video driver to use.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        // SDL_VIDEODRIVER alone is enough to get past this check, which is why the display name
        // may still be missing further down.
        whyNot = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    const eng::AppDesc app = quilloraApp();
    eng::DesktopPlatform desktop;
    eng::DesktopPlatform::Options options;
    options.app = app;
    options.windowWidth = config.windowWidth;
    options.windowHeight = config.windowHeight;
    // The host answers gallery requests from the window: a dropped photo, or Escape.
    host::DesktopHost* galleryHost = nullptr;
    // The window opens before the host exists and outlives it. The callbacks therefore hold a
    // reference to the pointer, not its present value, and do nothing while it is null.
    options.onDropFile = [&galleryHost](const std::string& path) {
        if (galleryHost) galleryHost->photoDropped(path);
    };
    options.onBackKey = [&galleryHost] { return galleryHost && galleryHost->backPressed(); };
    if (!desktop.open(options)) {
        whyNot = desktop.error();
        return false;
    }
    // SDL falls back to its invisible offscreen driver when the display
    // cannot be reached; that is no window unless it was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    // With DISPLAY=:5 unreachable and SDL_VIDEODRIVER unset, the driver is "offscreen" and wanted
    // is null, so the run is refused. With SDL_VIDEODRIVER=offscreen the same driver is accepted.
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "offscreen") == 0 &&
        !(wanted && std::strcmp(wanted, "offscreen") == 0)) {
        const char* display = std::getenv("DISPLAY");
        if (!display) display = std::getenv("WAYLAND_DISPLAY");
        // Both variables can be unset here, and a std::string must not be built from a null
        // pointer, hence the empty text.
        whyNot = std::string("the display '") + (display ? display : "") + "' cannot be reached";
        return false;
    }
    std::string writable =
        config.writableDir.empty() ? eng::DesktopPlatform::userDataDir() : config.writableDir;
    if (writable.empty()) {
        whyNot = "no user data directory (HOME is not set); give one with --writable";
        return false;
    }
    desktop.setUp({config.contentDir}, writable);
    {
        // The inner block ends the host and the target before the platform, to which the target
        // holds a reference.
        host::DesktopHost::Options hostOptions;
        hostOptions.language = config.language;
        host::DesktopHost host(hostOptions);
        host.setGalleryWindow(true);
        galleryHost = &host;
        DesktopTarget target(desktop);
        status = runSession(Session{config, app, scriptText, host, target, [&] { host.start(); },
                                    [&] {
                                        // Free play hands the loop to the platform, so the signal
                                        // is looked at in the per-frame callback. The target's
                                        // ended() is not asked there.
                                        desktop.run([&] {
                                            if (interrupted()) desktop.stop();
                                        });
                                    }});
        // Cleared while the host is still alive: the window's callbacks outlast this block and
        // must not reach a destroyed host.
        galleryHost = nullptr;
    }
    return true;
}

}  // namespace runner

#else  // no desktop backend in this build

namespace runner {

bool desktopAvailable() {
    return false;
}

// Leaves status untouched; the reason ends up in the runner's message about the missing window.
bool runDesktop(const RunnerConfig&, const std::string&, std::string& whyNot, int&) {
    whyNot = "this build has no desktop backend (SDL2)";
    return false;
}

}  // namespace runner

#endif
