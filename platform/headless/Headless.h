// Headless backend: a GL ES 2 context on an EGL surfaceless display (Mesa
// llvmpipe, software rendering forced unless LIBGL_ALWAYS_SOFTWARE is set
// otherwise), a 720 x 1280 offscreen framebuffer as the frame, the recording
// audio backend, and injected input. No display server is needed. Tests and
// the `--headless` runner drive it:
//
//     HeadlessPlatform platform;              // or HeadlessPlatform(false) for no GL at all
//     platform.setUp({"build/content"}, tmpDir);
//     Director::getInstance()->runWithScene(scene);
//     platform.step(60);                      // 60 frames of 1/60 s
//     platform.tap(Vec2(360, 640));           // touch 0 down, one frame, up
//     Image frame = platform.screenshot();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/image/Image.h"

namespace eng {

class Renderer;

class HeadlessPlatform {
public:
    // withGL false skips EGL: nothing is drawn, captures return empty images.
    explicit HeadlessPlatform(bool withGL = true);
    ~HeadlessPlatform();

    // Search paths for assets and the writable directory: the engine's set-up
    // (EngineLifecycle.h), then the renderer is attached to the fresh director.
    void setUp(const std::vector<std::string>& searchPaths, const std::string& writableDir);
    bool hasGL() const { return m_hasGL; }
    Renderer* renderer() const { return m_renderer.get(); }

    void step(int frames = 1, float dt = 1.0f / 60);

    // Input through the director's event dispatcher, delivered at once on the
    // calling (engine) thread.
    void touchDown(int id, const Vec2& p);
    void touchMove(int id, const Vec2& p);
    void touchUp(int id, const Vec2& p);
    void tap(const Vec2& p);                                         // down, one frame, up
    void drag(int id, const Vec2& from, const Vec2& to, int steps);  // down, a move per frame, up
    void backKey();

    // The last frame drawn (720 x 1280 RGBA, rows from the top).
    Image screenshot();

private:
    void attachToDirector();

    bool m_hasGL = false;
    struct Egl;
    std::unique_ptr<Egl> m_egl;
    std::unique_ptr<Renderer> m_renderer;
};

}  // namespace eng
