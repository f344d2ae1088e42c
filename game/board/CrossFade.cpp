// CrossFade: the cross-fade program's sources and its uniforms.
#include "game/board/CrossFade.h"

using namespace eng;

namespace board {

namespace {

// The preview's texture coordinate follows from the target position: the
// preview quad spans u_previewBox.xy .. +1/u_previewBox.zw, its rows from the top.
const char* const kVertexSource = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
uniform vec4 u_previewBox;
varying mediump vec4 v_color;
varying mediump vec2 v_texCoord;
varying highp vec2 v_previewCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
    v_previewCoord = vec2((a_position.x - u_previewBox.x) * u_previewBox.z,
                          1.0 - (a_position.y - u_previewBox.y) * u_previewBox.w);
}
)";

// The layers blended in order: the preview (its texel times its colour) over
// the layer's colour, the board's colour at its opacity, the tile.
const char* const kFragmentSource = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
varying vec2 v_previewCoord;
uniform sampler2D u_texture;
uniform sampler2D u_texture1;
uniform vec4 u_previewColor;
uniform vec4 u_back;
uniform vec4 u_board;
void main() {
    vec4 tile = texture2D(u_texture, v_texCoord) * v_color;
    vec4 preview = texture2D(u_texture1, v_previewCoord) * u_previewColor;
    vec3 under = mix(u_back.rgb, preview.rgb, preview.a);
    under = mix(under, u_board.rgb, u_board.a);
    gl_FragColor = vec4(mix(under, tile.rgb, tile.a), 1.0);
}
)";

float unit(uint8_t v) {
    return float(v) / 255.0f;
}

}  // namespace

bool buildCrossFadeProgram(Program& program) {
    program.setOpaqueOutput(true);
    return program.buildFromSources(kVertexSource, kFragmentSource);
}

bool setCrossFadeUnder(Program& program, Sprite& preview, const AffineTransform& previewWorld,
                       uint8_t previewOpacity, const Color3B& back, const Color3B& board,
                       uint8_t boardOpacity) {
    Texture2D* texture = preview.getTexture();
    // The coordinate mapping holds for an upright preview only.
    if (!texture || !program.isUsable() || previewWorld.b != 0 || previewWorld.c != 0) return false;
    const Size& size = preview.getContentSize();
    // The corners of the preview's quad, as the sprite places them.
    const Vec2 low = previewWorld.apply(Vec2(0, 0)), high = previewWorld.apply(Vec2(size.width, size.height));
    if (high.x == low.x || high.y == low.y) return false;
    program.setTexture1(texture);
    program.setUniform4f("u_previewBox", low.x, low.y, 1 / (high.x - low.x), 1 / (high.y - low.y));
    const Color3B& tint = preview.getColor();
    program.setUniform4f("u_previewColor", unit(tint.r), unit(tint.g), unit(tint.b), unit(previewOpacity));
    program.setUniform4f("u_back", unit(back.r), unit(back.g), unit(back.b), 1);
    program.setUniform4f("u_board", unit(board.r), unit(board.g), unit(board.b), unit(boardOpacity));
    return true;
}

}  // namespace board
