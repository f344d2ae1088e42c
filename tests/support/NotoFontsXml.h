// A small Android-style fonts.xml naming the Noto fonts of this machine, as
// a phone's /system/etc/fonts.xml names its own: sans-serif first, then the
// fallbacks (Thai, Devanagari, and the four regional faces of the Noto CJK
// collection), in the order Android lists them. Relative names lie in
// kNotoFontDir, the CJK collection is named by its absolute path.
#pragma once

#include <string>

namespace testsupport {

inline constexpr const char* kNotoFontDir = "/usr/share/fonts/truetype/noto";
inline constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Writes the file at `path`.
void writeNotoFontsXml(const std::string& path);

}  // namespace testsupport
