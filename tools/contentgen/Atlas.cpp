// Shelf packing (tallest first) and the plist writer.
#include "tools/contentgen/Atlas.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace contentgen {

namespace {

// Pixels between frames. The frame's edge pixels are repeated one pixel outwards
// (extruded), so that a frame drawn scaled up samples its own edge colour there
// instead of fading into the transparent gap; the second pixel keeps neighbours apart.
constexpr int kPadding = 2;
// The widest sheet tried by choice, not a hard limit: a frame 2100 wide makes the sheet 2104 wide,
// and the height has no limit at all.
constexpr int kMaxSheetWidth = 2048;

// Four ints of at most 11 characters and 9 of punctuation always fit the buffer.
std::string rectText(int x, int y, int w, int h) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "{{%d,%d},{%d,%d}}", x, y, w, h);
    return buf;
}

std::string sizeText(int w, int h) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "{%d,%d}", w, h);
    return buf;
}

}  // namespace

// Stores a copy of the pixels as they are now, so drawing must be finished before the call. Names
// must be unique because they become the keys of the plist.
void Atlas::add(const std::string& name, const Canvas& canvas) {
    for (const Frame& f : m_frames)
        if (f.name == name) throw std::runtime_error("frame added twice: " + name);
    m_frames.push_back({name, canvas.pixels(), 0, 0});
}

// Sorts indices rather than frames, so m_frames keeps the order of adding. The stable sort keeps
// equal heights in that order too, which makes the layout repeatable.
void Atlas::pack() {
    int widest = 0;
    // Counts the padding on both sides, so that the widest frame fits on an empty shelf and one
    // wrap is always enough.
    for (const Frame& f : m_frames) widest = std::max(widest, f.pixels.width + 2 * kPadding);
    std::vector<size_t> order(m_frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return m_frames[a].pixels.height > m_frames[b].pixels.height;
    });
    // The narrowest of 1024 and 2048 that keeps the sheet at most as tall as wide.
    for (int sheetWidth : {1024, kMaxSheetWidth}) {
        sheetWidth = std::max(sheetWidth, widest);
        int x = kPadding, y = kPadding, shelf = 0;
        for (size_t i : order) {
            Frame& f = m_frames[i];
            // At width 1024, a frame 510 wide at x 514 would need 514 + 510 + 2 = 1026, so it
            // opens a new shelf.
            if (x + f.pixels.width + kPadding > sheetWidth) {
                x = kPadding;
                y += shelf + kPadding;
                shelf = 0;
            }
            f.x = x;
            f.y = y;
            x += f.pixels.width + kPadding;
            shelf = std::max(shelf, f.pixels.height);
        }
        m_sheetWidth = sheetWidth;
        m_sheetHeight = y + shelf + kPadding;
        // A 1280 tall frame makes the sheet at least 1284 high, so width 1024 fails and the second
        // pass places every frame anew. The result of that last pass is kept even when it is
        // taller than wide.
        if (m_sheetHeight <= sheetWidth) break;
    }
}

std::string Atlas::plistText(int sheetWidth, int sheetHeight) const {
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    s += "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    std::vector<const Frame*> sorted;
    for (const Frame& f : m_frames) sorted.push_back(&f);
    // Sorted by name, so the order of the entries does not depend on the order of adding.
    std::sort(sorted.begin(), sorted.end(), [](const Frame* a, const Frame* b) { return a->name < b->name; });
    for (const Frame* f : sorted) {
        const int w = f->pixels.width, h = f->pixels.height;
        s += "    <key>" + f->name + "</key>\n    <dict>\n";
        s += "      <key>frame</key>\n      <string>" + rectText(f->x, f->y, w, h) + "</string>\n";
        // Frames are stored untrimmed and upright, so the offset is zero and the source rectangle
        // is the whole frame.
        s += "      <key>offset</key>\n      <string>{0,0}</string>\n";
        s += "      <key>rotated</key>\n      <false/>\n";
        s += "      <key>sourceColorRect</key>\n      <string>" + rectText(0, 0, w, h) + "</string>\n";
        s += "      <key>sourceSize</key>\n      <string>" + sizeText(w, h) + "</string>\n";
        s += "    </dict>\n";
    }
    s += "  </dict>\n  <key>metadata</key>\n  <dict>\n";
    s += "    <key>format</key>\n    <integer>2</integer>\n";
    s += "    <key>realTextureFileName</key>\n    <string>" + m_name + ".png</string>\n";
    s += "    <key>size</key>\n    <string>" + sizeText(sheetWidth, sheetHeight) + "</string>\n";
    s += "    <key>textureFileName</key>\n    <string>" + m_name + ".png</string>\n";
    s += "  </dict>\n</dict>\n</plist>\n";
    return s;
}

// Packs first, because the sheet size and the frame places come from there. The plist is written
// only after the PNG succeeded; false means one of the two failed.
bool Atlas::write(const std::string& dir) {
    pack();
    Pixels sheet{m_sheetWidth, m_sheetHeight,
                 std::vector<uint8_t>(size_t(m_sheetWidth) * m_sheetHeight * 4, 0)};
    for (const Frame& f : m_frames) {
        // Rows -1 .. height and columns -1 .. width: the frame plus its extruded border.
        for (int row = -1; row <= f.pixels.height; ++row) {
            // Row -1 reads row 0, and for a 66 tall frame row 66 reads row 65. Places start at
            // kPadding, so row -1 still lies inside the sheet. A gap of 2 holds one border pixel
            // of each neighbour; a smaller one would let borders overwrite frames.
            const int srcRow = std::clamp(row, 0, f.pixels.height - 1);
            for (int col = -1; col <= f.pixels.width; ++col) {
                const int srcCol = std::clamp(col, 0, f.pixels.width - 1);
                std::copy_n(&f.pixels.rgba[(size_t(srcRow) * f.pixels.width + srcCol) * 4], 4,
                            &sheet.rgba[(size_t(f.y + row) * m_sheetWidth + f.x + col) * 4]);
            }
        }
    }
    return writePng(dir + "/" + m_name + ".png", sheet) &&
           writeText(dir + "/" + m_name + ".plist", plistText(m_sheetWidth, m_sheetHeight));
}

}  // namespace contentgen
