// Icons: simple rounded vector pictograms, drawn centred in a square of the
// given size, in one colour (stroked with round ends, or filled).
#pragma once

#include <cairo.h>

#include "tools/contentgen/Canvas.h"

namespace contentgen {

enum class Icon {
    Check,
    Cross,
    ArrowLeft,
    ArrowRight,
    Plus,
    Minus,
    Coin,
    Wand,
    Brush,
    Spray,
    Palette,
    Share,
    Reset,
    Grid,
    Info,
    Question,
    Star,
    Trophy,
    Podium,
    Gamepad,
    Gear,
    SoundOn,
    SoundOff,
    Play,
    People,
    Heart,
    Shield,
    Exit,
    SignIn,
    SignOut,
    Gift,
    ZoomIn,
    ZoomOut,
    Photo,
    Bag,
    Hand,
    TwoFingers
};

void drawIcon(cairo_t* cr, Icon icon, double cx, double cy, double size, const Colour& colour);

// A gold coin with a rim and a star, used on its own and inside icons.
void drawCoin(cairo_t* cr, double cx, double cy, double radius);

}  // namespace contentgen
