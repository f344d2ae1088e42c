// The GLSL ES 1.00 sources of the gray program: raw/vertex.vsh passes position,
// colour and texture coordinate through the engine's transform; raw/gray.fsh
// draws the texture's luma, keeps its alpha and multiplies by the colour.
#pragma once

#include <string>

namespace contentgen {

bool writeShaders(const std::string& outDir);

}  // namespace contentgen
