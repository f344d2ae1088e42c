// AppDesc: the one description of an application, filled once by the
// application itself and driven by every backend (a headless run or test,
// the desktop window, an Android view, the benches). The description holds
// the application's own steps; the functions in eng::app are the backend's
// side of each step, so that every backend takes the same steps in the same
// order:
//
//     start            after the engine's set-up, before the host's first
//                      callbacks: the state of a fresh process, the app object
//     launch           the first view exists and has its frame size: the
//                      first scene runs
//     surfaceChanged   the view now has (width, height) pixels; the frame
//                      size is already set (the platform owns it)
//     enterBackground  frames stop; whatever the player did is on disk on return
//     saveState        the view may go at once (a desktop window lost the
//                      focus or closes): whatever the player did is on disk
//     enterForeground  frames go on
//     ended            the director ended by itself (not through the end)
//     end              before the engine shuts down
//
// Frames are the director's (Director::mainLoop); touches and the back key go
// through its event dispatcher, which eng::app delivers the same way for
// every backend (a tap is down, one frame, up). Unset callbacks do nothing.
// Not here: the engine's set-up and shut-down (EngineLifecycle.h, called by
// the platform that owns the GL context), windows, contexts, the host.
//
//     const AppDesc desc = makeAppDesc();          // filled once, by the application
//     app::start(desc);
//     ... the host's first callbacks ...
//     app::launch(desc);
//     app::tap(Vec2(360, 640), [&] { platform.step(1); });
//     app::end(desc);
#pragma once

#include <functional>
#include <string>

#include "engine/base/Types.h"

namespace eng {

struct AppDesc {
    std::string title;  // the window's or the view's name
    std::function<void()> start, launch;
    std::function<void(int width, int height)> surfaceChanged;
    std::function<void()> enterBackground, saveState, enterForeground;
    std::function<void()> ended, end;
};

namespace app {

void start(const AppDesc& desc);
void launch(const AppDesc& desc);
// Sets the director's frame size to a new positive size of a view that is
// shown, then calls surfaceChanged; other sizes are ignored.
void surfaceChanged(const AppDesc& desc, int width, int height);
// enterBackground, then every sound pauses.
void enterBackground(const AppDesc& desc);
void saveState(const AppDesc& desc);
// enterForeground, then the sounds go on.
void enterForeground(const AppDesc& desc);
void ended(const AppDesc& desc);
void end(const AppDesc& desc);

// Input through the director's event dispatcher, delivered at once on the
// engine thread. `stepFrame` runs one frame of the backend.
void backKey();                                                   // pressed and released
void tap(const Vec2& p, const std::function<void()>& stepFrame);  // touch 0 down, one frame, up
// Touch `id` down at `from`, then `steps` frames each followed by a move a
// step further along the line, up at `to`.
void drag(int id, const Vec2& from, const Vec2& to, int steps, const std::function<void()>& stepFrame);

}  // namespace app

}  // namespace eng
