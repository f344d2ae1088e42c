// The 15 decorative cell shapes of the result popup: shape 0 fills its cell,
// the others are a circle, a rounded square, a diamond, a heart, a star and so on.
#pragma once

#include <cairo.h>

namespace contentgen {

constexpr int kShapeCount = 15;

// Adds shape `index` to the current path, filling the square (x, y, size, size).
void shapePath(cairo_t* cr, int index, double x, double y, double size);

}  // namespace contentgen
