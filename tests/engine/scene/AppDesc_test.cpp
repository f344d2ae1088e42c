// The backend's side of the application's steps (AppDesc.h): each step calls
// the application's own callback with the engine's part around it (sound
// paused after the background, resumed after the foreground; the frame size
// set before a new surface size is told), and a tap, a drag and the back key
// reach the scene in the frames every backend gives them.
#include "engine/scene/AppDesc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "tests/engine/scene/SceneFixture.h"

namespace {

using eng::AppDesc;
using eng::Vec2;
namespace app = eng::app;

class AppDescTest : public scenetest::SceneTest {
protected:
    std::vector<std::string> calls;

    // A description whose every callback records its name and what it sees of the engine then.
    AppDesc recording() {
        AppDesc desc;
        auto note = [this](const char* name) {
            return [this, name] {
                calls.push_back(std::string(name) +
                                (eng::AudioEngine::getInstance()->isPaused() ? " (sound paused)" : ""));
            };
        };
        desc.start = note("start");
        desc.launch = note("launch");
        desc.enterBackground = note("enterBackground");
        desc.saveState = note("saveState");
        desc.enterForeground = note("enterForeground");
        desc.ended = note("ended");
        desc.end = note("end");
        desc.surfaceChanged = [this](int w, int h) {
            const eng::Size frame = director()->getFrameSize();
            calls.push_back("surfaceChanged " + std::to_string(w) + " x " + std::to_string(h) + ", frame " +
                            std::to_string(int(frame.width)) + " x " + std::to_string(int(frame.height)));
        };
        return desc;
    }

    // What a scene listener sees: "began 0 (10, 20) in frame 3".
    std::vector<std::string> seen;
    void listen() {
        auto* touches = eng::EventListenerTouchAllAtOnce::create();
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<eng::Touch*>& list, eng::Event*) {
                for (const eng::Touch* t : list) {
                    const Vec2 p = t->getLocation();
                    seen.push_back(std::string(phase) + " " + std::to_string(t->getID()) + " (" +
                                   std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) +
                                   ") in frame " + std::to_string(director()->getTotalFrames()));
                }
            };
        };
        touches->onTouchesBegan = record("began");
        touches->onTouchesMoved = record("moved");
        touches->onTouchesEnded = record("ended");
        events()->addEventListenerWithSceneGraphPriority(touches, scene);
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](eng::KeyCode code, eng::Event*) {
            if (code == eng::KeyCode::Back) seen.push_back("back pressed");
        };
        keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
            if (code == eng::KeyCode::Back) seen.push_back("back released");
        };
        events()->addEventListenerWithSceneGraphPriority(keys, scene);
    }
};

TEST_F(AppDescTest, EachStepCallsTheApplicationWithTheSoundAroundItAsEveryBackendDoes) {
    const AppDesc desc = recording();
    const struct {
        std::function<void()> step;
        std::string call;
    } cases[] = {
        {[&] { app::start(desc); }, "start"},
        {[&] { app::launch(desc); }, "launch"},
        // The application saves while the sound still plays; it pauses after.
        {[&] { app::enterBackground(desc); }, "enterBackground"},
        {[&] { app::saveState(desc); }, "saveState (sound paused)"},
        {[&] { app::enterForeground(desc); }, "enterForeground (sound paused)"},
        {[&] { app::ended(desc); }, "ended"},
        {[&] { app::end(desc); }, "end"},
    };
    for (const auto& c : cases) {
        calls.clear();
        c.step();
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isPaused()) << "the foreground resumes the sound";
}

TEST_F(AppDescTest, ADescriptionWithoutCallbacksStillTakesTheEnginesPart) {
    const AppDesc empty;
    app::start(empty);
    app::launch(empty);
    app::enterBackground(empty);
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isPaused());
    app::enterForeground(empty);
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isPaused());
    director()->setHasView(true);
    app::surfaceChanged(empty, 1080, 1920);
    EXPECT_EQ(director()->getFrameSize(), eng::Size(1080, 1920));
    app::ended(empty);
    app::end(empty);
}

// The platform owns the frame size: a new positive size of a shown view is
// set first, then the application hears of it; anything else changes nothing.
TEST_F(AppDescTest, ASurfaceSizeSetsTheFrameSizeThenTellsTheApplication) {
    const AppDesc desc = recording();
    const struct {
        bool view;
        int w, h;
        eng::Size frame;
        std::vector<std::string> calls;
    } cases[] = {
        {true, 1080, 1920, {1080, 1920}, {"surfaceChanged 1080 x 1920, frame 1080 x 1920"}},
        {true, 1080, 1920, {1080, 1920}, {}},  // the same size again
        {true, 0, 1920, {1080, 1920}, {}},
        {true, 1080, -1, {1080, 1920}, {}},
        {false, 720, 1280, {1080, 1920}, {}},  // no view shown
        {true, 720, 1280, {720, 1280}, {"surfaceChanged 720 x 1280, frame 720 x 1280"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        director()->setHasView(c.view);
        app::surfaceChanged(desc, c.w, c.h);
        EXPECT_EQ(director()->getFrameSize(), c.frame) << c.w << " x " << c.h;
        EXPECT_EQ(calls, c.calls) << c.w << " x " << c.h;
    }
}

TEST_F(AppDescTest, ATapADragAndTheBackKeyReachTheSceneInTheirFrames) {
    listen();
    step();  // frame 1
    const auto stepFrame = [this] { step(); };

    app::tap(Vec2(10, 20), stepFrame);
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0 (10, 20) in frame 1", "ended 0 (10, 20) in frame 2"}));

    seen.clear();
    app::drag(3, Vec2(100, 100), Vec2(160, 40), 3, stepFrame);
    EXPECT_EQ(seen, (std::vector<std::string>{"began 3 (100, 100) in frame 2", "moved 3 (120, 80) in frame 3",
                                              "moved 3 (140, 60) in frame 4", "moved 3 (160, 40) in frame 5",
                                              "ended 3 (160, 40) in frame 5"}));

    seen.clear();
    app::backKey();
    EXPECT_EQ(seen, (std::vector<std::string>{"back pressed", "back released"}));
}

}  // namespace
