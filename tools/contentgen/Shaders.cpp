// Attribute and uniform names are the engine's: a_position, a_color,
// a_texCoord, u_MVPMatrix, u_texture.
#include "tools/contentgen/Shaders.h"

#include "engine/render/VertexSource.h"
#include "tools/contentgen/Canvas.h"

namespace contentgen {

namespace {

const char* const kGray = R"(precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord);
    // Rec. 601 luma; alpha stays as it is.
    float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(gray, gray, gray, c.a) * v_color;
}
)";

}  // namespace

bool writeShaders(const std::string& outDir) {
    return writeText(outDir + "/raw/vertex.vsh", eng::kVertexSource) &&
           writeText(outDir + "/raw/gray.fsh", kGray);
}

}  // namespace contentgen
