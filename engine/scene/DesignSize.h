// The design resolution: the area of points (y up) every screen is laid out
// in, 720 x 1280 in portrait. The director starts with it, the game sets it
// at launch with the exact-fit policy (the design area stretched over the
// whole frame), and a backend whose frame is drawn at one pixel per point
// makes its frame this size. Drawing takes the director's design size, so
// a different one set with Director::setDesignResolutionSize reaches it.
#pragma once

namespace eng {

inline constexpr float kDesignWidth = 720;
inline constexpr float kDesignHeight = 1280;

}  // namespace eng
