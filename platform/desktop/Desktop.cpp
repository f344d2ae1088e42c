// DesktopPlatform: SDL2 window, GL ES 2 context, frame scaling, input
// mapping and the 60 Hz loop.
#include "platform/desktop/Desktop.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/event/Event.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/EngineLock.h"
#include "engine/scene/FrameClock.h"
#include "platform/desktop/SdlAudio.h"

namespace eng {

namespace {

// The game is drawn at this fixed size whatever the window's size; blit() scales the result and
// windowToDesign() takes input back the other way.
constexpr int kFrameWidth = 720, kFrameHeight = 1280;
constexpr int kMaxFingers = 10;
// Real fingers use touch ids 1 to 10 (slot + 1) and the mouse uses 0, so 11 cannot collide with
// either.
constexpr int kMirrorFinger = kMaxFingers + 1;  // touch id of Ctrl+drag's stand-in second finger

// The quad's corners serve as texture coordinates too: -1 * 0.5 + 0.5 is 0 and 1 * 0.5 + 0.5 is 1.
const char* const kBlitVertex = R"(
attribute vec2 a_position;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_position * 0.5 + 0.5;
}
)";

// Alpha is written as 1, so whatever the game left in the frame's alpha channel does not reach the
// window.
const char* const kBlitFragment = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = vec4(texture2D(u_texture, v_texCoord).rgb, 1.0);
}
)";

// Returns 0 when the source does not compile, with the shader object already deleted; create()
// tests for that 0.
GLuint compileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The frame's rectangle in a window of w x h: as large as fits, centred.
void frameRect(float w, float h, float& x0, float& y0, float& scale) {
    // The smaller ratio wins so that both sides fit. A window of 1000 x 1280 gives min(1.39, 1) =
    // 1, so x0 is (1000 - 720) / 2 = 140 and y0 is 0: bars left and right.
    scale = std::min(w / kFrameWidth, h / kFrameHeight);
    x0 = (w - kFrameWidth * scale) / 2;
    y0 = (h - kFrameHeight * scale) / 2;
}

}  // namespace

// The offscreen frame and the program that draws it into the window.
struct DesktopPlatform::Gl {
    // Zero means not made. destroy() relies on this to clean up after a create() that stopped
    // half-way.
    GLuint fbo = 0, colour = 0, program = 0, buffer = 0;

    // Needs the GL context to be current. Stops with false at the first failure and leaves the
    // names stored so far for destroy().
    bool create() {
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        // Neither side of 720 x 1280 is a power of two in both directions, and GL ES 2 samples
        // such a texture only without mipmaps and with both wraps clamped to the edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFrameWidth, kFrameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        // The texture was allocated without data, so its pixels are undefined until this clear.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        GLuint vs = compileShader(GL_VERTEX_SHADER, kBlitVertex);
        GLuint fs = compileShader(GL_FRAGMENT_SHADER, kBlitFragment);
        if (!vs || !fs) return false;
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Takes effect at the next link, so it must come before glLinkProgram. blit() feeds the
        // quad through attribute 0.
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        // The shaders are attached, so GL only marks them here and frees them together with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) return false;
        // Bottom left, bottom right, top left, top right: the order in which a strip of two
        // triangles covers the whole viewport.
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        return true;
    }

    // Needed before the game draws and before pixels are read back, since blit() leaves the
    // window's framebuffer bound.
    void bindFrame() const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kFrameWidth, kFrameHeight);
    }

    // Draws the frame into the window's framebuffer of w x h pixels.
    void blit(int w, int h) const {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // A scissor box left on by earlier drawing would cut both the clear and the quad.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);
        // Clears the whole window, which paints the bars black; the smaller viewport set below
        // then limits the quad to the frame's rectangle.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        float x0, y0, scale;
        frameRect(float(w), float(h), x0, y0, scale);
        // GL counts window rows from the bottom; the bars are symmetric, so y0 serves both ways.
        glViewport(GLint(x0 + 0.5f), GLint(y0 + 0.5f), GLsizei(kFrameWidth * scale + 0.5f),
                   GLsizei(kFrameHeight * scale + 0.5f));
        // The frame replaces what is in the window, whatever blend state the last drawing left.
        glDisable(GL_BLEND);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, colour);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // Enabled arrays are context state that outlives a draw call. The blit's program reads
        // attribute 0 alone, so 1 and 2 are switched off rather than left pointing at other
        // drawing's data.
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // The names go back to zero, so a second call does nothing.
    void destroy() {
        if (buffer) glDeleteBuffers(1, &buffer);
        if (program) glDeleteProgram(program);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colour) glDeleteTextures(1, &colour);
        buffer = program = fbo = colour = 0;
    }
};

DesktopPlatform::DesktopPlatform() = default;

DesktopPlatform::~DesktopPlatform() {
    // The engine's GL objects and the audio backend go before the context and the device.
    shutDownEngine();
    // Members are destroyed only after this body ends, when the context would be gone, so the
    // renderer is released by hand while it still exists.
    m_renderer.reset();
    if (m_gl) m_gl->destroy();
    if (m_sound) closeSdlAudio();
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    // Each step above is tied to its own flag or pointer, so a platform whose open() failed part
    // of the way undoes just what it reached.
    if (m_sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// On failure m_error holds the reason, and what was made so far stays for the destructor. A
// missing sound device is not a failure.
bool DesktopPlatform::open(const Options& options) {
    if (m_window) return true;
    m_options = options;
    // Touch screens deliver fingers; no extra mouse events made from them (and none the other way).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SIGINT and SIGTERM are the process's to handle (the runner ends the game
    // in order, a second signal at once); SDL's handlers would turn them into
    // quit events that a stuck loop never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    m_sdlVideo = true;
    // SDL reads these attributes when the window and the context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow(options.app.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(1, options.windowWidth), std::max(1, options.windowHeight),
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        m_error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_window = window;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        m_error = std::string("no GL ES 2 context: ") + SDL_GetError();
        return false;
    }
    m_context = context;
    // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent. Its result
    // is not checked: run() keeps its own pace without vsync.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    m_gl = std::make_unique<Gl>();
    if (!m_gl->create()) {
        m_error = "the window's frame buffer or its program could not be made";
        return false;
    }
    m_renderer = std::make_unique<Renderer>();
    if (!m_renderer->init()) {
        m_renderer.reset();
        m_error = "the renderer did not start";
        return false;
    }
    if (options.audio) {
        std::string why;
        m_sound = openSdlAudio(why);
        if (!m_sound)
            logf(LogLevel::Warn, "desktop", "no sound device (%s): the game runs silent", why.c_str());
    }
    // The used flag, not the stored id, says whether a slot is taken, so a finger whose id is 0
    // can be tracked like the others.
    m_fingers.assign(kMaxFingers, 0);
    m_fingerUsed.assign(kMaxFingers, false);
    // SDL answers Uint32(-1) when it has no event numbers left; attach() then sets no wake
    // handler.
    m_wakeEvent = SDL_RegisterEvents(1);
    attach();
    return true;
}

// Ties the engine's singletons to this window. It runs from open() and again from setUp() if a
// window exists, so the connection is made whichever of the two comes first.
void DesktopPlatform::attach() {
    Director* director = Director::getInstance();
    director->setRenderer(m_renderer.get());
    director->setFrameSize(float(kFrameWidth), float(kFrameHeight));
    director->setHasView(true);
    director->setMousePointer(true);
    // Work posted from another thread (a purchase, a response) ends the loop's sleep.
    const Uint32 wakeEvent = m_wakeEvent;
    if (wakeEvent != Uint32(-1)) {
        // The event number is captured by value, so the handler holds no pointer to this platform.
        // SDL_PushEvent may be called from other threads, which is what lets posted work end the
        // SDL_WaitEvent calls in run().
        director->setWakeHandler([wakeEvent] {
            SDL_Event e{};
            e.type = wakeEvent;
            SDL_PushEvent(&e);
        });
    }
    // The backend object is new on each attach, while the device opened by openSdlAudio() stays
    // open until the destructor.
    if (m_sound) AudioEngine::getInstance()->setBackend(std::make_unique<SdlAudioBackend>());
}

// Without a window only the engine is set up; a later open() does the attaching.
void DesktopPlatform::setUp(const std::vector<std::string>& searchPaths, const std::string& writableDir) {
    setUpEngine(searchPaths, writableDir);
    if (m_window) attach();
}

// Empty when SDL has no such folder to offer. Otherwise the path ends in '/', so a file name can
// be appended directly.
std::string DesktopPlatform::userDataDir() {
    char* path = SDL_GetPrefPath("Quillora", "quillora");
    if (!path) return "";
    // Copied first, because SDL allocated the string and SDL_free ends it.
    std::string dir = path;
    SDL_free(path);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

void DesktopPlatform::resizeWindow(int width, int height) {
    if (m_window)
        SDL_SetWindowSize(static_cast<SDL_Window*>(m_window), std::max(1, width), std::max(1, height));
}

// Returns whether the point lies on the frame, edges included. A point on the bars still gets its
// coordinates in out, which drags depend on: they ignore the result and clamp the point.
bool DesktopPlatform::windowToDesign(float x, float y, Vec2& out) const {
    if (!m_window) return false;
    int w = 0, h = 0;
    // SDL reports the mouse in window units, which differ from pixels on a high-density screen, so
    // the drawable size would be wrong here.
    SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &w, &h);
    float x0, y0, scale;
    frameRect(float(w), float(h), x0, y0, scale);
    if (scale <= 0) return false;
    const float dx = (x - x0) / scale, dy = (y - y0) / scale;
    // Windows count y from the top and the design from the bottom. In a window of 360 x 640 the
    // scale is 0.5, so (90, 160) becomes dx 180, dy 320 and then (180, 960).
    out = Vec2(dx, float(kFrameHeight) - dy);
    return dx >= 0 && dx <= kFrameWidth && dy >= 0 && dy <= kFrameHeight;
}

namespace {

// The point mirrored about the frame's centre, where Ctrl+drag puts its second finger.
Vec2 mirrored(const Vec2& p) {
    // For example (100, 200) gives (620, 1080). Dragging away from the centre moves both points
    // outwards, which is a pinch opening.
    return Vec2(float(kFrameWidth) - p.x, float(kFrameHeight) - p.y);
}

// + (also = on its key, and the keypad's) and - zoom.
KeyCode zoomKey(SDL_Keycode key) {
    if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) return KeyCode::Plus;
    if (key == SDLK_MINUS || key == SDLK_KP_MINUS) return KeyCode::Minus;
    return KeyCode::None;
}

}  // namespace

// Empties SDL's queue and passes input on as touches, scrolls and keys. runOnce() calls it with
// the engine lock held and a window open, so the application steps and dispatches made here run
// under that lock.
void DesktopPlatform::handleEvents() {
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    // A drag that leaves the frame goes on along its edge, so a touch that began still gets its
    // moves and its end.
    auto clampToFrame = [](Vec2 p) {
        return Vec2(std::clamp(p.x, 0.0f, float(kFrameWidth)), std::clamp(p.y, 0.0f, float(kFrameHeight)));
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // Closing the window ends the game: nothing the player did may be lost.
                app::saveState(m_options.app);
                // Events still queued are handled first; runOnce() then returns false without
                // stepping another frame.
                m_stop = true;
                break;
            case SDL_WINDOWEVENT:
                // The window's pixels are gone or stretched: show the frame again even if it did not change.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                    m_presentAgain = true;
                // Losing the focus only saves. The game keeps running and enters the background
                // when the window is minimised.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) app::saveState(m_options.app);
                // The flag pairs the two steps: a window shown for the first time, or restored and
                // shown in a row, brings no extra enterForeground.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !m_background) {
                    m_background = true;
                    app::enterBackground(m_options.app);
                } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                            e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                           m_background) {
                    m_background = false;
                    app::enterForeground(m_options.app);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL made from a finger carry SDL_TOUCH_MOUSEID and are
                // skipped, since the finger events already cover them.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
                    !m_mouseDown) {
                    Vec2 p;
                    if (windowToDesign(float(e.button.x), float(e.button.y), p)) {
                        // Set only for a press on the frame. One that starts on the bars leaves it
                        // false, so its motion and release are ignored as well.
                        m_mouseDown = true;
                        // Ctrl held: a pinch, the second finger mirrored about the frame's centre.
                        m_mousePinch = (SDL_GetModState() & KMOD_CTRL) != 0;
                        // The choice is fixed at the press: letting go of Ctrl during the drag
                        // still moves and ends both touches.
                        if (m_mousePinch)
                            events->dispatchTouches(TouchPhase::Began,
                                                    {{0, p}, {kMirrorFinger, mirrored(p)}});
                        else
                            events->dispatchTouch(TouchPhase::Began, 0, p);
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                if (m_mouseDown && e.motion.which != SDL_TOUCH_MOUSEID) {
                    Vec2 p;
                    // The result is ignored because a point beyond the frame is wanted too; the
                    // clamp brings it to the edge.
                    windowToDesign(float(e.motion.x), float(e.motion.y), p);
                    p = clampToFrame(p);
                    if (m_mousePinch)
                        events->dispatchTouches(TouchPhase::Moved, {{0, p}, {kMirrorFinger, mirrored(p)}});
                    else
                        events->dispatchTouch(TouchPhase::Moved, 0, p);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
                    m_mouseDown) {
                    Vec2 p;
                    windowToDesign(float(e.button.x), float(e.button.y), p);
                    m_mouseDown = false;
                    p = clampToFrame(p);
                    if (m_mousePinch)
                        events->dispatchTouches(TouchPhase::Ended, {{0, p}, {kMirrorFinger, mirrored(p)}});
                    else
                        events->dispatchTouch(TouchPhase::Ended, 0, p);
                    m_mousePinch = false;
                }
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                Vec2 p;
                float lines = e.wheel.preciseY;
                // A flipped wheel reports its direction reversed, so the sign is turned back: -1
                // becomes 1.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
                if (lines != 0 && windowToDesign(float(e.wheel.mouseX), float(e.wheel.mouseY), p))
                    events->dispatchScroll(p, lines);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int w = 0, h = 0;
                SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &w, &h);
                Vec2 p;
                // SDL gives finger positions as fractions of the window: x 0.5 in a window 720
                // wide is 360.
                const bool inside = windowToDesign(e.tfinger.x * float(w), e.tfinger.y * float(h), p);
                // Touch id 1 + slot: id 0 is the mouse.
                int slot = -1;
                // A freed slot keeps its old finger id, so the used flag has to be tested together
                // with the id.
                for (int i = 0; i < kMaxFingers; ++i)
                    if (m_fingerUsed[size_t(i)] && m_fingers[size_t(i)] == e.tfinger.fingerId) slot = i;
                if (e.type == SDL_FINGERDOWN) {
                    // A finger that lands on the bars gets no slot, so its later motion and lift
                    // find none and are dropped.
                    if (slot >= 0 || !inside) break;
                    // Takes the lowest free slot. With slots 0 and 1 in use, lifting the first
                    // finger frees slot 0, and the next finger down gets touch id 1 again.
                    for (int i = 0; i < kMaxFingers && slot < 0; ++i)
                        if (!m_fingerUsed[size_t(i)]) slot = i;
                    if (slot < 0) break;  // more fingers than we track
                    m_fingerUsed[size_t(slot)] = true;
                    m_fingers[size_t(slot)] = e.tfinger.fingerId;
                    events->dispatchTouch(TouchPhase::Began, slot + 1, p);
                } else if (slot >= 0 && e.type == SDL_FINGERMOTION) {
                    events->dispatchTouch(TouchPhase::Moved, slot + 1, clampToFrame(p));
                } else if (slot >= 0) {
                    m_fingerUsed[size_t(slot)] = false;
                    events->dispatchTouch(TouchPhase::Ended, slot + 1, clampToFrame(p));
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // An automatic repeat of a back key falls to the branch below, where zoomKey()
                // gives None, so holding the key sends one press.
                if (e.key.repeat == 0 &&
                    (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                     e.key.keysym.sym == SDLK_AC_BACK)) {
                    const bool down = e.type == SDL_KEYDOWN;
                    // The press decides for its release too: if onBackKey takes it, neither
                    // reaches the dispatcher. Without an onBackKey the key goes to the game.
                    if (down) m_backTaken = m_options.onBackKey && m_options.onBackKey();
                    if (!m_backTaken) events->dispatchKey(KeyCode::Back, down);
                    if (!down) m_backTaken = false;
                } else if (const KeyCode zoom = zoomKey(e.key.keysym.sym); zoom != KeyCode::None) {
                    events->dispatchKey(zoom, e.type == SDL_KEYDOWN);  // held down: repeats
                }
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    const std::string path = e.drop.file;
                    // SDL leaves the dropped name to the receiver to free, even when no onDropFile
                    // is set.
                    SDL_free(e.drop.file);
                    if (m_options.onDropFile) m_options.onDropFile(path);
                }
                break;
            default:
                break;
        }
    }
}

// Uses the size in pixels, unlike the input code: a window of 720 x 1280 units may have 1440 x
// 2560 pixels. Leaves the window's framebuffer bound, so drawing the next frame needs bindFrame()
// first.
void DesktopPlatform::present() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &w, &h);
    m_gl->blit(w, h);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
}

// One turn: events, a step of dt, and the window if there is something to show. False means the
// loop should end, because there is no window, it was closed or the director ended.
bool DesktopPlatform::runOnce(float dt) {
    if (!m_window) return false;
    {
        // The guard ends with this block, so it is not held here during mainLoop() or while the
        // swap waits for the display.
        EngineLockGuard engineThread;
        handleEvents();
    }
    if (m_stop) return false;
    m_gl->bindFrame();
    Director::getInstance()->mainLoop(dt);
    // A frame equal to the last one is not drawn: nothing new to show, and no swap to wait for.
    if (Director::getInstance()->lastFrameDrawn() || m_presentAgain) {
        present();
        // Cleared only after a present, so a request made by a window event is still met when the
        // director draws nothing new.
        m_presentAgain = false;
    }
    return !m_stop && !Director::getInstance()->isEnded();
}

// Loops until runOnce() returns false. It works in two ways: at a steady 60 Hz while frames are
// needed, and asleep until a timer or an event when the director has nothing due.
void DesktopPlatform::run(const std::function<void()>& beforeFrame) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(16667);
    // The moment the next frame is due. Adding a period each turn, rather than sleeping a fixed
    // time, keeps small delays from adding up.
    auto next = Clock::now();
    FrameClock frameClock;
    m_stop = false;
    for (;;) {
        if (beforeFrame) beforeFrame();
        // Slow frames advance the game by the time they really took.
        if (!runOnce(frameClock.tick())) break;
        next += period;
        double due = 0;
        // With a beforeFrame hook due stays 0, so the loop does not sleep on events and the hook
        // runs on each 60 Hz turn.
        if (!beforeFrame) {
            EngineLockGuard engineThread;  // host callbacks may be changing what it looks at
            due = Director::getInstance()->secondsUntilNextFrame();
        }
        // Told before the wait, so that the frame after a timed sleep steps the whole sleep and a
        // timer due then fires in it.
        frameClock.planSleep(due);
        const auto now = Clock::now();
        if (due > 0) {
            // Nothing changes before then: sleep until that frame or the next event
            // (input, the window, posted work), but not past the 60 Hz pace.
            const bool forever = due >= Director::kNoFrame;
            // The later of the two times is taken: 5 ms until the next timer still waits for the
            // frame pace if that is 12 ms away. With kNoFrame there is no end to compute and until
            // is not read.
            const auto until = forever ? now
                                       : std::max(next, now + std::chrono::duration_cast<Clock::duration>(
                                                                  std::chrono::duration<double>(due)));
            if (forever) {
                // A null event leaves what arrived in the queue, for handleEvents() to read on the
                // next turn.
                SDL_WaitEvent(nullptr);
            } else {
                // The cast cuts off fractions, so 16.7 ms becomes 16 and the added 1 makes the
                // wait 17 instead of ending early. The cap keeps a very long wait within an int.
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
                SDL_WaitEventTimeout(nullptr, int(std::min<long long>(ms + 1, 1 << 30)));
            }
            // Time spent asleep must not count as lateness, or the loop would run several frames
            // at once to make up for it.
            next = std::max(next, Clock::now());
            continue;
        }
        // Up to four periods late, about 67 ms, next stays as it is and the following turns skip
        // their sleep until they catch up. At 100 ms late the schedule starts again from now.
        if (next > now)
            std::this_thread::sleep_until(next);
        else if (now - next > period * 4)
            next = now;  // fell far behind (a stall): do not race to catch up
    }
}

void DesktopPlatform::trimMemory() {
    eng::trimMemory(0);  // no system level: asked by the runner
}

// Reads the offscreen frame, so the image is 720 x 1280 without bars whatever the window's size,
// and it works after a turn that drew nothing. Without a window or renderer the image is empty.
Image DesktopPlatform::screenshot() {
    if (!m_window || !m_renderer) return Image();
    m_gl->bindFrame();
    return m_renderer->readPixels(0, 0, kFrameWidth, kFrameHeight);
}

}  // namespace eng
