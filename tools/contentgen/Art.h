// The atlases of the pack, one builder per atlas (ArtCommon.cpp,
// ArtMainMenu.cpp, ArtIngame.cpp).
#pragma once

#include <string>

#include "tools/contentgen/Atlas.h"
#include "tools/contentgen/Icons.h"

namespace contentgen {

enum class Language { Korean, Japanese, English };

void buildCommonAtlas(Atlas& atlas);
void buildMainMenuAtlas(Atlas& atlas);
void buildLanguageAtlas(Atlas& atlas, Language language);
void buildIngameAtlas(Atlas& atlas);

// A round button of `size` pixels: a face of `radius` in `face` over a darker
// rim just below it, and a white icon of `iconSize` in the middle.
void roundIconButton(Atlas& atlas, const std::string& name, int size, double radius, const Colour& face,
                     Icon icon, double iconSize);

}  // namespace contentgen
