// Positions are the screens' own, in design points with y up (720 x 1280);
// place() turns an anchor and a position into the cairo frame (y down).
#include "tools/contentgen/Previews.h"

#include <cstdio>
#include <vector>

#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

// Composes four mock screens from the packed atlas frames and saves them as PNG files, so the
// artwork can be judged in place. Screen owns the canvas and does the lookup, tinting and
// coordinate flip; the preview functions are lists of placements on top of it. Paint order is the
// layering: whatever is placed later covers what came before, so backgrounds and cells precede
// bars and buttons. The title and board screens leave out a frame that is absent, while the shop
// gives up without its board or cards.
constexpr double kW = 720, kH = 1280;

// Keeps a reference to the caller's atlases, which must outlive it.
class Screen {
public:
    explicit Screen(const std::map<std::string, Atlas>& atlases) : m_atlases(atlases), m_canvas(720, 1280) {}
    cairo_t* cr() { return m_canvas.cr(); }
    Canvas& canvas() { return m_canvas; }

    // Searches atlas by atlas in the map's name order, and the first match wins if two atlases
    // share a frame name. Null when there is none.
    const Pixels* frame(const std::string& name) const {
        for (const auto& [atlasName, atlas] : m_atlases)
            for (const Frame& f : atlas.frames())
                if (f.name == name) return &f.pixels;
        return nullptr;
    }
    // Draws pixels with anchor (ax, ay) at (x, y), y up, scaled, optionally tinted.
    void place(const Pixels& p, double ax, double ay, double x, double y, double sx = 1, double sy = 1,
               const Colour* tint = nullptr, double opacity = 1) {
        // Pixels hold plain RGBA while cairo wants premultiplied ARGB, so the picture is converted
        // in a canvas of its own before it is drawn.
        Canvas tmp(p.width, p.height);
        uint8_t* data = cairo_image_surface_get_data(tmp.surface());
        const int stride = cairo_image_surface_get_stride(tmp.surface());
        for (int yy = 0; yy < p.height; ++yy)
            for (int xx = 0; xx < p.width; ++xx) {
                const uint8_t* s = &p.rgba[(size_t(yy) * p.width + xx) * 4];
                double c[3] = {double(s[0]), double(s[1]), double(s[2])};
                // The tint multiplies each channel, so white artwork takes the tint's colour and
                // black stays black. Factors must stay within 0 to 1, or a channel could spill
                // into the neighbouring byte.
                if (tint) {
                    c[0] *= tint->r;
                    c[1] *= tint->g;
                    c[2] *= tint->b;
                }
                const uint32_t a = s[3];
                reinterpret_cast<uint32_t*>(data + size_t(yy) * stride)[xx] =
                    (a << 24) | (uint32_t(c[0] * a / 255) << 16) | (uint32_t(c[1] * a / 255) << 8) |
                    uint32_t(c[2] * a / 255);
            }
        // Cairo has to be told that the pixels were changed behind its back before it uses the
        // surface.
        cairo_surface_mark_dirty(tmp.surface());
        cairo_save(cr());
        // Finds the top left corner in the y-down frame. With height 100, ay 0.5 and y 640 the top
        // is 1280 - 640 - 50 = 590; ay 0 puts the bottom edge on y. Moving before scaling keeps
        // the position itself unscaled.
        cairo_translate(cr(), x - ax * p.width * sx, kH - y - (1 - ay) * p.height * sy);
        cairo_scale(cr(), sx, sy);
        cairo_set_source_surface(cr(), tmp.surface(), 0, 0);
        cairo_paint_with_alpha(cr(), opacity);
        cairo_restore(cr());
    }
    bool place(const std::string& name, double ax, double ay, double x, double y, double sx = 1,
               double sy = 1, const Colour* tint = nullptr, double opacity = 1) {
        // A missing frame draws nothing and returns false.
        const Pixels* p = frame(name);
        if (p) place(*p, ax, ay, x, y, sx, sy, tint, opacity);
        return p != nullptr;
    }
    void label(const std::string& text, double x, double y, double size, const Colour& colour) {
        drawText(cr(), text, x, kH - y, {size, false, Script::Latin, colour});
    }

private:
    const std::map<std::string, Atlas>& m_atlases;
    Canvas m_canvas;
};

// Works on its own copy, so the caller's thumbnail keeps its colours. The weights add up to 1, so
// the result stays within a byte: pure red gives 76. Alpha is left alone.
Pixels grayed(Pixels p) {
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        const uint8_t g = uint8_t(0.299 * p.rgba[i] + 0.587 * p.rgba[i + 1] + 0.114 * p.rgba[i + 2]);
        p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = g;
    }
    return p;
}

bool titlePreview(const std::map<std::string, Atlas>& atlases, const std::vector<Pixels>& thumbnails,
                  const std::string& path) {
    Screen s(atlases);
    setColour(s.cr(), Colour::hex(0xEBEBEB));
    cairo_paint(s.cr());
    // The list's first rows, scrolled to the top, clipped to its area.
    cairo_save(s.cr());
    // In y-up terms the clip runs from 977 down to 108.
    cairo_rectangle(s.cr(), 0, kH - 977, 720, 869);
    cairo_clip(s.cr());
    for (int k = 0; k < 6; ++k) {
        const int r = k / 2;
        // Two columns centred at 180 and 540. The rows start at 615, 253 and -109, 350 points plus
        // a gap of 12 apart, so the third is cut off by the clip. Thumbnails of 200 at 1.75 fill
        // the same 350.
        const double x = kW / 4 + (k % 2) * 360, bottom = 977 - 12 - 350 - 362.0 * r;
        s.place("paper.webp", 0.5, 0, x, bottom);
        // Pictures not finished show their thumbnail in gray at 1.75; the
        // third is shown finished, in colour with the clear mark.
        if (size_t(k) < thumbnails.size())
            s.place(k == 2 ? thumbnails[size_t(k)] : grayed(thumbnails[size_t(k)]), 0.5, 0.5, x, bottom + 175,
                    1.75, 1.75);
        if (k == 2) s.place("stage_img_clear.webp", 1, 1, x - 175 + 345, bottom + 345);
    }
    // Lifts the clip, without which the bars and buttons below would be cut to the list area.
    cairo_restore(s.cr());
    s.place("title.webp", 0.5, 1, kW / 2, kH);
    s.place("menu_common.webp", 0.5, 0.5, kW / 2, kH - 189);
    s.place("category_bar.webp", 0.5, 0.5, kW / 2, kH - 263.5);
    s.place("menu_mode.webp", 0.5, 0, kW / 2, 0);
    s.place("btn_exit.webp", 0.5, 0.5, kW - 40, kH - 80);
    s.place("menu_google.webp", 0, 0.5, 15, kH - 189);
    s.place("menu_option.webp", 1, 0.5, kW - 15, kH - 189);
    const char* header[4] = {"menu_achieve.webp", "menu_leader.webp", "menu_share.webp", "menu_more.webp"};
    for (int j = 0; j < 4; ++j) s.place(header[j], 1, 0.5, kW - 295 + 70 * j, kH - 189);
    s.place("btn_shop.webp", 0.5, 0.5, kW / 2 - 180, 54);
    s.place("btn_import.webp", 0.5, 0.5, kW / 2 + 180, 54);
    const char* tabs[6] = {"one", "two", "three", "four", "five", "six"};
    // The first tab uses the _0 frame and the others _1; the centres run from 60 to 660.
    for (int j = 0; j < 6; ++j)
        s.place(std::string("category_text_") + tabs[j] + (j == 0 ? "_0.webp" : "_1.webp"), 0.5, 0.5,
                60 + 120 * j, kH - 263.5);
    return writePng(path, s.canvas().pixels());
}

bool boardPreview(const std::map<std::string, Atlas>& atlases, const std::string& path) {
    Screen s(atlases);
    setColour(s.cr(), Colour::hex(0xEBEBEB));
    cairo_paint(s.cr());
    // A few rows of numbered cells at the board's largest zoom, some painted.
    const Colour painted[3] = {style::kCoral, style::kMint, style::kSky};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 10; ++c) {
            // Just a spread of numbers from 0 to 11 with no picture behind it: row 1, column 2
            // shows 7.
            const int n = (r * 3 + c * 2) % 12;
            // Starting at -20 lets the grid run off both sides, the last column ending at 740. y
            // is the cell's bottom edge, 964 for the first row.
            const double x = c * 76 - 20, y = 1040 - 76 * (r + 1);
            if ((r + c) % 4 == 0) {
                // Cairo's rectangle starts from the top left corner, hence the extra 76 after the
                // flip.
                cairo_rectangle(s.cr(), x, kH - y - 76, 76, 76);
                setColour(s.cr(), painted[n % 3]);
                cairo_fill(s.cr());
            } else {
                char name[32];
                std::snprintf(name, sizeof name, "board_num_%.2d.webp", n);
                const Colour gray = Colour::hex(0xA6A6A6);
                // Only the 0 frame is tinted gray; the others keep their own colours.
                s.place(name, 0, 0, x, y, 1, 1, n == 0 ? &gray : nullptr);
            }
        }
    // Drawn after the cells, so the top strip and the palette cover the ends of the grid.
    s.place("pop_back.webp", 0.5, 0, kW / 2, kH - 132, 22.5, 4.15);
    s.place("ingame_topbar.webp", 0.5, 1, kW / 2, kH - 132);
    s.place("pallet.webp", 0.5, 0, kW / 2, -132);
    s.place("ingame_progressbar0.webp", 0.5, 0.5, kW / 2, kH - 182);
    // Anchored at its left edge, so scaling the width to 0.42 fills the bar from the left,
    // matching the label.
    s.place("ingame_progressbar1.webp", 0, 0.5, kW / 2 - 150, kH - 182, 0.42, 1);
    s.label("42 %", kW / 2, kH - 162, 28, Colour::hex(0xFFC22F));
    s.place("btn_back.webp", 0, 0.5, 20, kH - 162);
    s.place("btn_magicitem.webp", 0, 0.5, 20, 266);
    s.label("x 12", 120, 263, 28, Colour::hex(0xFFC22F));
    s.place("btn_item_brush.webp", 1, 0.5, kW / 2 - 35, 266);
    s.place("btn_item_spray.webp", 1, 0.5, kW / 2 + 55, 266);
    s.place("btn_zoomout.webp", 1, 0.5, kW / 2 + 150, 266);
    s.place("btn_zoomin.webp", 1, 0.5, kW / 2 + 240, 266);
    s.place("btn_colortrans.webp", 1, 0.5, kW - 20, 266);
    const uint32_t colours[10] = {0xE84A5F, 0xFF847C, 0xFECEA8, 0x99B898, 0x2A363B,
                                  0x355C7D, 0x6C5B7B, 0xC06C84, 0xF8B195, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) {
        // Five swatches a row: 0 to 4 in the upper row at y 125, 5 to 9 in the lower one at y 22.
        const double x = (i % 5) * 144, y = 22 + (i % 10 < 5 ? 103 : 0);
        const Colour tint = Colour::hex(colours[i]);
        s.place("pallet_color.webp", 0, 0, x, y, 1, 1, &tint);
        const int n = i + 1;
        // The fourth colour is shown as completed, with the clear mark in place of its number.
        if (i == 3) {
            s.place("pallet_clear.webp", 0.5, 0.5, x + 72, y + 51.5);
        } else if (n <= 9) {
            s.place("pallet_num_0" + std::to_string(n) + ".webp", 0.5, 0.5, x + 72, y + 51.5);
        } else {
            // Ten is built from two digit frames at 55 and 89, which centres the pair on the
            // swatch's middle at 72.
            s.place("pallet_num_01.webp", 0.5, 0.5, x + 55, y + 51.5);
            s.place("pallet_num_00.webp", 0.5, 0.5, x + 89, y + 51.5);
        }
        if (i == 0) s.place("pallet_cursor.webp", 0, 0, x, y);
    }
    s.place("ingame_page_dot0.webp", 0.5, 0, kW / 2 - 16, 2);
    s.place("ingame_page_dot0.webp", 0.5, 0, kW / 2 + 16, 2);
    // Laid over the first of the two dots to mark the current page.
    s.place("ingame_page_dot1.webp", 0.5, 0, kW / 2 - 16, 2);
    return writePng(path, s.canvas().pixels());
}

// The shop over a dimmed screen: the gold page with prices not yet delivered
// ("BUY"), or the magic-item page with its gold prices.
bool shopPreview(const std::map<std::string, Atlas>& atlases, bool itemPage, const std::string& path) {
    Screen s(atlases);
    setColour(s.cr(), Colour::hex(0xEBEBEB));
    cairo_paint(s.cr());
    // One frame stretched over the whole screen at partial opacity dims what lies behind the shop.
    s.place("pop_back.webp", 0.5, 0.5, kW / 2, kH / 2, 22.5, 40, nullptr, 150.0 / 255);
    const Pixels* board = s.frame("shop_board.webp");
    // Everything else is measured from the board's size, so without it no file is written.
    if (!board) return false;
    const double bw = board->width, bh = board->height;
    const double ox = kW / 2 - bw / 2, oy = kH / 2 - bh / 2;  // the board's origin, y up
    s.place(*board, 0.5, 0.5, kW / 2, kH / 2);
    const Colour normal = Colour::hex(0xA4A5B3), current = Colour::hex(0xFFCE25);
    // Each tab gets one of the two tints depending on the page, so exactly one looks selected.
    s.place("shop_tap_gold.webp", 0.5, 0.5, ox + bw / 2 - 190, oy + bh - 165, 1, 1,
            itemPage ? &normal : &current);
    s.place("shop_tap_magicitem.webp", 0.5, 0.5, ox + bw / 2 + 190, oy + bh - 165, 1, 1,
            itemPage ? &current : &normal);
    s.place("btn_close.webp", 1, 1, ox + bw, oy + bh);
    s.label("12,345", ox + bw / 2 + 20, oy + bh - 69, 32, Colour::hex(0xFFFFFF));
    const char* prices[4] = {"300", "3,000", "25,000", "200,000"};
    // The gold page has six cards and the item page four, which is also the length of `prices`.
    for (int i = 0; i < (itemPage ? 4 : 6); ++i) {
        const std::string name = (itemPage ? "shop_item" : "shop_cash") + std::to_string(i) + ".webp";
        const Pixels* card = s.frame(name);
        if (!card) return false;
        // Cards hang from their top edge, each 160 points below the last, so a card of another
        // height does not shift the rest.
        const double left = ox + bw / 2 - card->width / 2.0, top = oy + bh - 220 - 160 * i;
        s.place(*card, 0.5, 1, ox + bw / 2, top);
        // Label offsets from the card's left and bottom edges. The last item card has its own
        // layout, with the price further left and slightly lower.
        const double lx = itemPage ? (i < 3 ? 564 : 340) : 536, ly = itemPage && i == 3 ? 66 : 72;
        s.label(itemPage ? prices[i] : "BUY", left + lx, top - card->height + ly, itemPage ? 32 : 36,
                Colour::hex(0xFFFFFF));
    }
    return writePng(path, s.canvas().pixels());
}

}  // namespace

// Stops at the first preview that fails, so the later ones are then not written.
bool writeScreenPreviews(const std::map<std::string, Atlas>& atlases, const std::vector<Pixels>& thumbnails,
                         const std::string& sheetsDir) {
    return titlePreview(atlases, thumbnails, sheetsDir + "/preview_title.png") &&
           boardPreview(atlases, sheetsDir + "/preview_board.png") &&
           shopPreview(atlases, false, sheetsDir + "/preview_shop.png") &&
           shopPreview(atlases, true, sheetsDir + "/preview_shop_items.png");
}

}  // namespace contentgen
