// FrameClock: the real time between frames, clamped; and the view's pixels
// mapped to design points as the frame is stretched over the view.
#include "engine/scene/FrameClock.h"

#include <gtest/gtest.h>

#include "engine/scene/Director.h"

using eng::FrameClock;

namespace {

TEST(FrameClock, EachTickIsTheTimeSinceTheLastOneWithinZeroToTheLargestStep) {
    using ms = std::chrono::milliseconds;
    const struct {
        const char* what;
        ms gap;
        float step;
    } cases[] = {
        {"a 60 Hz frame", ms(16), 0.016f},
        {"a slow frame (35 per second)", ms(29), 0.029f},
        {"a stall of two seconds", ms(2000), FrameClock::kMaxStep},
        {"no time at all", ms(0), 0.0f},
    };
    for (const auto& c : cases) {
        FrameClock clock;
        const auto start = FrameClock::Clock::now();
        EXPECT_FLOAT_EQ(clock.tick(start), FrameClock::kFirstStep) << c.what;
        EXPECT_NEAR(clock.tick(start + c.gap), c.step, 1e-6) << c.what;
    }
}

TEST(FrameClock, AClockGoingBackwardsStepsNothingAndResetStartsOver) {
    FrameClock clock;
    const auto start = FrameClock::Clock::now();
    clock.tick(start);
    EXPECT_EQ(clock.tick(start - std::chrono::seconds(1)), 0.0f);
    clock.reset();
    EXPECT_FLOAT_EQ(clock.tick(start + std::chrono::hours(1)), FrameClock::kFirstStep);
}

TEST(FrameClock, ASleepTheEngineAskedForIsSteppedWholeAndAnIdleWaitIsNot) {
    using ms = std::chrono::milliseconds;
    const struct {
        const char* what;
        double planned;  // seconds the backend sleeps, as the engine asked
        ms gap;          // what really passed
        float step;
    } cases[] = {
        {"a half-second timer: the frame after the sleep fires it", 0.5, ms(500), 0.5f},
        {"woken early by input", 0.5, ms(40), 0.04f},
        {"the sleep overran by a stall", 0.5, ms(3000), 0.5f},
        {"a short sleep keeps the usual clamp", 0.05, ms(2000), FrameClock::kMaxStep},
        {"idle until input: the idle time is no game time", eng::Director::kNoFrame, ms(5000),
         FrameClock::kFirstStep},
    };
    for (const auto& c : cases) {
        FrameClock clock;
        const auto start = FrameClock::Clock::now();
        clock.tick(start);
        clock.planSleep(c.planned);
        EXPECT_NEAR(clock.tick(start + c.gap), c.step, 1e-6) << c.what;
        // Only the tick after the sleep is stretched.
        EXPECT_NEAR(clock.tick(start + c.gap + ms(2000)), FrameClock::kMaxStep, 1e-6) << c.what;
    }
}

TEST(FrameClock, AThirtyFivePerSecondLoopReachesHalfASecondInHalfASecond) {
    FrameClock clock;
    auto now = FrameClock::Clock::now();
    double gameTime = 0;
    clock.tick(now);
    for (int frame = 0; frame < 18; ++frame) {  // 18 frames of 1/35 s: 0.514 s
        now += std::chrono::microseconds(28571);
        gameTime += clock.tick(now);
    }
    EXPECT_NEAR(gameTime, 18 / 35.0, 1e-4);
}

TEST(Director, ViewPixelsMapToDesignPointsThroughTheExactFitStretch) {
    eng::Director::destroyInstance();
    eng::Director* director = eng::Director::getInstance();
    const struct {
        float frameW, frameH, x, y, designX, designY;
    } cases[] = {
        {1080, 2340, 0, 0, 0, 1280},       // top left of the view is the design's top left
        {1080, 2340, 1080, 2340, 720, 0},  // bottom right
        {1080, 2340, 270, 895.78125f, 180, 790},
        {720, 1280, 360, 640, 360, 640},  // the design size itself
        {0, 0, 100, 200, 100, 1080},      // no frame size yet: the design size stands in
    };
    for (const auto& c : cases) {
        director->setFrameSize(c.frameW, c.frameH);
        const eng::Vec2 p = director->convertFrameToDesign(c.x, c.y);
        EXPECT_NEAR(p.x, c.designX, 1e-3) << c.frameW << "x" << c.frameH << " at " << c.x << "," << c.y;
        EXPECT_NEAR(p.y, c.designY, 1e-3) << c.frameW << "x" << c.frameH << " at " << c.x << "," << c.y;
    }
    eng::Director::destroyInstance();
}

}  // namespace
