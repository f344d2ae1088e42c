// AndroidEngine: the view's lifecycle driven through the engine's one set-up
// and shut-down (see AndroidEngine.h).
#include "platform/android/AndroidEngine.h"

#include <EGL/egl.h>  // Required for: eglSurfaceAttrib (keeping the presented frame)
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/event/Event.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/EngineLock.h"
#include "engine/scene/FrameClock.h"
#include "platform/android/JavaSoundBackend.h"

namespace eng::android {

namespace {

constexpr const char* kTag = "android";

// GL-thread state, from init() to destroy().
struct Running {
    bool initialised = false;
    bool launched = false;  // the first surface came and the app launched
    std::unique_ptr<Renderer> renderer;
    FrameClock clock;
    // The view's surface keeps its pixels across a swap, so a frame that
    // equals the last may be skipped; otherwise every frame is drawn, since
    // the view swaps after every nativeDrawFrame and an undrawn back buffer
    // holds undefined pixels.
    bool swapKeepsFrame = false;
    bool endReported = false;   // the director's own end went to the application
    int pendingTrimLevel = -1;  // a trim asked for without a context, for the next frame
};

AppDesc g_app;
std::function<void()> g_requestFrame;
Running g_running;

// Inbound callbacks hold the gate shared; init and destroy hold it alone
// while the engine's singletons are made or torn down. g_open is only read
// or written under the gate.
std::shared_mutex g_gate;
bool g_open = false;
// This thread holds the gate alone: a callback it makes meanwhile (a host
// method answering at once) must not wait for itself.
thread_local bool t_holdsGate = false;

class ExclusiveGate {
public:
    ExclusiveGate() : m_lock(g_gate) { t_holdsGate = true; }
    ~ExclusiveGate() { t_holdsGate = false; }

private:
    std::unique_lock<std::shared_mutex> m_lock;
};

std::string folderProblem(const std::string& path, int access_mode) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "'" + path + "' does not exist";
    if (!S_ISDIR(st.st_mode)) return "'" + path + "' is not a folder";
    if (::access(path.c_str(), access_mode) != 0) return "'" + path + "' cannot be used (permissions)";
    return "";
}

}  // namespace

void setApp(AppDesc app, std::function<void()> requestFrame) {
    g_app = std::move(app);
    g_requestFrame = std::move(requestFrame);
}

std::string writableDirProblem(const std::string& dir) {
    if (dir.empty()) return "is not given";
    return folderProblem(dir, R_OK | W_OK | X_OK);
}

std::string contentSourceProblem(const std::string& source) {
    if (source.empty()) return "is not given";
    std::string error;
    return FileUtils::checkContentSource(source, error) ? "" : error;
}

bool init(const std::string& writableDir, const std::string& contentSource) {
    std::string problem = writableDirProblem(writableDir);
    if (!problem.empty()) {
        logLine(LogLevel::Error, kTag, "nativeInit: the writable directory " + problem);
        return false;
    }
    problem = contentSourceProblem(contentSource);
    if (!problem.empty()) {
        logLine(LogLevel::Error, kTag, "nativeInit: the content source " + problem);
        return false;
    }
    if (g_running.initialised) {
        logLine(LogLevel::Warn, kTag, "nativeInit again without nativeDestroy: the running game ends first");
        destroy();
    }
    // A phone lists its fonts in fonts.xml; it has no fontconfig.
    static const char* const kSystemFontsXml = "/system/etc/fonts.xml";
    std::string fontsError;
    if (::access(kSystemFontsXml, R_OK) == 0 && !useFontsXml(kSystemFontsXml, "", fontsError))
        logLine(LogLevel::Warn, kTag, "nativeInit: " + fontsError);
    {
        ExclusiveGate gate;
        setUpEngine({contentSource}, writableDir);
        // The view wakes for posted work (callbacks may post from any thread,
        // before or after this: the director is made safely by whoever asks first).
        Director* director = Director::getInstance();
        if (g_requestFrame) director->setWakeHandler(g_requestFrame);
        // Effects play through the app's Java side (SoundPool).
        AudioEngine::getInstance()->setBackend(std::make_unique<JavaSoundBackend>());
        app::start(g_app);
        g_open = true;
    }
    g_running.initialised = true;
    return true;
}

// Asks the current window surface to keep its pixels across swaps; false
// where its config cannot (or there is no window surface, as on a pbuffer or
// surfaceless context).
bool keepFrameAcrossSwaps() {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
    return eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) == EGL_TRUE;
}

void surfaceCreated() {
    if (!g_running.initialised) {
        logLine(LogLevel::Error, kTag, "nativeSurfaceCreated before nativeInit: ignored");
        return;
    }
    EngineLockGuard engineThread;
    // The view's GL thread is the engine thread from its surface on (a test
    // may have called init() from another thread; the view calls it here).
    recordEngineThread();
    g_running.swapKeepsFrame = keepFrameAcrossSwaps();
    if (g_running.launched) {
        contextReplaced();
        return;
    }
    g_running.renderer = std::make_unique<Renderer>();
    if (!g_running.renderer->init()) {
        logLine(LogLevel::Error, kTag,
                "the renderer did not start in the view's GL context: nothing is drawn");
        g_running.renderer.reset();
    }
    Director* director = Director::getInstance();
    director->setRenderer(g_running.renderer.get());
    director->setHasView(true);
    g_running.launched = true;
    g_running.clock.reset();
    app::launch(g_app);
}

void surfaceChanged(int width, int height) {
    if (!g_running.initialised) return;
    EngineLockGuard engineThread;
    // The view may have made a new window surface for the new size.
    g_running.swapKeepsFrame = keepFrameAcrossSwaps();
    Director::getInstance()->setNeedsRedraw();
    if (g_running.launched) app::surfaceChanged(g_app, width, height);
}

void drawFrame() {
    if (!g_running.launched) return;
    EngineLockGuard engineThread;
    Director* director = Director::getInstance();
    if (g_running.pendingTrimLevel >= 0) {
        // The context is current again: what a trim without it left goes now.
        eng::trimMemory(std::exchange(g_running.pendingTrimLevel, -1));
    }
    if (!g_running.swapKeepsFrame) director->setNeedsRedraw();
    director->mainLoop(g_running.clock.tick());
    if (director->isEnded() && !g_running.endReported) {
        g_running.endReported = true;
        app::ended(g_app);
    }
}

int nextFrameMillis() {
    if (!g_running.launched) return -1;
    EngineLockGuard engineThread;
    const double seconds = Director::getInstance()->secondsUntilNextFrame();
    // The frame after a planned sleep steps the whole sleep, so a timer due
    // then fires in it; after an idle wait the first frame is a first step.
    g_running.clock.planSleep(seconds);
    if (seconds >= Director::kNoFrame) return -1;
    return int(std::min(std::ceil(seconds * 1000), 1e9));
}

namespace {

bool phaseOf(int action, TouchPhase& phase) {
    switch (action) {
        case 0:
            phase = TouchPhase::Began;
            return true;
        case 1:
            phase = TouchPhase::Ended;
            return true;
        case 2:
            phase = TouchPhase::Moved;
            return true;
        case 3:
            phase = TouchPhase::Cancelled;
            return true;
        default:
            return false;
    }
}

}  // namespace

void touch(int action, int pointerId, float x, float y) {
    touches(action, 1, &pointerId, &x, &y);
}

void touches(int action, int count, const int* ids, const float* xs, const float* ys) {
    if (!g_running.launched || count <= 0 || !ids || !xs || !ys) return;
    TouchPhase phase;
    if (!phaseOf(action, phase)) {
        logf(LogLevel::Warn, kTag, "nativeTouch: unknown action %d ignored", action);
        return;
    }
    EngineLockGuard engineThread;
    Director* director = Director::getInstance();
    std::vector<std::pair<int, Vec2>> points;
    points.reserve(size_t(count));
    // A position that is not finite stays so through the stretch; the
    // dispatcher drops it (an end still ends its touch where it was).
    for (int i = 0; i < count; ++i) points.emplace_back(ids[i], director->convertFrameToDesign(xs[i], ys[i]));
    director->getEventDispatcher()->dispatchTouches(phase, points);
}

void backKey() {
    if (!g_running.launched) return;
    EngineLockGuard engineThread;
    app::backKey();
}

void pause() {
    if (!g_running.initialised) return;
    EngineLockGuard engineThread;
    app::enterBackground(g_app);
}

void resume() {
    if (!g_running.initialised) return;
    EngineLockGuard engineThread;
    app::enterForeground(g_app);
    // The time spent in the background is not game time.
    g_running.clock.reset();
}

void trimMemory(int level) {
    if (!g_running.initialised) return;
    EngineLockGuard engineThread;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        eng::trimMemory(level);
        return;
    }
    eng::trimMemoryWithoutContext(level);
    g_running.pendingTrimLevel = level;
}

void destroy() {
    if (!g_running.initialised) return;
    // The app's end steps may still call the host; callbacks are still taken.
    // The engine lock is let go before the gate: a callback waits for the
    // lock while it holds the gate shared.
    {
        EngineLockGuard engineThread;
        app::end(g_app);
    }
    {
        ExclusiveGate gate;
        g_open = false;
        shutDownEngine();
    }
    g_running = Running();
}

InboundScope::InboundScope(const char* callback) {
    if (!t_holdsGate) {
        g_gate.lock_shared();
        m_locked = true;
    }
    m_open = g_open;
    if (!m_open) logf(LogLevel::Warn, kTag, "%s arrived while the game is not running: dropped", callback);
}

InboundScope::~InboundScope() {
    if (m_locked) g_gate.unlock_shared();
}

}  // namespace eng::android
