// Grids of frames or thumbnails with captions.
#include "tools/contentgen/ContactSheets.h"

#include <algorithm>
#include <cstdio>

#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

// Lays out images in fixed-column grids with a title band on top and captions below, and saves
// each grid as a PNG. The three writers follow one path: choose the items, round the row count up,
// size a Canvas to match, place each item by its index, then encode the canvas. drawPixels()
// brings stored RGBA back into cairo and fits it to a cell, and checkerboard() goes beneath it
// where transparency should show. An empty selection still gives a sheet with just the title band.
constexpr int kCell = 240, kCaption = 44, kGap = 12;

void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // Trims tiles that overrun the box: a width of 250 starts a 21st tile, of which only 10 pixels
    // show.
    cairo_clip(cr);
    for (int j = 0; j * 12 < h; ++j)
        for (int i = 0; i * 12 < w; ++i) {
            cairo_rectangle(cr, x + i * 12, y + j * 12, 12, 12);
            const double v = (i + j) % 2 ? 0.82 : 0.94;
            cairo_set_source_rgb(cr, v, v, v);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

// Draws RGBA pixels fitted (never enlarged beyond maxScale) into a box.
void drawPixels(cairo_t* cr, const Pixels& p, double x, double y, double boxW, double boxH,
                double maxScale = 2.0) {
    // A temporary surface to hold the pixels in cairo's own format, the reverse of
    // Canvas::pixels().
    Canvas tmp(p.width, p.height);
    uint8_t* data = cairo_image_surface_get_data(tmp.surface());
    const int stride = cairo_image_surface_get_stride(tmp.surface());
    for (int yy = 0; yy < p.height; ++yy)
        for (int xx = 0; xx < p.width; ++xx) {
            const uint8_t* s = &p.rgba[(size_t(yy) * p.width + xx) * 4];
            const uint32_t a = s[3];
            // ARGB32 needs colour premultiplied by alpha: red 200 at alpha 128 is stored as 100.
            // Rounding down keeps each channel at or below alpha.
            reinterpret_cast<uint32_t*>(data + size_t(yy) * stride)[xx] =
                (a << 24) | ((s[0] * a / 255) << 16) | ((s[1] * a / 255) << 8) | (s[2] * a / 255);
        }
    // Tells cairo that the bytes were changed without its drawing calls.
    cairo_surface_mark_dirty(tmp.surface());
    // The smallest ratio wins, keeping the proportions: 100 x 50 in a 240 box has ratios 2.4 and
    // 4.8, so the cap of 2 applies.
    const double scale = std::min({boxW / p.width, boxH / p.height, maxScale});
    cairo_save(cr);
    // Splits the leftover space evenly: 200 x 100 in a 240 box is moved by 20 and 70.
    cairo_translate(cr, x + (boxW - p.width * scale) / 2, y + (boxH - p.height * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, tmp.surface(), 0, 0);
    // The filter belongs to the source pattern, so it has to follow the call that sets the source.
    // Nearest keeps pixel edges hard when enlarging; shrinking needs smoothing.
    cairo_pattern_set_filter(cairo_get_source(cr), scale >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

bool writeAtlasSheet(const Atlas& atlas, const std::string& path) {
    std::vector<const Frame*> frames;
    for (const Frame& f : atlas.frames()) frames.push_back(&f);
    // Sorting pointers leaves the atlas's own frame order alone and copies no pixels.
    std::sort(frames.begin(), frames.end(), [](const Frame* a, const Frame* b) { return a->name < b->name; });
    const int columns = 8;
    // Rounds up: 17 frames take 3 rows, and none take 0.
    const int rows = int((frames.size() + columns - 1) / columns);
    Canvas c(columns * (kCell + kGap) + kGap, rows * (kCell + kCaption + kGap) + kGap + 60);
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawText(cr, atlas.name(), c.width() / 2.0, 30, {30, true, Script::Latin, style::kInk});
    for (size_t i = 0; i < frames.size(); ++i) {
        const double x = kGap + double(i % columns) * (kCell + kGap);
        // Frame 9 falls in column 1, row 1, so x = 12 + 252 = 264 and y = 72 + 296 = 368.
        const double y = 60 + kGap + double(i / columns) * (kCell + kCaption + kGap);
        checkerboard(cr, x, y, kCell, kCell);
        drawPixels(cr, frames[i]->pixels, x, y, kCell, kCell);
        char size[32];
        std::snprintf(size, sizeof size, "%d x %d", frames[i]->pixels.width, frames[i]->pixels.height);
        drawText(cr, frames[i]->name, x + kCell / 2.0, y + kCell + 12,
                 {15, false, Script::Latin, style::kInk}, kCell);
        drawText(cr, size, x + kCell / 2.0, y + kCell + 32, {14, false, Script::Latin, style::kSoftInk});
    }
    makeDirectories(path);
    return writePng(path, c.pixels());
}

bool writePictureSheet(int category, const std::vector<PictureResult>& pictures, const std::string& path) {
    std::vector<const PictureResult*> mine;
    // Pictures that failed are left out, so the grid closes up over them.
    for (const auto& p : pictures)
        if (p.spec.category == category && p.error.empty()) mine.push_back(&p);
    const int columns = 10, cell = 200;
    const int rows = int((mine.size() + columns - 1) / columns);
    Canvas c(columns * (cell + kGap) + kGap, rows * (cell + kCaption + kGap) + kGap + 60);
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_paint(cr);
    // Categories count from 0 in the code and from 1 in the title.
    drawText(cr, "Category " + std::to_string(category + 1), c.width() / 2.0, 30,
             {30, true, Script::Latin, style::kInk});
    for (size_t i = 0; i < mine.size(); ++i) {
        const double x = kGap + double(i % columns) * (cell + kGap);
        const double y = 60 + kGap + double(i / columns) * (cell + kCaption + kGap);
        drawPixels(cr, mine[i]->thumbnail, x, y, cell, cell);
        char caption[96];
        // Shows up to seven characters of the thumbnail name from position 7. The name needs at
        // least 7 characters, since substr throws beyond the end; snprintf cuts a long caption to
        // fit.
        std::snprintf(caption, sizeof caption, "%d: %s  N%d K%d%s", mine[i]->spec.index,
                      mine[i]->spec.thumb.substr(7, 7).c_str(), mine[i]->cells, mine[i]->colours,
                      mine[i]->studio ? "  studio" : "");
        drawText(cr, caption, x + cell / 2.0, y + cell + 16, {15, false, Script::Latin, style::kInk}, cell);
    }
    makeDirectories(path);
    return writePng(path, c.pixels());
}

bool writeStudioSheet(const StudioFolder& folder, const std::string& path) {
    constexpr int kBox = 300, kPairs = 3;
    // A pair is two 300 boxes and three gaps, 636 wide; a row has room for two caption lines, 400
    // high.
    constexpr int kPairWidth = 2 * kBox + 3 * kGap, kRowHeight = kBox + 2 * kCaption + kGap;
    const auto& pictures = folder.pictures;
    const int rows = int((pictures.size() + kPairs - 1) / kPairs);
    Canvas c(kPairs * kPairWidth + kGap, rows * kRowHeight + kGap + 60);
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawText(cr, "Studio pictures: source | in the pack", c.width() / 2.0, 30,
             {30, true, Script::Latin, style::kInk});
    for (size_t i = 0; i < pictures.size(); ++i) {
        const StudioPicture& p = pictures[i];
        const double x = kGap + double(i % kPairs) * kPairWidth;
        const double y = 60 + kGap + double(i / kPairs) * kRowHeight;
        // Both at whole-pixel scales where they fit, so pixel art stays sharp.
        checkerboard(cr, x, y, kBox, kBox);
        // Integer division gives the whole scale: a source 64 wide gets 4, and one 400 wide gets
        // 0, raised to 1, which drawPixels() then lowers to 0.75 to fit. The source width must not
        // be 0.
        drawPixels(cr, p.source, x, y, kBox, kBox, std::max(1, kBox / p.source.width));
        checkerboard(cr, x + kBox + kGap, y, kBox, kBox);
        drawPixels(cr, pictureImage(p.grid), x + kBox + kGap, y, kBox, kBox, 1.0);
        const std::string how =
            p.reduced ? "reduced from " + std::to_string(p.source.width) + " px" : "pixel art";
        // A palette smaller than the merged count means colours were reduced, so both numbers are
        // shown.
        const std::string palette = int(p.grid.palette.size()) < p.mergedColours
                                        ? std::to_string(p.mergedColours) + " colours quantized to " +
                                              std::to_string(p.grid.palette.size())
                                        : std::to_string(p.grid.palette.size()) + " colours";
        // The middle of the gap between the two boxes, so captions centre on the pair.
        const double mid = x + kBox + kGap / 2.0;
        drawText(cr, p.spec.name() + "  N" + std::to_string(p.grid.n) + "  " + how, mid, y + kBox + 16,
                 {16, true, Script::Latin, style::kInk}, kPairWidth - kGap);
        drawText(cr, palette, mid, y + kBox + 38, {15, false, Script::Latin, style::kSoftInk},
                 kPairWidth - kGap);
    }
    makeDirectories(path);
    return writePng(path, c.pixels());
}

}  // namespace contentgen
