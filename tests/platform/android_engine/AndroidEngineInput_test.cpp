// The Android entry points' input, in plain C++ (AndroidEngine.h): a pinch
// handed over with every pointer of each motion event in one call reaches
// the same board scale, step for step, as the same pinch on the desktop's
// all-at-once path (one pointer a call makes two steps of each event); a pointer
// at a position that is not finite is dropped, the others go through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/event/Event.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"
#include "platform/android/AndroidEngine.h"
#include "platform/headless/Headless.h"
#include "tests/game/board/BoardFixture.h"
#include "tests/support/TempDir.h"

namespace {

using eng::Director;
using eng::Vec2;

// A 720 x 1280 surface: surface pixel (x, y) is design point (x, 1280 - y).
constexpr float kHeight = 1280;

struct Pointer {
    int id;
    Vec2 design;
};

class AndroidEngineInput : public ::testing::Test {
protected:
    eng::HeadlessPlatform gl;  // only its GL context, current on this thread, as a view's GL thread has one
    testsupport::TempDir tmp;
    GameLayer* board = nullptr;

    void SetUp() override {
        ASSERT_TRUE(gl.hasGL());
        ex_resetGlobals();
        eng::android::setApp({}, {});
        ASSERT_TRUE(eng::android::init(tmp.path(), testsupport::contentDir()));
        eng::android::surfaceCreated();
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist");
    }
    void TearDown() override {
        eng::android::destroy();
        ex_resetGlobals();
    }

    // A fresh board on a 20 x 20 picture, loaded.
    void openBoard() {
        const boardtest::TestPicture picture =
            boardtest::makePicture(20, {eng::Color3B(200, 40, 40)}, [](int, int) { return 0; });
        const std::string base = tmp.path() + "pinch";
        boardtest::writeFile(base + ".dat", picture.bytes());
        ASSERT_TRUE(picture.image().saveToPNG(base + ".png", true));
        snprintf(ex_szGamefile, sizeof ex_szGamefile, "%s", base.c_str());
        ex_cGameType = 6;
        eng::Scene* scene = GameLayer::createScene();
        Director::getInstance()->replaceScene(scene);
        step(2);
        board = static_cast<GameLayer*>(scene->getChildren().at(0));
        for (int i = 0; i < 600 && board->m_bLoading; ++i) step(1);
        step(2);
        ASSERT_FALSE(board->m_bLoading);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    }
    float scale() const { return board->m_pBoardNode->getScale(); }

    // The pinch's pointers at step k of 4: two fingers on a diagonal, moving apart.
    static std::vector<Pointer> fingers(int k) {
        const Vec2 centre(360, 693), dir(0.6f, 0.8f);
        const float span = 200 + 25 * k;  // up to 1.5 times: below the largest scale
        return {{0, centre - dir * (span / 2)}, {1, centre + dir * (span / 2)}};
    }

    // Through the entry point: one call per motion event, in surface pixels.
    static void touches(int action, const std::vector<Pointer>& pointers) {
        std::vector<int> ids;
        std::vector<float> xs, ys;
        for (const Pointer& p : pointers) {
            ids.push_back(p.id);
            xs.push_back(p.design.x);
            ys.push_back(kHeight - p.design.y);
        }
        eng::android::touches(action, int(ids.size()), ids.data(), xs.data(), ys.data());
    }
    // The desktop's pinch path: the dispatcher's all-at-once call, in design points.
    static void desktop(eng::TouchPhase phase, const std::vector<Pointer>& pointers) {
        std::vector<std::pair<int, Vec2>> points;
        for (const Pointer& p : pointers) points.emplace_back(p.id, p.design);
        Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, points);
    }

    // Scales after each move event of the pinch, made by `send(phase, pointers)`.
    template <class Send>
    std::vector<float> pinch(Send send) {
        openBoard();
        std::vector<float> scales;
        send(0, fingers(0));
        step(1);
        for (int k = 1; k <= 4; ++k) {
            send(2, fingers(k));
            scales.push_back(scale());
            step(1);
        }
        send(1, fingers(4));
        step(1);
        return scales;
    }
};

TEST_F(AndroidEngineInput, APinchHandedOverAtOnceZoomsStepForStepAsTheDesktopsPinch) {
    const std::vector<float> desktopScales = pinch([](int action, const std::vector<Pointer>& p) {
        const eng::TouchPhase phases[] = {eng::TouchPhase::Began, eng::TouchPhase::Ended,
                                          eng::TouchPhase::Moved};
        desktop(phases[action], p);
    });
    const std::vector<float> androidScales = pinch(touches);
    ASSERT_EQ(androidScales.size(), 4u);
    EXPECT_GT(desktopScales.back(), desktopScales.front()) << "the pinch zooms in";
    for (size_t i = 0; i < androidScales.size(); ++i)
        EXPECT_FLOAT_EQ(androidScales[i], desktopScales[i]) << i;

    // One pointer a call, as nativeTouch hands them: a move event is two zoom
    // steps, the first with one finger moved and the other not yet.
    std::vector<float> halfSteps;
    pinch([&](int action, const std::vector<Pointer>& p) {
        eng::android::touch(action, p[0].id, p[0].design.x, kHeight - p[0].design.y);
        if (action == 2) halfSteps.push_back(scale());
        eng::android::touch(action, p[1].id, p[1].design.x, kHeight - p[1].design.y);
    });
    ASSERT_EQ(halfSteps.size(), 4u);
    for (size_t i = 0; i < halfSteps.size(); ++i) EXPECT_NE(halfSteps[i], desktopScales[i]) << i;
}

TEST_F(AndroidEngineInput, APointerAtANonFinitePositionIsDroppedAndTheOthersGoThrough) {
    openBoard();
    std::vector<int> seen;
    auto* listener = eng::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<eng::Touch*>& t, eng::Event*) {
        for (eng::Touch* touch : t) seen.push_back(touch->getID());
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, board);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const int ids[] = {4, 5, 6};
    const float xs[] = {100, nan, 300}, ys[] = {200, 200, inf};
    eng::android::touches(0, 3, ids, xs, ys);
    EXPECT_EQ(seen, std::vector<int>{4});
    eng::android::touch(0, 7, inf, 10);
    EXPECT_EQ(seen, std::vector<int>{4});
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

}  // namespace
