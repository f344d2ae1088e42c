// The pack's one look: a soft palette and a few sizes shared by every atlas.
#pragma once

#include "tools/contentgen/Canvas.h"

namespace contentgen {
namespace style {

inline const Colour kMint = Colour::hex(0x36C2A0);      // confirm, go on
inline const Colour kCoral = Colour::hex(0xFF7A7A);     // no, remove
inline const Colour kSun = Colour::hex(0xFFBF3A);       // gold, prices
inline const Colour kLavender = Colour::hex(0x9A8BFF);  // brand, headers
inline const Colour kSky = Colour::hex(0x58B4F0);       // information
inline const Colour kPeach = Colour::hex(0xFFA46B);     // items
inline const Colour kInk = Colour::hex(0x4A4860);       // dark text and icons
inline const Colour kSoftInk = Colour::hex(0x8C8AA3);
inline const Colour kPaper = Colour::hex(0xFFFFFF);
inline const Colour kCream = Colour::hex(0xFFF7EC);
inline const Colour kLine = Colour::hex(0xE4DFF0);
inline const Colour kWhite = Colour::hex(0xFFFFFF);

}  // namespace style
}  // namespace contentgen
