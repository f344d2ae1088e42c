// The Android entry points drive the application's one description
// (AppDesc.h) as the other backends do: the start at init, the launch at the
// first surface, a new surface size set as the frame size before the
// application hears of it, the background and foreground with the sound,
// the back key pressed and released, the end before the engine goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/event/Event.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/android/AndroidEngine.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

namespace {

using eng::Director;

class AndroidEngineLifecycle : public ::testing::Test {
protected:
    eng::HeadlessPlatform gl;  // only its GL context, current on this thread, as a view's GL thread has one
    testsupport::TempDir tmp;
    std::vector<std::string> calls;

    void SetUp() override {
        ASSERT_TRUE(gl.hasGL());
        eng::AppDesc desc;
        auto note = [this](const char* name) {
            return [this, name] {
                calls.push_back(std::string(name) +
                                (eng::AudioEngine::getInstance()->isPaused() ? " (sound paused)" : ""));
            };
        };
        desc.start = note("start");
        desc.launch = [this] {
            calls.push_back("launch");
            // A scene that hears the back key, as the game's first scene does.
            eng::Scene* scene = eng::Scene::create();
            auto* keys = eng::EventListenerKeyboard::create();
            keys->onKeyPressed = [this](eng::KeyCode, eng::Event*) { calls.push_back("back pressed"); };
            keys->onKeyReleased = [this](eng::KeyCode, eng::Event*) { calls.push_back("back released"); };
            Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                                  scene);
            Director::getInstance()->runWithScene(scene);
        };
        desc.surfaceChanged = [this](int w, int h) {
            const eng::Size frame = Director::getInstance()->getFrameSize();
            calls.push_back("surfaceChanged " + std::to_string(w) + " x " + std::to_string(h) + ", frame " +
                            std::to_string(int(frame.width)) + " x " + std::to_string(int(frame.height)));
        };
        desc.enterBackground = note("enterBackground");
        desc.enterForeground = note("enterForeground");
        desc.end = note("end");
        eng::android::setApp(desc, {});
    }
    void TearDown() override {
        eng::android::destroy();
        eng::android::setApp({}, {});
    }
};

TEST_F(AndroidEngineLifecycle, TheViewsCallsTakeTheApplicationsStepsInOrder) {
    ASSERT_TRUE(eng::android::init(tmp.path(), testsupport::contentDir()));
    EXPECT_EQ(calls, std::vector<std::string>{"start"});

    calls.clear();
    eng::android::surfaceCreated();
    eng::android::drawFrame();
    eng::android::surfaceChanged(1080, 1920);
    eng::android::surfaceChanged(1080, 1920);  // the same size: nothing to tell
    eng::android::backKey();
    eng::android::pause();
    eng::android::resume();
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isPaused());
    eng::android::destroy();
    EXPECT_EQ(calls, (std::vector<std::string>{"launch", "surfaceChanged 1080 x 1920, frame 1080 x 1920",
                                               "back pressed", "back released", "enterBackground",
                                               "enterForeground (sound paused)", "end"}));
}

}  // namespace
