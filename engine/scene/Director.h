// Director: owns the running scene, the scheduler, the action manager, the
// event dispatcher and the engine-thread work queue, and runs one frame per
// mainLoop(dt) call. Backends call mainLoop; tests call it with 1/60 s.
//
// One frame, in order:
//   1. a pending scene replacement takes effect (old scene exits, is cleaned
//      up and released; the new scene enters);
//   2. work posted from any thread runs;
//   3. the scheduler steps (updates, timers, actions) unless paused;
//   4. when a renderer is attached, the steps set to run before drawing
//      run, then the running scene is drawn, unless it would give the same
//      pixels as the last frame drawn (see Renderer); then the images asked
//      to decode ahead in this frame start decoding (TextureCache), and a
//      frame that drew nothing gives them a few milliseconds;
//   5. the autorelease pool is drained.
// The whole frame runs under the engine lock (EngineLock.h).
//
// Frames on demand: after a frame, secondsUntilNextFrame() says when the
// next one is needed, so a backend can sleep until then (or until input, or
// until work is posted, which calls the wake handler) instead of running
// frames that would change nothing.
//
// Threads: getInstance(), hasInstance(), post(), postToEngine(), wake()
// and setWakeHandler() may be called from any thread (creation is guarded,
// so a callback may be the first to ask). Everything else is engine thread
// only; the scenes, the frame, the scheduler, the actions and the events
// check it (ThreadCheck.h).
//
// The design resolution (DesignSize.h) with the exact-fit policy: the visible
// size is the design size and the origin (0, 0). Frames are drawn with the
// design size set here and the frame size the backend gives.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/ThreadCheck.h"
#include "engine/base/Types.h"
#include "engine/scene/DesignSize.h"

namespace eng {

class Scene;
class Scheduler;
class ActionManager;
class EventDispatcher;
class Renderer;

enum class ResolutionPolicy { Unset = 0, ExactFit = 1, NoBorder, ShowAll };

class Director {
public:
    static Director* getInstance();
    // Destroys the running scene and every engine singleton state; the next
    // getInstance() starts fresh. Tests call it between cases.
    static void destroyInstance();
    // True while an instance exists (destructors use it so as not to create one).
    static bool hasInstance();

    // The first scene enters at once; with a scene already running this is replaceScene.
    void runWithScene(Scene* scene);
    // No transition; takes effect at the start of the next frame. Replacing
    // twice before that frame keeps the last scene only.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_runningScene; }

    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const { return getVisibleSize(); }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    // The platform view's frame size in pixels (the window); (0, 0) when there is no view.
    void setFrameSize(float w, float h) { m_frameSize = Size(w, h); }
    Size getFrameSize() const { return m_frameSize; }
    bool hasView() const { return m_hasView; }
    // A point of the view in pixels (origin top left, y down) in design points
    // (y up): the exact-fit stretch the frame is drawn with, undone.
    Vec2 convertFrameToDesign(float x, float y) const;
    void setHasView(bool has) { m_hasView = has; }
    // The view's pointer is a mouse with a wheel (the desktop window), not
    // fingers: hints then name the wheel.
    void setMousePointer(bool mouse) { m_mousePointer = mouse; }
    bool hasMousePointer() const { return m_mousePointer; }

    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    // Background / foreground: a stopped director skips steps 3 and 4.
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }

    // Ends the app: the running scene is cleaned up at the next frame and
    // isEnded() turns true; backends then leave their loop.
    void end() { m_endRequested = true; }
    bool isEnded() const { return m_ended; }

    void mainLoop(float dt);
    unsigned getTotalFrames() const { return m_totalFrames; }
    // Frames the renderer actually drew, and whether the last mainLoop did:
    // a frame that would equal the last one is skipped, and the platform then
    // presents nothing new.
    unsigned getDrawnFrames() const { return m_drawnFrames; }
    bool lastFrameDrawn() const { return m_lastFrameDrawn; }
    // Something changed that the renderer cannot see in the frame's quads
    // (GL objects rebuilt in place, e.g. after a lost context): draw the next frame.
    void setNeedsRedraw();
    // Seconds of game time stepped so far (sum of dt).
    double getTotalTime() const { return m_totalTime; }

    Scheduler* getScheduler() const {
        ENG_ENGINE_THREAD_ONLY();
        return m_scheduler.get();
    }
    ActionManager* getActionManager() const {
        ENG_ENGINE_THREAD_ONLY();
        return m_actionManager.get();
    }
    EventDispatcher* getEventDispatcher() const {
        ENG_ENGINE_THREAD_ONLY();
        return m_eventDispatcher.get();
    }

    // A node drawn above the running scene in every frame and stepped with it
    // (hosts use it for toasts and advertisement placeholders). Retained.
    void setNotificationNode(class Node* node);
    class Node* getNotificationNode() const {
        return m_notificationNode;
    }

    // The first frame drawn with a renderer newly attached is always drawn in full.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return m_renderer; }

    // Engine thread: `step` runs in every frame that draws, after the
    // scheduler's step and right before the scene is drawn, for work that
    // needs where everything is in this frame and must be done before it is
    // drawn (the board choosing which tile textures to make), so that drawing
    // only draws. One step per owner, in the order they were set; the owner
    // removes its step, at the latest when it leaves the scene (never from
    // inside a step).
    void setBeforeDraw(const void* owner, std::function<void()> step);
    void removeBeforeDraw(const void* owner);

    // Any thread: run `fn` on the engine thread at the start of the next frame.
    void post(std::function<void()> fn);
    // Any thread: post() to the director, made if there is none yet, and
    // never to one being destroyed meanwhile (a worker's completion, a save
    // writer's answer: their threads hold no director of their own).
    static void postToEngine(std::function<void()> fn);
    // Called on the posting thread after every post(), so that a backend
    // that waits for its next frame wakes up; must not block. Empty: none.
    void setWakeHandler(std::function<void()> wake);
    // Any thread: a frame is wanted soon (state that a screen polls has
    // changed outside a frame): calls the wake handler.
    void wake();

    // Engine thread, after a frame: seconds until the next frame is needed.
    // 0: at once (a scene to replace, posted work, the end, a running
    // action, a busy update, an image or atlas loading ahead, a renderer
    // told to draw again); the time left until the soonest timer otherwise; kNoFrame
    // when nothing will change until input or posted work. A stopped
    // director (in the background) needs frames only for posted work.
    static constexpr double kNoFrame = 1e30;
    double secondsUntilNextFrame() const;

private:
    friend std::default_delete<Director>;
    Director();
    ~Director();
    // The director, made when there is none; the caller holds the slot's lock.
    static Director* instanceLocked();
    void setNextScene();

    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actionManager;
    std::unique_ptr<EventDispatcher> m_eventDispatcher;
    Renderer* m_renderer = nullptr;
    class Node* m_notificationNode = nullptr;
    void shutdown();
    void purgeScenes();
    ResolutionPolicy m_policy = ResolutionPolicy::ExactFit;
    Size m_designSize{kDesignWidth, kDesignHeight};
    Size m_frameSize;
    bool m_hasView = false;
    bool m_mousePointer = false;
    double m_animationInterval = 1.0 / 60;
    bool m_animating = true;
    bool m_endRequested = false;
    bool m_ended = false;
    unsigned m_totalFrames = 0;
    unsigned m_drawnFrames = 0;
    bool m_lastFrameDrawn = false;
    double m_totalTime = 0;
    struct BeforeDraw {
        const void* owner;
        std::function<void()> step;
    };
    std::vector<BeforeDraw> m_beforeDraw;
    mutable std::mutex m_postLock;
    std::vector<std::function<void()>> m_posted;
    std::function<void()> m_wake;  // guarded by m_postLock
};

}  // namespace eng
