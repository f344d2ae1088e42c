// The skeletal item animations "brush" and "spray": ani/item.json with its
// atlas ani/item.atlas and page ani/item.png.
#pragma once

#include <string>

namespace contentgen {

bool writeItemAnimation(const std::string& outDir);

}  // namespace contentgen
