// Folder, file checks, cell colours, palette.
#include "tools/contentgen/StudioPictures.h"

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/quantize/Quantizer.h"

namespace contentgen {

namespace {

namespace fs = std::filesystem;

using Rgba = std::array<uint8_t, 4>;
// Limits the encoded file only. A small compressed file can still unpack to a huge image, so
// kMaxSourceSide bounds the pixels separately.
constexpr size_t kMaxFileBytes = 64u << 20;

std::string sizeText(int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// Decodes a PNG or WebP file (told apart by their signatures) into RGBA.
// Returns "" or the reason.
std::string readImage(const std::string& path, Pixels& out) {
    // Looked at before it is opened: a FIFO would block the build, a device
    // (a link to /dev/zero) never end, and a huge file is refused unread.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return "is not a regular file";
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Must come before the size test: on failure file_size returns the largest uintmax_t, which
    // would be reported as a file over 64 MB.
    if (ec) return "cannot be read";
    if (size > kMaxFileBytes) return "is larger than 64 MB";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be opened";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return "cannot be read";
    // Tested again on what was really read, since the file can grow after its size was taken.
    if (bytes.size() > kMaxFileBytes) return "is larger than 64 MB";
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0;
    // Bytes 4 to 7 hold the RIFF length and differ from file to file, so they are skipped. RIFF
    // alone is not enough, because other formats such as WAV start with it too.
    const bool webp = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
    if (!png && !webp) return "is not a PNG or WebP image";
    // Both decoders apply this to the dimensions in the header, before the pixel buffer is
    // allocated. The largest buffer is therefore 8192 * 8192 * 4 bytes, 256 MiB.
    const auto tooLarge = [](int w, int h) { return w > kMaxSourceSide || h > kMaxSourceSide; };
    const std::string tooLargeText =
        " pixels, larger than the " + sizeText(kMaxSourceSide, kMaxSourceSide) + " this tool reads";
    if (png) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return std::string("is a damaged PNG image (") + image.message + ")";
        if (tooLarge(int(image.width), int(image.height))) {
            // The early return has to release the decoder state itself; on the normal path
            // png_image_finish_read does that, whether it succeeds or fails.
            png_image_free(&image);
            return "is " + sizeText(int(image.width), int(image.height)) + tooLargeText;
        }
        // libpng converts whatever the file holds (palette, gray, 16 bit) to 8-bit RGBA. The
        // format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
        image.format = PNG_FORMAT_RGBA;
        out.width = int(image.width);
        out.height = int(image.height);
        out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
        if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
            return std::string("is a damaged PNG image (") + image.message + ")";
        return "";
    }
    int w = 0, h = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return "is a damaged WebP image";
    if (tooLarge(w, h)) return "is " + sizeText(w, h) + tooLargeText;
    out.width = w;
    out.height = h;
    // The cast comes first so that the whole product is computed in size_t.
    out.rgba.assign(size_t(w) * h * 4, 0);
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(), w * 4))
        return "is a damaged WebP image";
    return "";
}

// Pixel art: one pixel per cell, RGBA as drawn.
std::vector<Rgba> pixelArtCells(const Pixels& src) {
    // Relies on readOne having checked that the image is exactly n x n, so that pixel i is cell i
    // in row order.
    std::vector<Rgba> cells(size_t(src.width) * src.height);
    for (size_t i = 0; i < cells.size(); ++i) std::copy_n(&src.rgba[4 * i], 4, cells[i].begin());
    return cells;
}

// The share of source pixel s (0..side-1) that falls into cell c (0..n-1), in
// units of 1/n of a source pixel: cell c covers [c*side, (c+1)*side) in those units.
int overlap(int s, int c, int side, int n) {
    // Scaling by n keeps the borders whole numbers. With side 125 and n 50, cell 0 covers [0, 125)
    // and pixel 2 covers [100, 150), so pixel 2 gives 25 units to cell 0 and 25 to cell 1.
    // Disjoint ranges give a negative difference, which becomes 0.
    const int lo = std::max(s * n, c * side), hi = std::min((s + 1) * n, (c + 1) * side);
    return std::max(0, hi - lo);
}

// Area average of a square image down to n x n cells, in premultiplied colour
// with exact weights, so that pixels on a cell border count for both cells.
std::vector<Rgba> reducedCells(const Pixels& src, int n) {
    // The image must be square: side serves as both width and height, and as the row stride.
    const int side = src.width;
    std::vector<Rgba> cells(size_t(n) * n, Rgba{0, 0, 0, 0});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double sum[4] = {0, 0, 0, 0};  // alpha-weighted r, g, b, and alpha
            double area = 0;
            // Starts at the first source row that touches the cell and stops at the first one past
            // it. With side 125 and n 50, cell row 1 takes y = 2, 3 and 4 with weights 25, 50 and
            // 50, which add up to side.
            for (int y = r * side / n; y < side && y * n < (r + 1) * side; ++y) {
                const int wy = overlap(y, r, side, n);
                for (int x = c * side / n; x < side && x * n < (c + 1) * side; ++x) {
                    const double w = double(wy) * overlap(x, c, side, n);
                    const uint8_t* px = &src.rgba[(size_t(y) * side + x) * 4];
                    // Weighting by alpha keeps the hidden colour of transparent pixels out of the
                    // average. The sums are whole numbers below 2^53 even at the largest side, so
                    // double holds them exactly.
                    for (int k = 0; k < 3; ++k) sum[k] += w * px[k] * px[3];
                    sum[3] += w * px[3];
                    area += w;
                }
            }
            Rgba& cell = cells[size_t(r) * n + c];
            // A cell half covered by opaque pixels averages 127.5, which rounds to 128 and so
            // counts as opaque.
            cell[3] = uint8_t(std::lround(sum[3] / area));
            // Dividing by the alpha sum undoes the weighting: a cell half red 200 and half
            // transparent keeps red 200 instead of darkening to 100. A fully transparent cell has
            // no colour to recover and would divide by zero, so it stays 0.
            if (sum[3] > 0)
                for (int k = 0; k < 3; ++k)
                    cell[size_t(k)] = uint8_t(std::min(255L, std::lround(sum[k] / sum[3])));
        }
    return cells;
}

// The one threshold for blank cells. gridOfCells applies it in several passes that must agree on
// which cells they skip.
bool opaque(const Rgba& c) {
    return c[3] >= 128;
}

// Not transitive: levels 0 and 4 match, 4 and 8 match, but 0 and 8 do not. The result of merging
// therefore depends on the order in which colours are compared.
bool nearIdentical(const Rgb& a, const Rgb& b) {
    for (size_t k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > kNearIdentical) return false;
    return true;
}

// The grid of the opaque cells' colours. Returns the number of distinct
// colours left after merging near-identical ones.
int gridOfCells(const std::vector<Rgba>& cells, int n, Grid& g) {
    // Distinct colours with their counts, in order of first appearance.
    std::map<Rgb, size_t> slot;
    std::vector<Rgb> colours;
    std::vector<int> uses;
    for (const Rgba& c : cells) {
        if (!opaque(c)) continue;
        const Rgb rgb{c[0], c[1], c[2]};
        // slot gives each colour its position in both colours and uses. For a colour already seen,
        // emplace changes nothing and returns the existing entry.
        const auto [it, fresh] = slot.emplace(rgb, colours.size());
        if (fresh) {
            colours.push_back(rgb);
            uses.push_back(0);
        }
        ++uses[it->second];
    }
    // The more used colour of a near-identical pair stays.
    std::vector<size_t> byUse(colours.size());
    for (size_t i = 0; i < byUse.size(); ++i) byUse[i] = i;
    // The stable sort leaves equally used colours in order of first appearance, so the same
    // picture gives the same palette.
    std::stable_sort(byUse.begin(), byUse.end(), [&](size_t a, size_t b) { return uses[a] > uses[b]; });
    std::vector<Rgb> kept;
    std::vector<uint8_t> keptIndex(colours.size(), 0);  // only read while kept fits a palette
    // Each colour is compared with the kept ones only, never with one already merged away. Say
    // grays 100, 104 and 108 are used 10, 5 and 3 times: 100 is kept, 104 merges into it, and 108
    // is 8 away from 100, so it is kept as well.
    for (size_t i : byUse) {
        size_t k = 0;
        while (k < kept.size() && !nearIdentical(colours[i], kept[k])) ++k;
        if (k == kept.size()) kept.push_back(colours[i]);
        // k can pass 255 in a picture with many colours. The clamped value is harmless because the
        // branch that reads keptIndex runs only with at most kMaxPaletteColours kept.
        keptIndex[i] = uint8_t(std::min<size_t>(k, 255));
    }

    g.n = n;
    g.cells.assign(cells.size(), kBlank);
    if (kept.size() <= size_t(kMaxPaletteColours)) {
        g.palette = kept;
        for (size_t i = 0; i < cells.size(); ++i)
            if (opaque(cells[i])) g.cells[i] = keptIndex[slot[{cells[i][0], cells[i][1], cells[i][2]}]];
    } else {
        // The quantizer gets the cells' own colours, not the merged ones, one triple per opaque
        // cell in cell order. The loop that reads the indices back depends on that order.
        std::vector<uint8_t> rgb;
        for (const Rgba& c : cells)
            if (opaque(c)) rgb.insert(rgb.end(), {c[0], c[1], c[2]});
        const int count = int(rgb.size() / 3);
        eng::Quantizer* q = eng::quantizer_create();
        eng::quantizer_feed(q, rgb.data(), count, 1);
        const int k = eng::quantizer_quantize(q, kMaxPaletteColours);
        std::vector<uint8_t> palette(size_t(k) * 3);
        eng::quantizer_get_palette(q, palette.data());
        std::vector<uint8_t> indices(size_t(count), 0);
        eng::quantizer_map(q, rgb.data(), count, 1, indices.data(), 0.0f);  // nearest: clean areas
        eng::quantizer_destroy(q);
        // Only the colours some cell took, so that no palette entry is empty.
        std::vector<int> renumber(size_t(k), -1);
        // Steps through indices in pace with the opaque cells only, as blank cells were not fed.
        // For opaque, blank, opaque it reads entries 0 and 1.
        size_t next = 0;
        g.palette.clear();
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!opaque(cells[i])) continue;
            const uint8_t v = indices[next++];
            // Colours are numbered as they first turn up: indices 7, 3, 7 become cells 0, 1, 0,
            // with colour 7 as palette entry 0 and colour 3 as entry 1.
            if (renumber[v] < 0) {
                renumber[v] = int(g.palette.size());
                g.palette.push_back(
                    {palette[3 * size_t(v)], palette[3 * size_t(v) + 1], palette[3 * size_t(v) + 2]});
            }
            g.cells[i] = uint8_t(renumber[v]);
        }
    }
    // Needed after the exact branch too: kept is sorted by the counts before merging, and a colour
    // that absorbed others may now be used more than the one ahead of it.
    orderByUse(g);
    // The count before quantizing, so it can exceed the palette size; readOne uses that to tell
    // that colours were reduced.
    return int(kept.size());
}

// "1_400_001" to its catalogue entry; a reason naming the valid names otherwise.
const PictureSpec* findSpec(const std::string& name, const std::vector<PictureSpec>& catalogue,
                            std::string& why) {
    for (const PictureSpec& s : catalogue)
        if (s.name() == name) return &s;
    int d = 0, size = 0, number = 0;
    char tail = 0;
    // The %c catches trailing text: "1_400_999" converts 3 fields and gets the message with the
    // group's range, while "1_400_001b" converts 4 and gets the general one.
    if (std::sscanf(name.c_str(), "%d_%d_%d%c", &d, &size, &number, &tail) == 3) {
        int last = 0;
        for (const PictureSpec& s : catalogue)
            if (s.category == d - 1 && s.imageSize == size) last = std::max(last, s.number);
        // last stays 0 when the catalogue has no such category and size, and then the general
        // message below is used.
        if (last > 0) {
            char range[96];
            std::snprintf(range, sizeof range, "%d_%d_001 to %d_%d_%.3d", d, size, d, size, last);
            why = "no catalogue picture is named " + name + "; the " + std::to_string(size) +
                  " group of category " + std::to_string(d) + " has " + range;
            return nullptr;
        }
    }
    why = "no catalogue picture is named " + name +
          "; names are D_S_NNN: category D 1 to 6, size group S 400, 600 or 800, number NNN from 001";
    return nullptr;
}

// One file: a picture, or problems.
void readOne(const fs::path& path, const std::vector<PictureSpec>& catalogue, StudioFolder& out) {
    const std::string file = path.string();
    std::string why;
    const PictureSpec* spec = findSpec(path.stem().string(), catalogue, why);
    // No return yet: the image is still read, so a file with both a wrong name and damaged data
    // reports both in one run.
    if (!spec) out.problems.push_back(file + ": " + why);
    Pixels source;
    const std::string unreadable = readImage(file, source);
    if (!unreadable.empty()) out.problems.push_back(file + ": " + unreadable);
    if (!spec || !unreadable.empty()) return;

    const int n = spec->cells();
    const bool pixelArt = source.width == n && source.height == n;
    // For n = 50, 50 x 50 is pixel art, and 100 x 100 or 125 x 125 is reduced. 75 x 75 is refused
    // as too small to reduce, and 100 x 50 because it is not square.
    const bool reducible = source.width == source.height && source.width >= 2 * n;
    if (!pixelArt && !reducible) {
        out.problems.push_back(
            file + ": is " + sizeText(source.width, source.height) + " pixels; " + spec->name() + " has " +
            sizeText(n, n) + " cells: give pixel art of exactly " + sizeText(n, n) +
            " pixels or a square image of at least " + sizeText(2 * n, 2 * n) + " to be reduced");
        return;
    }
    StudioPicture picture;
    picture.spec = *spec;
    picture.file = file;
    picture.reduced = !pixelArt;
    const std::vector<Rgba> cells = pixelArt ? pixelArtCells(source) : reducedCells(source, n);
    // Refused before gridOfCells, which would otherwise produce a grid with an empty palette.
    if (std::none_of(cells.begin(), cells.end(), opaque)) {
        out.problems.push_back(file + ": has no paintable cell: every cell is blank (transparent" +
                               std::string(pixelArt ? ")" : " over half or more of its area)"));
        return;
    }
    if (pixelArt) {
        // Alpha 0 and 255 are unambiguous, so only the values between them are counted for the
        // note.
        int solid = 0, clear = 0;
        for (const Rgba& c : cells)
            if (c[3] > 0 && c[3] < 255) ++(opaque(c) ? solid : clear);
        if (solid + clear > 0)
            out.notes.push_back(file + ": " + std::to_string(solid + clear) +
                                " semi-transparent pixels: " + std::to_string(solid) +
                                " with alpha 128 or more taken as opaque cells in their own colour, " +
                                std::to_string(clear) + " below 128 as blank cells");
    }
    picture.mergedColours = gridOfCells(cells, n, picture.grid);
    if (pixelArt && picture.mergedColours > kMaxPaletteColours)
        out.notes.push_back(file + ": " + std::to_string(picture.mergedColours) +
                            " colours left after merging near-identical ones, more than " +
                            std::to_string(kMaxPaletteColours) + "; the quantizer reduced them to " +
                            std::to_string(picture.grid.palette.size()));
    // Moved last, once the cells and the grid have been computed from it; source is empty or
    // unspecified afterwards.
    picture.source = std::move(source);
    out.pictures.push_back(std::move(picture));
}

}  // namespace

StudioFolder readStudioFolder(const std::string& dir, const std::vector<PictureSpec>& catalogue) {
    StudioFolder out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        out.problems.push_back(dir + ": is not a folder");
        return out;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // Whatever else lies in the folder goes to readOne, so a stray text file becomes a problem
        // rather than being passed over.
        if (name.empty() || name[0] == '.' || e.is_directory(ec)) continue;
        files.push_back(e.path());
    }
    if (ec) out.problems.push_back(dir + ": cannot be listed (" + ec.message() + ")");
    // Directory iteration has no defined order. Sorting makes the pictures, problems and notes
    // come out the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) readOne(f, catalogue, out);
    // Two files for one picture: say so rather than pick one.
    std::map<std::string, std::string> seen;
    // Compares only pictures that were read successfully. With 1_400_001.png and 1_400_001.webp
    // the .png sorts first, so the problem is filed under the .webp and names the .png. Both stay
    // in pictures.
    for (const StudioPicture& p : out.pictures) {
        const auto [it, fresh] = seen.emplace(p.spec.base, p.file);
        if (!fresh)
            out.problems.push_back(p.file + ": " + it->second + " is also " + p.spec.name() +
                                   "; keep one of them");
    }
    return out;
}

// Copies the grids, so the folder keeps its pictures whole for other uses.
StudioGrids studioGrids(const StudioFolder& folder) {
    StudioGrids grids;
    for (const StudioPicture& p : folder.pictures) grids.emplace(p.spec.base, p.grid);
    return grids;
}

}  // namespace contentgen
