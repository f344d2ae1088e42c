// HeadlessPlatform: EGL on Mesa's surfaceless platform with a software
// rasteriser (llvmpipe), so frames are drawn the same on every machine, with
// or without a display or a GPU. The default target is a 720 x 1280
// framebuffer object; the director draws into it on every step.
#include "platform/headless/Headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/event/Event.h"
#include "engine/io/SaveWriter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/AppDesc.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"

namespace eng {

namespace {

constexpr int kFrameWidth = 720, kFrameHeight = 1280;

}  // namespace

struct HeadlessPlatform::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0, colour = 0;

    bool open() {
        // Software rendering keeps pixels identical across machines; a caller may still choose otherwise.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            logLine(LogLevel::Error, "render", "EGL has no eglGetPlatformDisplayEXT");
            return false;
        }
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            logf(LogLevel::Error, "render", "EGL surfaceless display unavailable (0x%x)", eglGetError());
            display = EGL_NO_DISPLAY;
            return false;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        if (!makeContext()) {
            close();
            return false;
        }
        return true;
    }

    // A GL ES 2 context, current, with the frame's framebuffer object.
    bool makeContext() {
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        eglChooseConfig(display, configAttribs, &config, 1, &count);
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        // No config is fine: the context only ever draws into framebuffer objects.
        context =
            eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            logf(LogLevel::Error, "render", "EGL GL ES 2 context failed (0x%x)", eglGetError());
            return false;
        }
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kFrameWidth, kFrameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            logLine(LogLevel::Error, "render", "headless framebuffer is incomplete");
            return false;
        }
        glViewport(0, 0, kFrameWidth, kFrameHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }

    void bindFrame() const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kFrameWidth, kFrameHeight);
    }

    // Destroys the context and so every GL object in it, as a phone does.
    void destroyContext() {
        if (context == EGL_NO_CONTEXT) return;
        fbo = colour = 0;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        context = EGL_NO_CONTEXT;
    }

    void close() {
        destroyContext();
        if (display != EGL_NO_DISPLAY) {
            eglTerminate(display);
            eglReleaseThread();
            display = EGL_NO_DISPLAY;
        }
    }
};

HeadlessPlatform::HeadlessPlatform(bool withGL) {
    if (withGL) {
        m_egl = std::make_unique<Egl>();
        if (m_egl->open()) {
            m_renderer = std::make_unique<Renderer>();
            m_hasGL = m_renderer->init();
            if (!m_hasGL) m_renderer.reset();
        }
        if (!m_hasGL) {
            m_egl->close();
            m_egl.reset();
        }
    }
    attachToDirector();
}

HeadlessPlatform::~HeadlessPlatform() {
    // Everything that holds GL objects goes before the context does.
    shutDownEngine();
    m_renderer.reset();
    if (m_egl) m_egl->close();
}

void HeadlessPlatform::attachToDirector() {
    Director* director = Director::getInstance();
    director->setRenderer(m_renderer.get());
    // The frame is the view, drawn into or not (without GL nothing is drawn).
    director->setFrameSize(float(kFrameWidth), float(kFrameHeight));
    director->setHasView(true);
}

void HeadlessPlatform::setUp(const std::vector<std::string>& searchPaths, const std::string& writableDir) {
    setUpEngine(searchPaths, writableDir);
    attachToDirector();
}

void HeadlessPlatform::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        if (m_egl) m_egl->bindFrame();
        Director::getInstance()->mainLoop(dt);
        // A frame ends drawn, as a presented one does: llvmpipe frees the
        // textures a frame let go of only once the frame's drawing is done
        // (a flush alone leaves them piling up over frames never shown).
        if (m_egl) glFinish();
        // Headless frames end with the frame's saves on disk, so that tests and
        // scripted runs see the files as each frame leaves them.
        SaveWriter::getInstance()->flush();
    }
}

bool HeadlessPlatform::replaceContext() {
    if (!m_hasGL) return false;
    m_egl->destroyContext();
    if (!m_egl->makeContext()) {
        logLine(LogLevel::Error, "render", "no new GL context after the old one was destroyed");
        return false;
    }
    if (!contextReplaced()) return false;
    // The new frame buffer starts black: it shows the current state again at once,
    // without stepping time.
    m_egl->bindFrame();
    m_renderer->renderScene(Director::getInstance()->getRunningScene(), kFrameWidth, kFrameHeight);
    return true;
}

void HeadlessPlatform::trimMemory() {
    eng::trimMemory(0);  // no system level: asked by a test or the runner
}

void HeadlessPlatform::touchDown(int id, const Vec2& p) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, id, p);
}

void HeadlessPlatform::touchMove(int id, const Vec2& p) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Moved, id, p);
}

void HeadlessPlatform::touchUp(int id, const Vec2& p) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, id, p);
}

void HeadlessPlatform::tap(const Vec2& p) {
    app::tap(p, [this] { step(1); });
}

void HeadlessPlatform::drag(int id, const Vec2& from, const Vec2& to, int steps) {
    app::drag(id, from, to, steps, [this] { step(1); });
}

void HeadlessPlatform::backKey() {
    app::backKey();
}

Image HeadlessPlatform::screenshot() {
    if (!m_hasGL) return Image();
    m_egl->bindFrame();
    return m_renderer->readPixels(0, 0, kFrameWidth, kFrameHeight);
}

}  // namespace eng
