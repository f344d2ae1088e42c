/*
 * Measures each step from the previous tick and stores the new time unclamped, so time cut off a
 * stall is dropped for good.
 */
#include "engine/scene/FrameClock.h"

#include <algorithm>

namespace eng {

float FrameClock::tick(Clock::time_point now) {
    const std::optional<Clock::time_point> last = m_last;
    m_last = now;
    if (!last) return kFirstStep;
    return clampStep(std::chrono::duration<double>(now - *last).count());
}

float FrameClock::clampStep(double seconds) {
    return float(std::clamp(seconds, 0.0, double(kMaxStep)));
}

}  // namespace eng
