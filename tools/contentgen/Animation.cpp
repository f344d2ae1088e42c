// ani/item.json, ani/item.atlas and ani/item.png: the item animations "brush"
// (a brush sweeps over the board and leaves a splash) and "spray" (a can
// shakes and puffs a cloud of paint), one second each. Written in the subset
// of the skeleton JSON format that the engine plays: bones, slots, region
// attachments of the default skin, rotate, translate, scale and attachment
// timelines with linear keys. Every attachment is hidden at the end.
#include "tools/contentgen/Animation.h"

#include <json/json.h>

#include <cmath>
#include <sstream>

#include "tools/contentgen/Icons.h"
#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

using namespace style;

// One packed image of the page. The same rectangle tells the painters where to draw, the atlas
// where to cut and the skin how large the attachment is, so the three outputs agree as long as
// they all read it from here.
struct Region {
    const char* name;
    int x, y, w, h;  // in item.png
};

// The rectangles must stay inside the page and must not overlap. The gaps of 6 to 10 pixels
// between neighbours keep linear filtering from pulling in a neighbour's edge. writeItemAnimation
// picks entries by index, so reordering them means changing its calls too; the skin and the atlas
// go by name.
const Region kRegions[] = {
    {"brush", 0, 0, 260, 84},     {"splash", 0, 90, 200, 200}, {"can", 270, 0, 100, 180},
    {"mist", 210, 190, 220, 170}, {"sparkle", 380, 0, 64, 64},
};
constexpr int kPageWidth = 512, kPageHeight = 512;

// Moves the origin to the region's corner, so the coordinates are local to a 260 x 84 box; the
// restore keeps that shift from reaching the next painter.
void drawBrush(cairo_t* cr, const Region& r) {
    cairo_save(cr);
    cairo_translate(cr, r.x, r.y);
    // Handle to the right, ferrule, then the tuft at the left.
    fillRounded(cr, 120, 30, 136, 24, 12, Colour::hex(0xB9825A));
    fillRounded(cr, 96, 26, 34, 32, 6, Colour::hex(0xC9CCD8));
    cairo_move_to(cr, 98, 22);
    cairo_curve_to(cr, 50, 16, 14, 30, 4, 42);
    cairo_curve_to(cr, 14, 54, 50, 68, 98, 62);
    cairo_close_path(cr);
    setColour(cr, kCoral);
    cairo_fill(cr);
    cairo_move_to(cr, 60, 30);
    cairo_curve_to(cr, 40, 32, 24, 38, 14, 42);
    setColour(cr, kCoral.lighter(0.4));
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Works in page coordinates from the region's centre, without a translate.
void drawSplash(cairo_t* cr, const Region& r) {
    const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
    const Colour paint = kCoral.withAlpha(0.9);
    circle(cr, cx, cy, 54);
    setColour(cr, paint);
    cairo_fill(cr);
    // Drops round the blob, all inside the region.
    for (int i = 0; i < 9; ++i) {
        // Distance and radius both cycle with i % 3: 64, 71, 78 and 8, 12, 16. The farthest drop
        // reaches 78 + 16 = 94 of the 100 available, and the nearest starts at 64 - 8 = 56, clear
        // of the blob's radius of 54, so the translucent paint never doubles up.
        const double a = i * 2 * M_PI / 9 + 0.3;
        const double d = 64 + 7 * ((i * 7) % 3);
        circle(cr, cx + d * std::cos(a), cy + d * std::sin(a), 8 + 4 * (i % 3));
        cairo_fill(cr);
    }
    circle(cr, cx - 20, cy - 22, 16);
    setColour(cr, Colour::hex(0xFFFFFF, 0.45));
    cairo_fill(cr);
}

void drawCan(cairo_t* cr, const Region& r) {
    cairo_save(cr);
    cairo_translate(cr, r.x, r.y);
    fillRounded(cr, 10, 40, 80, 136, 18, kSky);
    fillRounded(cr, 10, 80, 80, 40, 0, Colour::hex(0xFFFFFF, 0.85));
    circle(cr, 50, 100, 14);
    setColour(cr, kCoral);
    cairo_fill(cr);
    fillRounded(cr, 26, 18, 48, 26, 8, Colour::hex(0xC9CCD8));
    fillRounded(cr, 40, 4, 20, 18, 5, kInk);
    cairo_restore(cr);
}

// Each puff is filled on its own, so the translucent circles build up where they overlap; one fill
// of them all would give a flat tone. The puffs reach 102 of the 110 pixels to the side and 76 of
// the 85 up or down, so a larger puff needs a larger region.
void drawMist(cairo_t* cr, const Region& r) {
    const Colour cloud = kMint.withAlpha(0.55);
    const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
    const double puffs[][3] = {{-60, 10, 42}, {-10, -25, 50}, {45, 5, 44},
                               {0, 30, 46},   {70, -30, 28},  {-75, -35, 24}};
    for (const auto& p : puffs) {
        circle(cr, cx + p[0], cy + p[1], p[2]);
        setColour(cr, cloud);
        cairo_fill(cr);
    }
}

void drawSparkle(cairo_t* cr, const Region& r) {
    drawIcon(cr, Icon::Star, r.x + r.w / 2.0, r.y + r.h / 2.0, r.w, kSun);
}

// Start of every timeline key; the time is in seconds from the start of the animation.
Json::Value key(double time) {
    Json::Value k;
    k["time"] = time;
    return k;
}

Json::Value rotateKey(double time, double angle) {
    Json::Value k = key(time);
    k["angle"] = angle;
    return k;
}

// Serves translate keys, where x and y are offsets from the bone's setup position, and scale keys,
// where they are factors.
Json::Value xyKey(double time, double x, double y) {
    Json::Value k = key(time);
    k["x"] = x;
    k["y"] = y;
    return k;
}

// A null name hides the slot from that time on. It has to become an explicit JSON null, because a
// Json::Value cannot be built from a null char pointer.
Json::Value attachmentKey(double time, const char* name) {
    Json::Value k = key(time);
    k["name"] = name ? Json::Value(name) : Json::Value(Json::nullValue);
    return k;
}

// Keeps the keys in the order given and does not sort them, so callers must list them by rising
// time.
Json::Value keys(std::initializer_list<Json::Value> list) {
    Json::Value a(Json::arrayValue);
    for (const auto& v : list) a.append(v);
    return a;
}

Json::Value skeletonJson() {
    Json::Value root;
    root["skeleton"]["spine"] = "3.8";
    root["skeleton"]["width"] = 520;
    root["skeleton"]["height"] = 400;

    auto bone = [](const char* name, const char* parent, double x, double y) {
        Json::Value b;
        b["name"] = name;
        if (parent) b["parent"] = parent;
        b["x"] = x;
        b["y"] = y;
        return b;
    };
    // Parents come before their children, as the skeleton format requires.
    Json::Value& bones = root["bones"];
    bones.append(bone("root", nullptr, 0, 0));
    bones.append(bone("splash", "root", 0, 0));
    bones.append(bone("brush", "root", 0, 0));
    bones.append(bone("can", "root", 150, -40));
    bones.append(bone("mist", "root", -20, 40));
    bones.append(bone("sparkle", "root", 90, 110));

    // The order here is the drawing order, from the splash at the back to the sparkle in front.
    // The slots get no setup attachment, so a slot that an animation does not key, such as the can
    // in "brush", stays empty.
    const char* slots[][3] = {{"splash", "splash", nullptr},
                              {"mist", "mist", nullptr},
                              {"brush", "brush", nullptr},
                              {"can", "can", nullptr},
                              {"sparkle", "sparkle", nullptr}};
    for (const auto& s : slots) {
        Json::Value slot;
        slot["name"] = s[0];
        slot["bone"] = s[1];
        root["slots"].append(slot);
    }

    // The default skin: one region attachment per slot, named as its region.
    auto region = [](const char* name, double x, double y) {
        // Takes the size from the region table, so it cannot drift from the atlas. An unknown name
        // yields a null value instead of an error.
        for (const Region& r : kRegions)
            if (std::string(r.name) == name) {
                Json::Value a;
                a["x"] = x;
                a["y"] = y;
                a["width"] = r.w;
                a["height"] = r.h;
                return a;
            }
        return Json::Value();
    };
    Json::Value& skin = root["skins"]["default"];
    skin["splash"]["splash"] = region("splash", 0, 0);
    skin["mist"]["mist"] = region("mist", 0, 0);
    // The attachment is centred on its offset: 260 wide at x = 100 it spans -30 to 230, which puts
    // the bone 30 pixels in from the image's left edge, inside the tuft. The brush therefore turns
    // and scales about its tuft.
    skin["brush"]["brush"] = region("brush", 100, 0);  // the tuft on the bone
    skin["can"]["can"] = region("can", 0, 0);
    skin["sparkle"]["sparkle"] = region("sparkle", 0, 0);

    Json::Value& brush = root["animations"]["brush"];
    brush["slots"]["brush"]["attachment"] = keys({attachmentKey(0, "brush"), attachmentKey(1.0, nullptr)});
    // The null key at 0 clears the slot when the animation starts again. The splash appears at
    // 0.3, just as the brush comes down near the centre.
    brush["slots"]["splash"]["attachment"] =
        keys({attachmentKey(0, nullptr), attachmentKey(0.3, "splash"), attachmentKey(1.0, nullptr)});
    brush["slots"]["sparkle"]["attachment"] =
        keys({attachmentKey(0, nullptr), attachmentKey(0.55, "sparkle"), attachmentKey(1.0, nullptr)});
    brush["bones"]["brush"]["translate"] =
        keys({xyKey(0, -200, 160), xyKey(0.3, -10, 20), xyKey(0.5, -70, -20), xyKey(0.7, 40, -40),
              xyKey(0.9, 150, 90), xyKey(1.0, 190, 140)});
    brush["bones"]["brush"]["rotate"] = keys(
        {rotateKey(0, 25), rotateKey(0.3, -20), rotateKey(0.5, 10), rotateKey(0.7, -15), rotateKey(1.0, 30)});
    brush["bones"]["brush"]["scale"] =
        keys({xyKey(0, 0.6, 0.6), xyKey(0.15, 1, 1), xyKey(0.85, 1, 1), xyKey(1.0, 0.5, 0.5)});
    // The first key matches the moment the splash is shown, so the jump from setup scale to 0.2
    // falls while the slot is still empty. Move both times together; the sparkle and the mist are
    // paired in the same way.
    brush["bones"]["splash"]["scale"] = keys({xyKey(0.3, 0.2, 0.2), xyKey(0.5, 1.15, 1.15), xyKey(0.65, 1, 1),
                                              xyKey(0.9, 1.1, 1.1), xyKey(1.0, 1.3, 1.3)});
    brush["bones"]["sparkle"]["rotate"] = keys({rotateKey(0.55, 0), rotateKey(1.0, 180)});
    brush["bones"]["sparkle"]["scale"] =
        keys({xyKey(0.55, 0.2, 0.2), xyKey(0.75, 1.2, 1.2), xyKey(1.0, 0.3, 0.3)});

    Json::Value& spray = root["animations"]["spray"];
    spray["slots"]["can"]["attachment"] = keys({attachmentKey(0, "can"), attachmentKey(1.0, nullptr)});
    spray["slots"]["mist"]["attachment"] =
        keys({attachmentKey(0, nullptr), attachmentKey(0.25, "mist"), attachmentKey(1.0, nullptr)});
    spray["slots"]["sparkle"]["attachment"] =
        keys({attachmentKey(0, nullptr), attachmentKey(0.6, "sparkle"), attachmentKey(1.0, nullptr)});
    // Offsets add to the can's bone at (150, -40), so it enters from (210, -120). From 0.25 to
    // 0.55 it swings between (8, 6) and (-6, -4) every tenth of a second, which is the shake.
    spray["bones"]["can"]["translate"] =
        keys({xyKey(0, 60, -80), xyKey(0.15, 0, 0), xyKey(0.25, 8, 6), xyKey(0.35, -6, -4), xyKey(0.45, 8, 6),
              xyKey(0.55, -6, -4), xyKey(0.65, 0, 0), xyKey(1.0, 40, -60)});
    spray["bones"]["can"]["rotate"] = keys({rotateKey(0, -30), rotateKey(0.15, 15), rotateKey(0.3, 25),
                                            rotateKey(0.45, 10), rotateKey(0.6, 25), rotateKey(1.0, 0)});
    spray["bones"]["can"]["scale"] =
        keys({xyKey(0, 0.5, 0.5), xyKey(0.15, 1, 1), xyKey(0.9, 1, 1), xyKey(1.0, 0.6, 0.6)});
    // With the bone at (-20, 40) the cloud starts at (80, 30), on the can's side, and drifts to
    // (-80, 100) while it grows to 1.8 times its size.
    spray["bones"]["mist"]["translate"] = keys({xyKey(0.25, 100, -10), xyKey(1.0, -60, 60)});
    spray["bones"]["mist"]["scale"] =
        keys({xyKey(0.25, 0.3, 0.3), xyKey(0.6, 1.3, 1.3), xyKey(1.0, 1.8, 1.8)});
    spray["bones"]["sparkle"]["rotate"] = keys({rotateKey(0.6, 0), rotateKey(1.0, -160)});
    spray["bones"]["sparkle"]["scale"] =
        keys({xyKey(0.6, 0.3, 0.3), xyKey(0.8, 1.2, 1.2), xyKey(1.0, 0.2, 0.2)});
    return root;
}

// The leading blank line opens a page entry. Regions are stored unrotated and untrimmed, hence
// orig equal to size and a zero offset; names must match the skin's attachments.
std::string atlasText() {
    std::ostringstream s;
    s << "\nitem.png\nsize: " << kPageWidth << "," << kPageHeight
      << "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (const Region& r : kRegions) {
        s << r.name << "\n  rotate: false\n  xy: " << r.x << ", " << r.y << "\n  size: " << r.w << ", " << r.h
          << "\n  orig: " << r.w << ", " << r.h << "\n  offset: 0, 0\n  index: -1\n";
    }
    return s.str();
}

}  // namespace

bool writeItemAnimation(const std::string& outDir) {
    Canvas page(kPageWidth, kPageHeight);
    drawBrush(page.cr(), kRegions[0]);
    drawSplash(page.cr(), kRegions[1]);
    drawCan(page.cr(), kRegions[2]);
    drawMist(page.cr(), kRegions[3]);
    drawSparkle(page.cr(), kRegions[4]);

    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    // Six significant digits write 0.3 as 0.3; the default of 17 would spell out its binary
    // rounding error.
    builder["precision"] = 6;
    const std::string json = Json::writeString(builder, skeletonJson()) + "\n";
    // Stops at the first write that fails and returns false; files written before it stay in
    // place.
    return writePng(outDir + "/ani/item.png", page.pixels()) &&
           writeText(outDir + "/ani/item.atlas", atlasText()) && writeText(outDir + "/ani/item.json", json);
}

}  // namespace contentgen
