/*
 * Turns clock readings into bounded frame steps: tick() uses the limit that planSleep() left for
 * it and then puts kMaxStep back, so a long planned sleep lengthens one step only.
 */
#include "engine/scene/FrameClock.h"

#include <algorithm>

namespace eng {

float FrameClock::tick(Clock::time_point now) {
    const std::optional<Clock::time_point> last = m_last;
    m_last = now;
    const double maxStep = m_maxNext;
    m_maxNext = kMaxStep;
    if (!last) return kFirstStep;
    const double seconds = std::chrono::duration<double>(now - *last).count();
    return float(std::clamp(seconds, 0.0, maxStep));
}

void FrameClock::planSleep(double seconds) {
    m_maxNext = kMaxStep;
    if (seconds >= kNoSleepEnd) {
        reset();
        return;
    }
    // A 2 s sleep allows a 2 s step; a 0.02 s one keeps the limit at 0.1.
    m_maxNext = std::max(double(kMaxStep), seconds);
}

float FrameClock::clampStep(double seconds) {
    return float(std::clamp(seconds, 0.0, double(kMaxStep)));
}

}  // namespace eng
