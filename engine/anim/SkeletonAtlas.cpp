// SkeletonAtlas: a line parser. A line without ':' names a page (first line
// of the file or after a blank line) or else a region; "key: v1, v2, ..."
// lines give properties of the page or region named last.
#include "engine/anim/SkeletonAtlas.h"

#include <cstdlib>
#include <sstream>

namespace eng {

namespace {

// Stripping '\r' as well lets files with CRLF line endings parse the same way, and makes a line
// holding only blanks count as empty.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Empty text gives an empty list, while an empty item between two commas is kept as "", which
// numbers() then refuses.
std::vector<std::string> splitValues(const std::string& text) {
    std::vector<std::string> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(trim(item));
    return values;
}

// Reads exactly `count` numbers; false when the line has another shape.
bool numbers(const std::vector<std::string>& values, size_t count, float* out) {
    // The exact count also protects `out`: the callers pass an array of four and ask for at most
    // four.
    if (values.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(values[i].c_str(), &end);
        // The whole item must be consumed, so "12px" fails. Emptiness needs its own test because
        // strtof stops at the terminator of an empty string too.
        if (values[i].empty() || *end != '\0') return false;
    }
    return true;
}

}  // namespace

std::string parseSkeletonAtlas(const std::string& text, SkeletonAtlas* atlas) {
    *atlas = SkeletonAtlas();
    std::stringstream in(text);
    std::string raw;
    int lineNo = 0;
    // True at the start and after each blank line: the next non-blank line must then be a page
    // name.
    bool expectPage = true;
    SkeletonAtlasRegion* region = nullptr;  // the region being read, or null while on a page header
    SkeletonAtlasRegion scratch;            // duplicates of a name are read here and dropped
    // Whether the current region gave its original size; reset for every region.
    bool haveOrig = false;

    // Must run whenever a region ends: at a blank line, at the next name and after the last line.
    // Without an original size nothing was stripped, so the packed size stands in for it. Waiting
    // until the end lets the properties come in any order.
    auto finishRegion = [&] {
        if (region && !haveOrig) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        region = nullptr;
    };

    while (std::getline(in, raw)) {
        // Blank lines count too, so error messages give the line's position in the file, starting
        // at 1.
        ++lineNo;
        std::string line = trim(raw);
        auto fail = [&](const std::string& why) { return "line " + std::to_string(lineNo) + ": " + why; };
        if (line.empty()) {
            finishRegion();
            expectPage = true;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            finishRegion();
            if (expectPage) {
                atlas->pages.push_back(SkeletonAtlasPage{line});
                expectPage = false;
                continue;
            }
            if (atlas->pages.empty()) return fail("region \"" + line + "\" before any page");
            // emplace keeps the first region of a name. Pointers to map elements stay valid while
            // more regions are inserted, so `region` can be filled over the following lines.
            auto [it, inserted] = atlas->regions.emplace(line, SkeletonAtlasRegion{});
            region = inserted ? &it->second : &scratch;
            *region = SkeletonAtlasRegion{};
            region->name = line;
            // A region belongs to the page read last, by index rather than by pointer, since the
            // page vector may reallocate as it grows.
            region->page = static_cast<int>(atlas->pages.size()) - 1;
            haveOrig = false;
            continue;
        }
        if (expectPage) return fail("a property where a page name was expected");
        std::string key = trim(line.substr(0, colon));
        std::vector<std::string> values = splitValues(line.substr(colon + 1));
        float v[4];

        // The same key can mean different things: "size" before the first region of a page is the
        // page's size, later it is the region's.
        if (!region) {
            SkeletonAtlasPage& page = atlas->pages.back();
            if (key == "size") {
                if (!numbers(values, 2, v)) return fail("page size needs width, height");
                page.width = static_cast<int>(v[0]);
                page.height = static_cast<int>(v[1]);
            } else if (key == "pma") {
                page.premultipliedAlpha = !values.empty() && values[0] == "true";
                if (page.premultipliedAlpha) return fail("premultiplied-alpha pages are not supported");
            } else if (key == "scale") {
                // Only a scale of exactly 1 passes, because region geometry is used without any
                // page scaling.
                if (!numbers(values, 1, v) || v[0] != 1) return fail("scaled pages are not supported");
            } else if (key != "format" && key != "filter" && key != "repeat") {
                return fail("unknown page property \"" + key + "\"");
            }
            continue;
        }

        if (key == "rotate") {
            // A missing value becomes "" and is refused below.
            const std::string& r = values.empty() ? std::string() : values[0];
            if (r == "true" || r == "90") {
                region->rotated = true;
            } else if (r == "false" || r == "0") {
                region->rotated = false;
            } else {
                return fail("region rotation \"" + r + "\" is not supported (only 0 or 90)");
            }
        } else if (key == "xy") {
            if (!numbers(values, 2, v)) return fail("xy needs x, y");
            region->x = v[0];
            region->y = v[1];
        } else if (key == "size") {
            if (!numbers(values, 2, v)) return fail("size needs width, height");
            region->width = v[0];
            region->height = v[1];
        } else if (key == "bounds") {
            if (!numbers(values, 4, v)) return fail("bounds needs x, y, width, height");
            region->x = v[0];
            region->y = v[1];
            region->width = v[2];
            region->height = v[3];
        } else if (key == "orig") {
            if (!numbers(values, 2, v)) return fail("orig needs width, height");
            region->originalWidth = v[0];
            region->originalHeight = v[1];
            haveOrig = true;
        } else if (key == "offset") {
            if (!numbers(values, 2, v)) return fail("offset needs x, y");
            region->offsetX = v[0];
            region->offsetY = v[1];
        } else if (key == "offsets") {
            if (!numbers(values, 4, v)) return fail("offsets needs x, y, width, height");
            region->offsetX = v[0];
            region->offsetY = v[1];
            region->originalWidth = v[2];
            region->originalHeight = v[3];
            haveOrig = true;
        } else if (key != "index" && key != "split" && key != "pad") {
            return fail("unknown region property \"" + key + "\"");
        }
    }
    finishRegion();
    if (atlas->pages.empty()) return "the atlas has no page";
    // Checked only now, since a size may come on any of a region's lines. draw() divides by the
    // original size, which is the packed size when none was given. Dropped duplicates are not in
    // the map and so are not checked.
    for (const auto& [name, r] : atlas->regions) {
        if (r.width <= 0 || r.height <= 0) return "region \"" + name + "\" has no size";
    }
    return "";
}

}  // namespace eng
