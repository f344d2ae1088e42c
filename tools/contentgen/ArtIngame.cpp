// gfx/ingame.plist: the colouring board's frames (top bar, palette backdrop,
// progress bar, game buttons, palette cursor and cleared mark, the brush
// mark, the finder's arrow and ring, the zoom hint's panel, and the 32
// numbered cells).
#include <cstdio>
#include <string>

#include "tools/contentgen/Art.h"
#include "tools/contentgen/Icons.h"
#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

using namespace style;

void gameButton(Atlas& atlas, const std::string& name, int size, const Colour& face, Icon icon) {
    Canvas c(size, size);
    softButton(c.cr(), 2, 2, size - 4, size - 4, 24, face);
    drawIcon(c.cr(), icon, size / 2.0, size / 2.0 - 3, size * 0.6, kWhite);
    atlas.add(name, c);
}

}  // namespace

void buildIngameAtlas(Atlas& atlas) {
    {
        // Below the dark strip of the top 132 points; holds the back button
        // and the progress bar.
        Canvas c(720, 86);
        setColour(c.cr(), kWhite);
        cairo_paint(c.cr());
        cairo_rectangle(c.cr(), 0, 82, 720, 4);
        setColour(c.cr(), kLine);
        cairo_fill(c.cr());
        atlas.add("ingame_topbar.webp", c);
    }
    {
        // The palette backdrop, bottom-anchored 132 points below the screen.
        Canvas c(720, 440);
        fillRounded(c.cr(), 0, 0, 720, 500, 36, kWhite);
        roundedRect(c.cr(), 0, 0, 720, 500, 36);
        cairo_set_line_width(c.cr(), 4);
        setColour(c.cr(), kLine);
        cairo_stroke(c.cr());
        atlas.add("pallet.webp", c);
    }
    {
        // Thin, so that the percentage label just above it stays clear.
        Canvas frame(312, 20);
        fillRounded(frame.cr(), 0, 0, 312, 20, 10, kLine);
        fillRounded(frame.cr(), 3, 3, 306, 14, 7, Colour::hex(0xF4F2F9));
        atlas.add("ingame_progressbar0.webp", frame);
        // The fill is scaled horizontally by the progress: no rounded ends to distort.
        Canvas fill(300, 12);
        setColour(fill.cr(), kMint);
        cairo_paint(fill.cr());
        cairo_rectangle(fill.cr(), 0, 0, 300, 4);
        setColour(fill.cr(), kMint.lighter(0.35));
        cairo_fill(fill.cr());
        atlas.add("ingame_progressbar1.webp", fill);
    }
    roundIconButton(atlas, "btn_back.webp", 72, 32, kLavender, Icon::ArrowLeft, 44);
    roundIconButton(atlas, "btn_magicitem.webp", 66, 30, kLavender, Icon::Wand, 42);
    gameButton(atlas, "btn_item_brush.webp", 80, kPeach, Icon::Brush);
    gameButton(atlas, "btn_item_spray.webp", 80, kSky, Icon::Spray);
    gameButton(atlas, "btn_zoomout.webp", 80, kMint, Icon::ZoomOut);
    gameButton(atlas, "btn_zoomin.webp", 80, kMint, Icon::ZoomIn);
    gameButton(atlas, "btn_colortrans.webp", 80, kCoral, Icon::Palette);
    {
        // Frames a palette button (144 x 103) or, scaled 1.2 x 0.6, the magic item.
        Canvas c(144, 103);
        roundedRect(c.cr(), 4, 4, 136, 95, 22);
        cairo_set_line_width(c.cr(), 8);
        setColour(c.cr(), kInk);
        cairo_stroke_preserve(c.cr());
        cairo_set_line_width(c.cr(), 3);
        setColour(c.cr(), kWhite);
        cairo_stroke(c.cr());
        atlas.add("pallet_cursor.webp", c);
    }
    {
        Canvas c(64, 64);
        circle(c.cr(), 32, 32, 28);
        setColour(c.cr(), Colour::hex(0xFFFFFF, 0.85));
        cairo_fill(c.cr());
        drawIcon(c.cr(), Icon::Check, 32, 33, 48, kMint.darker(0.85));
        atlas.add("pallet_clear.webp", c);
    }
    {
        // Shown while the brush waits for its target: brush, finger, target square.
        Canvas c(480, 96);
        cairo_t* cr = c.cr();
        fillRounded(cr, 0, 0, 480, 96, 48, kInk.withAlpha(0.92));
        drawIcon(cr, Icon::Brush, 90, 48, 64, kPeach);
        drawIcon(cr, Icon::ArrowRight, 180, 48, 44, kWhite);
        drawIcon(cr, Icon::Hand, 260, 48, 64, Colour::hex(0xF2B28C));
        drawIcon(cr, Icon::ArrowRight, 330, 48, 44, kWhite);
        roundedRect(cr, 368, 18, 60, 60, 8);
        const double dash[] = {8, 6};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 4);
        setColour(cr, kPeach);
        cairo_stroke(cr);
        atlas.add("item_using_brush.webp", c);
    }
    // Points (to the right; the board turns it) toward the selected colour's
    // nearest cell left to paint.
    roundIconButton(atlas, "ingame_find_arrow.webp", 76, 32, kSun, Icon::ArrowRight, 46);
    {
        // Rings the found cell (76 points at scale 1) while it pulses.
        Canvas c(96, 96);
        roundedRect(c.cr(), 5, 5, 86, 86, 14);
        cairo_set_line_width(c.cr(), 9);
        setColour(c.cr(), kSun);
        cairo_stroke_preserve(c.cr());
        cairo_set_line_width(c.cr(), 3);
        setColour(c.cr(), kWhite);
        cairo_stroke(c.cr());
        atlas.add("ingame_find_pulse.webp", c);
    }
    {
        // The zoom hint's panel (stretched as nine slices) and its tip, which
        // points down at the zoom buttons.
        Canvas panel(64, 64);
        fillRounded(panel.cr(), 0, 0, 64, 64, 24, kInk.withAlpha(0.92));
        atlas.add("ingame_hint_back.webp", panel);
        Canvas tip(36, 20);
        cairo_move_to(tip.cr(), 0, 0);
        cairo_line_to(tip.cr(), 36, 0);
        cairo_line_to(tip.cr(), 18, 20);
        cairo_close_path(tip.cr());
        setColour(tip.cr(), kInk.withAlpha(0.92));
        cairo_fill(tip.cr());
        atlas.add("ingame_hint_tip.webp", tip);
    }
    for (int i = 0; i < 32; ++i) {
        // An opaque white cell with its grid line and the number i + 1.
        Canvas c(76, 76);
        cairo_t* cr = c.cr();
        setColour(cr, Colour::hex(0xD9D6E3));
        cairo_paint(cr);
        cairo_rectangle(cr, 1, 1, 74, 74);
        setColour(cr, kWhite);
        cairo_fill(cr);
        drawText(cr, std::to_string(i + 1), 38, 38, {34, true, Script::Latin, Colour::hex(0x6E6B86)});
        char name[32];
        std::snprintf(name, sizeof name, "board_num_%.2d.webp", i);
        atlas.add(name, c);
    }
}

}  // namespace contentgen
