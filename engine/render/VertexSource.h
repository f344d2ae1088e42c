// The vertex stage of the renderer's own programs, the gray program the
// content pack ships (written from this text by the content generator) and
// programs tests link; the board's cross-fade program (game/board/CrossFade.cpp)
// has its own, with the same inputs, since it also maps each position into
// the preview. Header only, so that tools without GL can write it.
#pragma once

namespace eng {

// Attributes a_position, a_color and a_texCoord; uniform u_MVPMatrix.
inline constexpr const char* kVertexSource = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

}  // namespace eng
