// Atlas property lists: the XML plist reader and the point and rectangle
// texts of TexturePacker frames, on every string of the parsed tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Plist.h"

namespace {

void walk(const eng::PlistValue& v, int depth) {
    if (depth > 64) return;
    float x, y, w, h;
    eng::parsePlistPoint(v.text, x, y);
    eng::parsePlistRect(v.text, x, y, w, h);
    v.asInt();
    v.asBool();
    for (const auto& entry : v.dict) walk(entry.second, depth + 1);
    for (const auto& item : v.array) walk(item, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::PlistValue root;
    std::string error;
    if (eng::parsePlist(std::string(reinterpret_cast<const char*>(data), size), root, error)) walk(root, 0);
    return 0;
}
