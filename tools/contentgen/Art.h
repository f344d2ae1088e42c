// The atlases of the pack, one builder per atlas (ArtCommon.cpp,
// ArtMainMenu.cpp, ArtIngame.cpp).
#pragma once

#include "tools/contentgen/Atlas.h"

namespace contentgen {

enum class Language { Korean, Japanese, English };

void buildCommonAtlas(Atlas& atlas);
void buildMainMenuAtlas(Atlas& atlas);
void buildLanguageAtlas(Atlas& atlas, Language language);
void buildIngameAtlas(Atlas& atlas);

}  // namespace contentgen
