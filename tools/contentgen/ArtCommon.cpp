// gfx/common.plist: the frames that several screens and every popup use
// (dialog panel and buttons, shop, import, result, tutorial, colour change,
// item popups, loading and dimming). Nothing here carries words of one
// language: these frames serve every language.
#include <cmath>
#include <string>

#include "tools/contentgen/Art.h"
#include "tools/contentgen/Icons.h"
#include "tools/contentgen/Shapes.h"
#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

using namespace style;

std::string twoDigits(const char* format, int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, i);
    return buf;
}

void iconButton(Atlas& atlas, const std::string& name, int w, int h, const Colour& face, Icon icon) {
    Canvas c(w, h);
    softButton(c.cr(), 2, 2, w - 4, h - 4, (h - 4) / 2.0, face);
    drawIcon(c.cr(), icon, w / 2.0, h / 2.0 - 3, h * 0.62, kWhite);
    atlas.add(name, c);
}

void roundCloseButton(Atlas& atlas) {
    roundIconButton(atlas, "btn_close.webp", 72, 30, kCoral, Icon::Cross, 38);
}

void popupPanel(Atlas& atlas) {
    // Nine-slice source: corners of 28 fit in the 32-pixel thirds.
    Canvas c(96, 96);
    fillRounded(c.cr(), 0, 0, 96, 96, 28, kLine);
    fillRounded(c.cr(), 3, 3, 90, 90, 25, kPaper);
    atlas.add("popup.webp", c);
}

void dimAndLoading(Atlas& atlas) {
    Canvas dim(32, 32);
    setColour(dim.cr(), Colour::hex(0x000000));
    cairo_paint(dim.cr());
    atlas.add("pop_back.webp", dim);

    // Twelve dots of growing size and strength round a ring.
    Canvas c(110, 110);
    for (int i = 0; i < 12; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / 12;
        const double t = (i + 1) / 12.0;
        circle(c.cr(), 55 + 40 * std::cos(a), 55 + 40 * std::sin(a), 4 + 5 * t);
        setColour(c.cr(), kLavender.withAlpha(0.25 + 0.75 * t));
        cairo_fill(c.cr());
    }
    atlas.add("img_loading.webp", c);
}

void dialogButtons(Atlas& atlas) {
    iconButton(atlas, "btn_yes.webp", 170, 84, kMint, Icon::Check);
    iconButton(atlas, "btn_no.webp", 170, 84, kCoral, Icon::Cross);
    iconButton(atlas, "btn_moregame.webp", 170, 84, kLavender, Icon::Grid);
    iconButton(atlas, "btn_info.webp", 170, 84, kSky, Icon::Question);
    {
        Canvas c(210, 84);
        softButton(c.cr(), 2, 2, 206, 80, 40, kMint);
        drawText(c.cr(), "OK", 105, 39, {40, true, Script::Latin, kWhite});
        atlas.add("btn_ok.webp", c);
    }
    roundCloseButton(atlas);
    Canvas coin(100, 100);
    drawCoin(coin.cr(), 50, 48, 44);
    atlas.add("img_coin.webp", coin);
}

// ---- shop

// A pile of coins centred on x: stacks of up to three, side by side.
void coinPile(cairo_t* cr, double x, double baseY, int coins) {
    const int stacks = (coins + 2) / 3;
    const double pitch = 30, radius = 24;
    const double left = x - (stacks - 1) * pitch / 2;
    int left_ = coins;
    for (int s = 0; s < stacks; ++s) {
        const int inStack = std::min(3, left_ - (stacks - s - 1));
        for (int k = 0; k < inStack; ++k) drawCoin(cr, left + s * pitch, baseY - radius - k * 14, radius);
        left_ -= inStack;
    }
}

void shopCard(cairo_t* cr, int w, int h, const Colour& face = kPaper) {
    fillRounded(cr, 2, 6, w - 4, h - 8, 26, kLine);
    fillRounded(cr, 2, 2, w - 4, h - 8, 26, face);
}

void pricePill(cairo_t* cr, double cx, double cyTop, double w, double h) {
    softButton(cr, cx - w / 2, cyTop - h / 2, w, h, h / 2, kMint);
}

void shopFrames(Atlas& atlas) {
    {
        // The board: a header with the gold field, room for two tabs and six cards.
        const int w = 680, h = 1200;
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        fillRounded(cr, 0, 0, w, h, 36, kLine);
        fillRounded(cr, 4, 4, w - 8, h - 8, 33, kCream);
        fillRounded(cr, 4, 4, w - 8, 118, 33, kLavender);
        cairo_rectangle(cr, 4, 80, w - 8, 42);
        setColour(cr, kLavender);
        cairo_fill(cr);
        // Gold field; the label sits at (W/2 + 20, H - 69) in points, y up.
        fillRounded(cr, w / 2.0 - 150, 69 - 26, 320, 52, 26, kLavender.darker(0.75));
        drawCoin(cr, w / 2.0 - 120, 69, 22);
        atlas.add("shop_board.webp", c);
    }
    {
        // The tabs sit at W/2 -+ 190 on the 680 board: 290 wide leaves a margin.
        Canvas c(290, 84);
        fillRounded(c.cr(), 2, 2, 286, 80, 40, kWhite);
        drawCoin(c.cr(), 145, 42, 26);
        atlas.add("shop_tap_gold.webp", c);
        Canvas m(290, 84);
        fillRounded(m.cr(), 2, 2, 286, 80, 40, kWhite);
        drawIcon(m.cr(), Icon::Wand, 145, 42, 60, Colour::hex(0x7C7A90));
        atlas.add("shop_tap_magicitem.webp", m);
    }
    // Gold packages: the amount each grants, the price label at (536, 72).
    const char* gold[6] = {"1,000", "5,500", "12,000", "25,000", "65,000", "140,000"};
    for (int i = 0; i < 6; ++i) {
        const int w = 640, h = 150;
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        shopCard(cr, w, h);
        const int pile[6] = {1, 2, 3, 5, 7, 9};
        coinPile(cr, 88, 112, pile[i]);
        drawText(cr, gold[i], 300, 70, {46, true, Script::Latin, kInk}, 250);
        pricePill(cr, 536, h - 72 - 2, 176, 64);
        atlas.add(twoDigits("shop_cash%d.webp", i), c);
    }
    // Magic-item packages: the count granted; the price in gold at (564, 72).
    // The largest package's price sits at (340, 66) under its count, so its
    // card is the featured one: tinted, with a star, the count above the pill
    // with room between them. Pills are wide enough for the longest price.
    const char* count[4] = {"x 100", "x 1,000", "x 10,000", "x 100,000"};
    for (int i = 0; i < 4; ++i) {
        const int w = 640, h = 150;
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        shopCard(cr, w, h, i < 3 ? kPaper : kSun.lighter(0.82));
        for (int k = 0; k <= std::min(i, 2); ++k)
            drawIcon(cr, Icon::Wand, 70 + 22 * k, 72 - 8 * k, 80, kLavender.darker(1.0 - 0.12 * k));
        if (i < 3) {
            drawText(cr, count[i], 310, 70, {44, true, Script::Latin, kInk}, 220);
            pricePill(cr, 564, h - 72 - 2, 140, 64);
            drawCoin(cr, 470, h - 72 - 2, 20);
        } else {
            drawText(cr, count[i], 340, 30, {34, true, Script::Latin, kInk}, 300);
            pricePill(cr, 340, h - 66 - 2, 220, 48);
            drawCoin(cr, 206, h - 66 - 2, 20);
            drawIcon(cr, Icon::Star, 586, 44, 56, kSun);
        }
        atlas.add(twoDigits("shop_item%d.webp", i), c);
    }
}

// ---- title cards, import, result

void cardFrames(Atlas& atlas) {
    {
        Canvas c(350, 350);
        fillRounded(c.cr(), 0, 0, 350, 350, 22, kLine);
        fillRounded(c.cr(), 3, 3, 344, 344, 20, kPaper);
        atlas.add("paper.webp", c);
    }
    {
        Canvas c(350, 350);
        cairo_t* cr = c.cr();
        fillRounded(cr, 0, 0, 350, 350, 22, kLine);
        fillRounded(cr, 3, 3, 344, 344, 20, kCream);
        roundedRect(cr, 30, 30, 290, 290, 24);
        const double dash[] = {18, 12};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 6);
        setColour(cr, kLavender.lighter(0.35));
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        drawIcon(cr, Icon::Photo, 175, 150, 120, kLavender.lighter(0.2));
        circle(cr, 175, 250, 34);
        setColour(cr, kLavender);
        cairo_fill(cr);
        drawIcon(cr, Icon::Plus, 175, 250, 46, kWhite);
        atlas.add("import_add_stage.webp", c);
    }
    {
        Canvas c(720, 83);
        cairo_t* cr = c.cr();
        fillRounded(cr, 0, 0, 720, 83, 28, kLavender);
        cairo_rectangle(cr, 0, 40, 720, 43);
        setColour(cr, kLavender);
        cairo_fill(cr);
        atlas.add("import_bar.webp", c);
    }
    {
        // The clear mark: a gold rosette with a check.
        Canvas c(86, 86);
        cairo_t* cr = c.cr();
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            circle(cr, 43 + 30 * std::cos(a), 43 + 30 * std::sin(a), 10);
        }
        setColour(cr, kSun.darker(0.9));
        cairo_fill(cr);
        circle(cr, 43, 43, 31);
        setColour(cr, kSun);
        cairo_fill(cr);
        drawIcon(cr, Icon::Check, 43, 44, 46, kWhite);
        atlas.add("stage_img_clear.webp", c);
    }
}

void resultFrames(Atlas& atlas) {
    iconButton(atlas, "result_btn_share.webp", 180, 84, kSky, Icon::Share);
    iconButton(atlas, "result_btn_remove.webp", 180, 84, kCoral, Icon::Reset);
    // The replay of the picture painting itself, and its export as an animation.
    iconButton(atlas, "result_btn_play.webp", 100, 84, kMint, Icon::Play);
    iconButton(atlas, "result_btn_export.webp", 100, 84, kLavender, Icon::Photo);
    for (int i = 0; i < kShapeCount; ++i) {
        Canvas icon(60, 60);
        fillRounded(icon.cr(), 0, 0, 60, 60, 14, kCream);
        shapePath(icon.cr(), i, 12, 12, 36);
        setColour(icon.cr(), kLavender);
        cairo_fill(icon.cr());
        atlas.add(twoDigits("result_shape_%.2d.webp", i), icon);

        // The stamp: white, the shape in alpha, so a tint gives it its colour.
        Canvas stamp(8, 8);
        cairo_set_antialias(stamp.cr(), CAIRO_ANTIALIAS_GRAY);
        shapePath(stamp.cr(), i, 0, 0, 8);
        setColour(stamp.cr(), kWhite);
        cairo_fill(stamp.cr());
        atlas.add(twoDigits("result_shape_small_%.2d.webp", i), stamp);
    }
    {
        // The frame round the chosen icon, centred where the strip's chosen icon lies.
        Canvas c(84, 84);
        roundedRect(c.cr(), 4, 4, 76, 76, 18);
        cairo_set_line_width(c.cr(), 6);
        setColour(c.cr(), kSun);
        cairo_stroke(c.cr());
        atlas.add("result_img_shapecover.webp", c);
    }
    {
        Canvas c(44, 30);
        cairo_t* cr = c.cr();
        cairo_move_to(cr, 22, 4);
        cairo_line_to(cr, 40, 26);
        cairo_line_to(cr, 4, 26);
        cairo_close_path(cr);
        setColour(cr, kSun);
        cairo_fill(cr);
        atlas.add("result_img_shapecursor.webp", c);
    }
}

// ---- tutorial

// A small board of numbered cells, some already coloured.
void miniBoard(cairo_t* cr, double x, double y, double cell, int cols, int rows, double zoom = 1.0) {
    const Colour colours[4] = {kCoral, kMint, kSky, kSun};
    const int numbers[6][7] = {{1, 1, 2, 2, 3, 3, 4}, {1, 2, 2, 3, 3, 4, 4}, {2, 2, 3, 3, 4, 4, 1},
                               {2, 3, 3, 4, 4, 1, 1}, {3, 3, 4, 4, 1, 1, 2}, {3, 4, 4, 1, 1, 2, 2}};
    const double c = cell * zoom;
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < cols; ++q) {
            const int n = numbers[r % 6][q % 7];
            const bool painted = (r + q) % 3 == 0 && r < 3;
            cairo_rectangle(cr, x + q * c, y + r * c, c, c);
            setColour(cr, painted ? colours[n - 1] : kPaper);
            cairo_fill_preserve(cr);
            setColour(cr, kLine);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            if (!painted)
                drawText(cr, std::to_string(n), x + q * c + c / 2, y + r * c + c / 2,
                         {c * 0.45, true, Script::Latin, kSoftInk});
        }
}

void arrow(cairo_t* cr, double x0, double y0, double x1, double y1, const Colour& colour) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColour(cr, colour);
    cairo_set_line_width(cr, 8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    const double a = std::atan2(y1 - y0, x1 - x0);
    cairo_move_to(cr, x1 + 16 * std::cos(a), y1 + 16 * std::sin(a));
    cairo_line_to(cr, x1 + 18 * std::cos(a + 2.4), y1 + 18 * std::sin(a + 2.4));
    cairo_line_to(cr, x1 + 18 * std::cos(a - 2.4), y1 + 18 * std::sin(a - 2.4));
    cairo_close_path(cr);
    cairo_fill(cr);
}

void tutorialFrames(Atlas& atlas) {
    const int w = 520, h = 420;
    auto background = [&](Canvas& c) {
        fillRounded(c.cr(), 0, 0, w, h, 30, kCream);
        cairo_save(c.cr());
        roundedRect(c.cr(), 0, 0, w, h, 30);
        cairo_clip(c.cr());
    };
    const Colour hand = Colour::hex(0xF2B28C);
    {
        Canvas c(w, h);
        background(c);
        miniBoard(c.cr(), 60, 40, 50, 6, 5, 1.35);
        cairo_restore(c.cr());
        drawIcon(c.cr(), Icon::TwoFingers, 300, 250, 170, hand);
        arrow(c.cr(), 250, 190, 190, 120, kLavender);
        arrow(c.cr(), 360, 190, 430, 120, kLavender);
        atlas.add("tutorial_zoom.webp", c);
    }
    {
        Canvas c(w, h);
        background(c);
        miniBoard(c.cr(), 20, 30, 64, 7, 6);
        cairo_restore(c.cr());
        drawIcon(c.cr(), Icon::Hand, 260, 250, 160, hand);
        arrow(c.cr(), 200, 180, 110, 180, kLavender);
        arrow(c.cr(), 320, 180, 410, 180, kLavender);
        arrow(c.cr(), 260, 130, 260, 60, kLavender);
        atlas.add("tutorial_move.webp", c);
    }
    {
        Canvas c(w, h);
        background(c);
        miniBoard(c.cr(), 20, 30, 64, 7, 6);
        cairo_restore(c.cr());
        // A palette chip of colour 2 and a finger on a cell numbered 2.
        fillRounded(c.cr(), 30, 300, 110, 80, 16, kMint);
        drawText(c.cr(), "2", 85, 338, {44, true, Script::Latin, kWhite});
        drawIcon(c.cr(), Icon::Hand, 280, 270, 150, hand);
        circle(c.cr(), 280, 200, 26);
        setColour(c.cr(), kMint.withAlpha(0.6));
        cairo_fill(c.cr());
        atlas.add("tutorial_fill.webp", c);
    }
    {
        Canvas c(w, h);
        background(c);
        miniBoard(c.cr(), 20, 30, 64, 7, 6);
        cairo_restore(c.cr());
        cairo_move_to(c.cr(), 120, 190);
        cairo_curve_to(c.cr(), 200, 150, 300, 240, 400, 190);
        setColour(c.cr(), kMint.withAlpha(0.75));
        cairo_set_line_width(c.cr(), 40);
        cairo_set_line_cap(c.cr(), CAIRO_LINE_CAP_ROUND);
        cairo_stroke(c.cr());
        drawIcon(c.cr(), Icon::Hand, 400, 260, 150, hand);
        atlas.add("tutorial_multi_fill.webp", c);
    }
    iconButton(atlas, "tutorial_btn_next.webp", 240, 84, kLavender, Icon::ArrowRight);
    iconButton(atlas, "tutorial_btn_close.webp", 240, 84, kMint, Icon::Check);
    Canvas dot0(22, 22), dot1(22, 22);
    circle(dot0.cr(), 11, 11, 8);
    setColour(dot0.cr(), Colour::hex(0xC9C5D9));
    cairo_fill(dot0.cr());
    circle(dot1.cr(), 11, 11, 10);
    setColour(dot1.cr(), kLavender);
    cairo_fill(dot1.cr());
    atlas.add("ingame_page_dot0.webp", dot0);
    atlas.add("ingame_page_dot1.webp", dot1);
}

// ---- colour change popup

void hslToRgb(double h, double s, double l, double out[3]) {
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double hp = h / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const double m = l - c / 2;
    out[0] = r + m;
    out[1] = g + m;
    out[2] = b + m;
}

void colourFrames(Atlas& atlas) {
    // The picker: every pixel opaque, so every touch picks a colour. Hue
    // across, light to dark downwards, and a gray ramp along the bottom.
    const int w = 622, h = 627, grayRows = 87;
    Canvas c(w, h);
    uint8_t* data = cairo_image_surface_get_data(c.surface());
    const int stride = cairo_image_surface_get_stride(c.surface());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double rgb[3];
            if (y < h - grayRows) {
                const double l = 0.94 - 0.84 * y / double(h - grayRows - 1);
                hslToRgb(360.0 * x / w, 0.85, l, rgb);
            } else {
                rgb[0] = rgb[1] = rgb[2] = 1.0 - double(x) / (w - 1);
            }
            uint32_t* px = reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x;
            *px = 0xFF000000u | (uint32_t(std::lround(rgb[0] * 255)) << 16) |
                  (uint32_t(std::lround(rgb[1] * 255)) << 8) | uint32_t(std::lround(rgb[2] * 255));
        }
    cairo_surface_mark_dirty(c.surface());
    atlas.add("ingame_color.webp", c);

    Canvas cursor(44, 44);
    circle(cursor.cr(), 22, 22, 16);
    cairo_set_line_width(cursor.cr(), 7);
    setColour(cursor.cr(), kInk);
    cairo_stroke_preserve(cursor.cr());
    cairo_set_line_width(cursor.cr(), 3);
    setColour(cursor.cr(), kWhite);
    cairo_stroke(cursor.cr());
    atlas.add("ingame_color_cursor.webp", cursor);

    // The two swatches meet in the middle: each is a half pill, the new one
    // mirrored. The frames are 110 high and centred where the popup puts them,
    // but the pill fills only their lower 80 points: the caption above each
    // swatch (centred 49 points above the frame's centre) then sits clear of it.
    auto halfPill = [](cairo_t* cr) {
        const double w = 251, top = 30, h = 80, r = 40;
        cairo_new_sub_path(cr);
        cairo_arc(cr, r, top + r, r, M_PI / 2, 3 * M_PI / 2);
        cairo_line_to(cr, w, top);
        cairo_line_to(cr, w, top + h);
        cairo_close_path(cr);
    };
    Canvas view(251, 110);
    halfPill(view.cr());
    setColour(view.cr(), kWhite);
    cairo_fill(view.cr());
    atlas.add("ingame_color_view.webp", view);
    Canvas line(251, 110);
    cairo_save(line.cr());
    // The outline runs just inside the pill: 3 points in at the round end, top and bottom.
    cairo_translate(line.cr(), 3, 30 + 3);
    cairo_scale(line.cr(), 245.0 / 251, 74.0 / 80);
    cairo_translate(line.cr(), 0, -30);
    halfPill(line.cr());
    cairo_restore(line.cr());
    cairo_set_line_width(line.cr(), 5);
    setColour(line.cr(), kLine.darker(0.85));
    cairo_stroke(line.cr());
    atlas.add("ingame_color_line.webp", line);

    Canvas refresh(90, 90);
    circle(refresh.cr(), 45, 47, 40);
    setColour(refresh.cr(), kSky.darker(0.8));
    cairo_fill(refresh.cr());
    circle(refresh.cr(), 45, 44, 40);
    setColour(refresh.cr(), kSky);
    cairo_fill(refresh.cr());
    drawIcon(refresh.cr(), Icon::Reset, 45, 44, 54, kWhite);
    atlas.add("ingame_color_refresh.webp", refresh);
}

// ---- item popups and the palette chip they show

void itemFrames(Atlas& atlas) {
    {
        // Free use: a gift.
        Canvas c(300, 85);
        softButton(c.cr(), 2, 2, 296, 81, 40, kMint);
        drawIcon(c.cr(), Icon::Gift, 150, 40, 58, kWhite);
        atlas.add("item_use_btn_0.webp", c);
    }
    {
        // Paid use: the price label lies at x 150 to 160; the coin stays left of it.
        Canvas c(300, 85);
        softButton(c.cr(), 2, 2, 296, 81, 40, kSun);
        drawCoin(c.cr(), 52, 40, 24);
        atlas.add("item_use_btn_1.webp", c);
    }
    {
        // The colour chip: white so that a tint gives it the colour; its rim
        // and lip become a shade of that colour, so white chips still show.
        Canvas c(144, 103);
        fillRounded(c.cr(), 6, 6, 132, 91, 20, Colour::hex(0xC8C8C8));
        fillRounded(c.cr(), 8, 8, 128, 83, 18, kWhite);
        atlas.add("pallet_color.webp", c);
    }
    for (int d = 0; d <= 9; ++d) {
        Canvas c(34, 52);
        drawText(c.cr(), std::to_string(d), 17, 26,
                 {46, true, Script::Latin, kWhite, Colour::hex(0x3A3850, 0.85), 3});
        atlas.add(twoDigits("pallet_num_%.2d.webp", d), c);
    }
}

}  // namespace

void roundIconButton(Atlas& atlas, const std::string& name, int size, double radius, const Colour& face,
                     Icon icon, double iconSize) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    const double middle = size / 2.0;
    circle(cr, middle, middle + 2, radius);
    setColour(cr, face.darker(0.8));
    cairo_fill(cr);
    circle(cr, middle, middle - 1, radius);
    setColour(cr, face);
    cairo_fill(cr);
    drawIcon(cr, icon, middle, middle - 1, iconSize, style::kWhite);
    atlas.add(name, c);
}

void buildCommonAtlas(Atlas& atlas) {
    dimAndLoading(atlas);
    popupPanel(atlas);
    dialogButtons(atlas);
    shopFrames(atlas);
    cardFrames(atlas);
    resultFrames(atlas);
    tutorialFrames(atlas);
    colourFrames(atlas);
    itemFrames(atlas);
}

}  // namespace contentgen
