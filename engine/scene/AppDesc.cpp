// The backend's side of each application step (see AppDesc.h).
#include "engine/scene/AppDesc.h"

#include "engine/audio/Audio.h"
#include "engine/event/Event.h"
#include "engine/scene/Director.h"

namespace eng::app {

namespace {

// Runs the steps the application filled in and adds the engine's part to some of them: the frame
// size when the surface changes, the sounds around the background. An unset step is skipped while
// the engine's part still happens. The input functions turn a key press, tap or drag into events
// for the director's dispatcher.
void call(const std::function<void()>& step) {
    if (step) step();
}

EventDispatcher* events() {
    return Director::getInstance()->getEventDispatcher();
}

}  // namespace

void start(const AppDesc& desc) {
    call(desc.start);
}

void launch(const AppDesc& desc) {
    call(desc.launch);
}

void surfaceChanged(const AppDesc& desc, int width, int height) {
    Director* director = Director::getInstance();
    if (width <= 0 || height <= 0 || !director->hasView()) return;
    const Size frame = director->getFrameSize();
    // A repeated report of the same size stops here, so the application hears of real changes
    // only.
    if (frame.width == float(width) && frame.height == float(height)) return;
    director->setFrameSize(float(width), float(height));
    if (desc.surfaceChanged) desc.surfaceChanged(width, height);
}

void enterBackground(const AppDesc& desc) {
    call(desc.enterBackground);
    // Pausing comes last, so that it also covers sounds the application's step started.
    AudioEngine::getInstance()->pauseAll();
}

void saveState(const AppDesc& desc) {
    call(desc.saveState);
}

void enterForeground(const AppDesc& desc) {
    call(desc.enterForeground);
    AudioEngine::getInstance()->resumeAll();
}

void ended(const AppDesc& desc) {
    call(desc.ended);
}

void end(const AppDesc& desc) {
    call(desc.end);
}

void backKey() {
    events()->dispatchKey(KeyCode::Back, true);
    events()->dispatchKey(KeyCode::Back, false);
}

void tap(const Vec2& p, const std::function<void()>& stepFrame) {
    events()->dispatchTouch(TouchPhase::Began, 0, p);
    stepFrame();
    events()->dispatchTouch(TouchPhase::Ended, 0, p);
}

void drag(int id, const Vec2& from, const Vec2& to, int steps, const std::function<void()>& stepFrame) {
    events()->dispatchTouch(TouchPhase::Began, id, from);
    for (int i = 1; i <= steps; ++i) {
        stepFrame();
        // With 4 steps, t runs 0.25, 0.5, 0.75, 1, so the last move is at the end point. With 0
        // steps the loop and this division are skipped, leaving just down and up.
        const float t = float(i) / float(steps);
        events()->dispatchTouch(TouchPhase::Moved, id,
                                Vec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    events()->dispatchTouch(TouchPhase::Ended, id, to);
}

}  // namespace eng::app
