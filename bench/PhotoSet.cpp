// Decoding with libpng and libjpeg; a centre square crop, averaged down to the
// side asked for (bilinear for the few photos smaller than that); the rule
// that splits the set into its tuning and held-out halves.
#include "bench/PhotoSet.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

namespace benchsupport {

namespace {

// Where each photo comes from and what a player would call it. The photos
// marked `earlier` are the nine the quantizer was tuned on before this set
// grew; the others are the packages' photographs (drawings and renderings
// left out), chosen without looking at how the quantizer does on them.
struct PhotoFile {
    const char* path;
    const char* kind;
    bool earlier;
};

const PhotoFile kPhotoFiles[] = {
    // python3-skimage
    {"/usr/lib/python3/dist-packages/skimage/data/astronaut.png", "face", true},
    {"/usr/lib/python3/dist-packages/skimage/data/chelsea.png", "pet", true},
    {"/usr/lib/python3/dist-packages/skimage/data/coffee.png", "food", true},
    {"/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png", "object", true},
    {"/usr/lib/python3/dist-packages/skimage/data/ihc.png", "texture", true},
    {"/usr/lib/python3/dist-packages/skimage/data/rocket.jpg", "sky", true},
    {"/usr/lib/python3/dist-packages/skimage/data/hubble_deep_field.jpg", "low light", true},
    {"/usr/lib/python3/dist-packages/skimage/data/retina.jpg", "low light", true},
    // python-matplotlib-data
    {"/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg", "face", true},
    // python3-sklearn
    {"/usr/lib/python3/dist-packages/sklearn/datasets/images/china.jpg", "city", false},
    {"/usr/lib/python3/dist-packages/sklearn/datasets/images/flower.jpg", "flower", false},
    // plasma-workspace-wallpapers
    {"/usr/share/wallpapers/BytheWater/contents/images/1920x1080.jpg", "landscape", false},
    {"/usr/share/wallpapers/ColdRipple/contents/images/1920x1080.jpg", "low light", false},
    {"/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg", "food", false},
    {"/usr/share/wallpapers/DarkestHour/contents/images/1920x1080.jpg", "low light", false},
    {"/usr/share/wallpapers/EveningGlow/contents/images/1920x1080.jpg", "sky", false},
    {"/usr/share/wallpapers/FallenLeaf/contents/images/1920x1080.jpg", "flower", false},
    {"/usr/share/wallpapers/Grey/contents/images/1920x1080.jpg", "stripes", false},
    {"/usr/share/wallpapers/Kite/contents/images/1920x1080.jpg", "sky", false},
    {"/usr/share/wallpapers/OneStandsOut/contents/images/1920x1080.jpg", "texture", false},
    {"/usr/share/wallpapers/Path/contents/images/1920x1080.jpg", "landscape", false},
    {"/usr/share/wallpapers/summer_1am/contents/images/1920x1080.jpg", "sky", false},
    // lomiri-wallpapers-16.04
    {"/usr/share/backgrounds/Bridge_by_Sander_Klootwijk.jpg", "city", false},
    {"/usr/share/backgrounds/Dragonfly_by_Bolly.jpg", "pet", false},
    {"/usr/share/backgrounds/Picture_0B_by_freespace.jpg", "food", false},
    {"/usr/share/backgrounds/Picture_1A_by_freespace.jpg", "texture", false},
    {"/usr/share/backgrounds/Wine_by_Jakkub_Mede.jpg", "food", false},
    {"/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg", "landscape", false},
    {"/usr/share/backgrounds/analogpattern_by_Peter_Nerlich.jpg", "texture", false},
    {"/usr/share/backgrounds/friends_by_Aitzol_Berasategi.jpg", "pet", false},
    {"/usr/share/backgrounds/greentock_by_Peter_Nerlich.jpg", "object", false},
    {"/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg", "landscape", false},
    {"/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg", "landscape", false},
    {"/usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg", "flower", false},
    {"/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg", "sky", false},
    // lomiri-wallpapers-20.04
    {"/usr/share/backgrounds/Infinite-Sea_by_Aury88.jpg", "low light", false},
    {"/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg", "pet", false},
    // mate-backgrounds
    {"/usr/share/backgrounds/mate/nature/Aqua.jpg", "water", false},
    {"/usr/share/backgrounds/mate/nature/Blinds.jpg", "stripes", false},
    {"/usr/share/backgrounds/mate/nature/Dune.jpg", "landscape", false},
    {"/usr/share/backgrounds/mate/nature/FreshFlower.jpg", "flower", false},
    {"/usr/share/backgrounds/mate/nature/Garden.jpg", "flower", false},
    {"/usr/share/backgrounds/mate/nature/GreenMeadow.jpg", "landscape", false},
    {"/usr/share/backgrounds/mate/nature/LadyBird.jpg", "pet", false},
    {"/usr/share/backgrounds/mate/nature/RainDrops.jpg", "water", false},
    {"/usr/share/backgrounds/mate/nature/Storm.jpg", "sky", false},
    {"/usr/share/backgrounds/mate/nature/TwoWings.jpg", "flower", false},
    {"/usr/share/backgrounds/mate/nature/Wood.jpg", "texture", false},
    {"/usr/share/backgrounds/mate/nature/YellowFlower.jpg", "flower", false},
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Decodes at 1/2, 1/4 or 1/8 of the size where the shorter side stays at
// least `minSide`: libjpeg's scaled decode averages, and large wallpapers
// decode several times faster.
bool readJpeg(const std::string& path, int minSide, Photo& out) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    const unsigned shorter = std::min(info.image_width, info.image_height);
    info.scale_num = 1;
    info.scale_denom = 1;
    while (info.scale_denom < 8 && shorter / (info.scale_denom * 2) >= unsigned(minSide)) info.scale_denom *= 2;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + size_t(info.output_scanline) * size_t(out.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Photo blankPhoto(const std::string& name, int side) {
    Photo p;
    p.name = name;
    p.width = p.height = side;
    p.rgb.assign(size_t(side) * size_t(side) * 3, 0);
    return p;
}

// One axis of a box filter: source pixels [first, first + count) with their
// weights, covering the output pixel's footprint of `scale` source pixels.
struct Footprint {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Footprint> footprints(double origin, double scale, int side) {
    std::vector<Footprint> out(static_cast<size_t>(side));
    for (int i = 0; i < side; ++i) {
        const double lo = origin + i * scale, hi = lo + scale;
        Footprint& f = out[size_t(i)];
        f.first = int(std::floor(lo));
        for (int s = f.first; s < hi; ++s)
            f.weights.push_back((std::min(hi, s + 1.0) - std::max(lo, double(s))) / scale);
    }
    return out;
}

Photo averageDown(const Photo& src, int side, int s, int x0, int y0) {
    const double scale = double(s) / side;
    const std::vector<Footprint> fx = footprints(x0, scale, side), fy = footprints(y0, scale, side);
    // Rows first: every source row averaged across, then the columns.
    std::vector<double> rows(size_t(src.height) * side * 3, 0.0);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < side; ++x)
            for (size_t k = 0; k < fx[size_t(x)].weights.size(); ++k) {
                const uint8_t* p = &src.rgb[(size_t(y) * src.width + size_t(fx[size_t(x)].first) + k) * 3];
                double* d = &rows[(size_t(y) * side + x) * 3];
                for (int c = 0; c < 3; ++c) d[c] += fx[size_t(x)].weights[k] * p[c];
            }
    Photo out = blankPhoto(src.name, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (size_t k = 0; k < fy[size_t(y)].weights.size(); ++k)
                    v += fy[size_t(y)].weights[k] * rows[((size_t(fy[size_t(y)].first) + k) * side + x) * 3 + c];
                out.rgb[(size_t(y) * side + x) * 3 + c] = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
    return out;
}

Photo bilinearUp(const Photo& src, int side, int s, double x0, double y0) {
    Photo out = blankPhoto(src.name, side);
    const double scale = double(s) / side;
    for (int y = 0; y < side; ++y) {
        const double sy = std::clamp(y0 + (y + 0.5) * scale - 0.5, 0.0, double(src.height - 1));
        const int iy = std::min(int(sy), src.height - 2);
        const double fy = sy - iy;
        for (int x = 0; x < side; ++x) {
            const double sx = std::clamp(x0 + (x + 0.5) * scale - 0.5, 0.0, double(src.width - 1));
            const int ix = std::min(int(sx), src.width - 2);
            const double fx = sx - ix;
            for (int c = 0; c < 3; ++c) {
                auto p = [&](int xx, int yy) {
                    return double(src.rgb[(size_t(yy) * src.width + xx) * 3 + c]);
                };
                const double v = (p(ix, iy) * (1 - fx) + p(ix + 1, iy) * fx) * (1 - fy) +
                                 (p(ix, iy + 1) * (1 - fx) + p(ix + 1, iy + 1) * fx) * fy;
                out.rgb[(size_t(y) * side + x) * 3 + c] = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
        }
    }
    return out;
}

// The centre square of the photo at side x side pixels.
Photo squareResize(const Photo& src, int side) {
    const int s = std::min(src.width, src.height);
    if (s > side) return averageDown(src, side, s, (src.width - s) / 2, (src.height - s) / 2);
    return bilinearUp(src, side, s, (src.width - s) / 2.0, (src.height - s) / 2.0);
}

// A photo's name in the tables: its file name, the wallpaper's folder for a
// wallpaper package that keeps one file per screen size, without the
// photographer's credit.
std::string photoName(const std::string& path) {
    const size_t contents = path.find("/contents/images/");
    const std::string dir = contents == std::string::npos ? path : path.substr(0, contents);
    const size_t slash = dir.find_last_of('/');
    std::string name = dir.substr(slash + 1);
    if (contents == std::string::npos) name = name.substr(0, name.find_last_of('.'));
    return name.substr(0, name.find("_by_"));
}

// FNV-1a, 32 bits: fixed on every machine, unlike std::hash.
uint32_t nameHash(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

bool readPng(const std::string& path, Photo& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Photo& photo) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(photo.width);
    image.height = png_uint_32(photo.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, photo.rgb.data(), 0, nullptr) != 0;
}

std::vector<std::string> heldOutNames() {
    std::vector<std::pair<uint32_t, std::string>> fresh;
    for (const PhotoFile& f : kPhotoFiles) {
        const std::string name = photoName(f.path);
        if (!f.earlier) fresh.emplace_back(nameHash(name), name);
    }
    std::sort(fresh.begin(), fresh.end());
    std::vector<std::string> out;
    for (size_t i = 1; i < fresh.size(); i += 2) out.push_back(fresh[i].second);
    return out;
}

std::vector<Photo> loadPhotos(int side) {
    const std::vector<std::string> heldOut = heldOutNames();
    std::vector<Photo> photos;
    for (const PhotoFile& f : kPhotoFiles) {
        const std::string path = f.path;
        Photo p;
        const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
        const bool ok = jpeg ? readJpeg(path, side, p) : readPng(path, p);
        if (!ok || p.width < 2 || p.height < 2) continue;
        p = squareResize(p, side);
        p.name = photoName(path);
        p.kind = f.kind;
        p.heldOut = std::find(heldOut.begin(), heldOut.end(), p.name) != heldOut.end();
        photos.push_back(std::move(p));
    }
    return photos;
}

Photo syntheticPhoto(int side) {
    Photo photo = blankPhoto("synthetic", side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &photo.rgb[(size_t(y) * size_t(side) + size_t(x)) * 3];
            p[0] = uint8_t(x * 255 / (side - 1));
            p[1] = uint8_t(y * 255 / (side - 1));
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03));
        }
    return photo;
}

}  // namespace benchsupport
