// Vertex: one corner of a quad as the renderer takes it, in target points,
// with its colour and texture coordinate. The renderer's vertex buffer holds
// these as they are, so the layout is the attributes' layout (Program.h).
#pragma once

#include <cstdint>

namespace eng {

struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

}  // namespace eng
