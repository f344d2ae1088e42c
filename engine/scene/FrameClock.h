// FrameClock: the real time a frame advances the game by, for backends that
// show frames to a player (the desktop window, the Android view). Each tick
// returns the seconds since the previous tick, clamped to kMaxStep so that a
// stall (a slow frame, the debugger, the app in the background) does not jump
// the game forward; the first tick after construction or reset() is one
// 60 Hz step. The headless runner and the tests step a fixed 1/60 s instead.
//
// A backend that draws on demand tells the clock how long it is going to
// sleep (planSleep): a timer due after that sleep must fire in the frame
// that ends it, so the next tick may be as long as the sleep. Sleeping until
// input (nothing scheduled) resets the clock: the idle time is not game time.
//
//     FrameClock clock;
//     for (;;) director->mainLoop(clock.tick());
#pragma once

#include <chrono>
#include <optional>

namespace eng {

class FrameClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr float kFirstStep = 1.0f / 60;
    static constexpr float kMaxStep = 0.1f;
    static constexpr double kNoSleepEnd = 1e29;

    float tick() { return tick(Clock::now()); }
    float tick(Clock::time_point now);
    // The next tick is a first tick again (after a pause, say).
    void reset() { m_last.reset(); }
    // The engine asked for its next frame after `seconds` (kNoSleepEnd or
    // more: only after input): the next tick is clamped to that rather than
    // kMaxStep when it is longer; without an end the clock is reset.
    void planSleep(double seconds);

    // Seconds clamped to 0 .. kMaxStep.
    static float clampStep(double seconds);

private:
    std::optional<Clock::time_point> m_last;
    double m_maxNext = kMaxStep;
};

}  // namespace eng
