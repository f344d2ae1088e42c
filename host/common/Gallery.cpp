#include "host/common/Gallery.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "game/app/Platform.h"

namespace host {

namespace {

constexpr size_t kMaxPhotoFileBytes = 64u << 20;
// A photo may declare at most 64 megapixels (a 50-megapixel camera's fit),
// and the JPEG decoder may hold at most 400 MB while it works.
constexpr uint64_t kMaxPhotoPixels = 64u * 1000u * 1000u;
constexpr size_t kMaxJpegDecoderBytes = 400u << 20;

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // RGB8, rows from the top
};

// The whole file, or nothing when it cannot be read or is larger than a photo can be.
std::vector<uint8_t> readPhotoFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!eng::FileUtils::readRegularFile(path, kMaxPhotoFileBytes, bytes, error)) return {};
    return bytes;
}

bool isJpeg(const std::vector<uint8_t>& file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    JpegError* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// One row of decoded CMYK to RGB. Adobe's writers (most CMYK photos) store
// the inks inverted, 255 meaning no ink; others store them plainly.
void cmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
            rgb[c] = uint8_t((ink * k + 127) / 255);
        }
    }
}

// Decodes at 1/1, 1/2, 1/4 or 1/8 scale: the smallest picture whose short
// side still has 600 pixels, so big camera photos cost little memory. The
// size the file declares is checked before anything is decoded, and the
// decoder's own memory (a progressive file keeps all its coefficients) is
// capped. CMYK and YCCK files are converted to RGB.
// Only C objects and the caller's `out` and `cmykRow` live across the jump.
bool decodeJpeg(const std::vector<uint8_t>& file, Pixels& out, std::vector<uint8_t>& cmykRow,
                std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        error = std::string("JPEG: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = long(kMaxJpegDecoderBytes);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    const uint64_t declared = uint64_t(info.image_width) * info.image_height;
    if (declared == 0 || declared > kMaxPhotoPixels) {
        error = "JPEG of " + std::to_string(info.image_width) + "x" + std::to_string(info.image_height) +
                " is larger than a photo can be";
        jpeg_destroy_decompress(&info);
        return false;
    }
    const unsigned shortSide = std::min(info.image_width, info.image_height);
    unsigned denom = 1;
    while (denom < 8 && shortSide / (denom * 2) >= unsigned(kGalleryPhotoSide)) denom *= 2;
    info.scale_num = 1;
    info.scale_denom = denom;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width == 0 || info.output_height == 0 ||
        size_t(info.output_width) * info.output_height > eng::Image::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        error = "JPEG of " + std::to_string(info.image_width) + "x" + std::to_string(info.image_height) +
                " is too large";
        return false;
    }
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    if (cmyk) cmykRow.resize(size_t(out.width) * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* dest = out.rgb.data() + size_t(info.output_scanline) * size_t(out.width) * 3;
        JSAMPROW row = cmyk ? cmykRow.data() : dest;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
        if (cmyk) cmykRowToRgb(cmykRow.data(), dest, info.output_width, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// PNG and WebP through the engine's decoder; alpha composed over white.
bool decodeOther(const std::vector<uint8_t>& file, Pixels& out, std::string& error) {
    eng::Image image;
    if (!image.initWithImageData(file.data(), file.size())) {
        error = image.error();
        return false;
    }
    out.width = image.getWidth();
    out.height = image.getHeight();
    const size_t count = size_t(out.width) * size_t(out.height);
    out.rgb.resize(count * 3);
    const int channels = image.getChannels();
    const uint8_t* src = image.getData();
    for (size_t i = 0; i < count; ++i, src += channels) {
        const int a = channels == 4 ? src[3] : 255;
        for (int c = 0; c < 3; ++c)
            out.rgb[i * 3 + size_t(c)] = uint8_t((src[c] * a + 255 * (255 - a) + 127) / 255);
    }
    return true;
}

// For each output sample of one axis: the source samples it is made of and their weights.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// `from` source samples, starting at `offset`, onto `to` samples. Shrinking
// averages the covered area exactly; growing interpolates linearly.
std::vector<Tap> axisTaps(int offset, int from, int to) {
    std::vector<Tap> taps(static_cast<size_t>(to));
    const double scale = double(from) / to;
    for (int o = 0; o < to; ++o) {
        Tap& tap = taps[size_t(o)];
        if (scale >= 1.0) {
            const double lo = o * scale, hi = (o + 1) * scale;
            const int first = int(std::floor(lo)), last = std::min(from - 1, int(std::ceil(hi)) - 1);
            tap.first = offset + first;
            for (int p = first; p <= last; ++p) {
                const double cover = std::min(hi, double(p + 1)) - std::max(lo, double(p));
                tap.weights.push_back(float(cover / scale));
            }
        } else {
            const double centre = std::clamp((o + 0.5) * scale - 0.5, 0.0, double(from - 1));
            const int p = std::min(int(centre), std::max(0, from - 2));
            const float f = float(centre - p);
            tap.first = offset + p;
            tap.weights = from > 1 ? std::vector<float>{1 - f, f} : std::vector<float>{1};
        }
    }
    return taps;
}

// The centred square of `src`, resampled to side x side.
std::vector<uint8_t> fitSquare(const Pixels& src, int side) {
    const int s = std::min(src.width, src.height);
    const int x0 = (src.width - s) / 2, y0 = (src.height - s) / 2;
    const std::vector<Tap> cols = axisTaps(x0, s, side), rows = axisTaps(y0, s, side);

    // Horizontal pass over the rows of the square, then the vertical pass.
    std::vector<float> mid(size_t(s) * size_t(side) * 3);
    for (int y = 0; y < s; ++y) {
        const uint8_t* in = src.rgb.data() + size_t(y0 + y) * size_t(src.width) * 3;
        float* out = mid.data() + size_t(y) * size_t(side) * 3;
        for (int x = 0; x < side; ++x) {
            const Tap& tap = cols[size_t(x)];
            float acc[3] = {0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k)
                for (int c = 0; c < 3; ++c)
                    acc[c] += tap.weights[k] * in[(size_t(tap.first) + k) * 3 + size_t(c)];
            for (int c = 0; c < 3; ++c) out[size_t(x) * 3 + size_t(c)] = acc[c];
        }
    }
    std::vector<uint8_t> rgb(size_t(side) * size_t(side) * 3);
    for (int y = 0; y < side; ++y) {
        const Tap& tap = rows[size_t(y)];
        for (int x = 0; x < side; ++x) {
            float acc[3] = {0, 0, 0};
            for (size_t k = 0; k < tap.weights.size(); ++k) {
                const float* in = mid.data() + ((size_t(tap.first - y0) + k) * size_t(side) + size_t(x)) * 3;
                for (int c = 0; c < 3; ++c) acc[c] += tap.weights[k] * in[c];
            }
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * size_t(side) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
    return rgb;
}

}  // namespace

bool fitPhotoPixels(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb, std::string& error) {
    Pixels photo;
    std::vector<uint8_t> cmykRow;
    if (!isJpeg(file) && !eng::Image::isPNGOrWebP(file.data(), file.size())) {
        error = "not a PNG, JPEG or WebP image";
        return false;
    }
    if (!(isJpeg(file) ? decodeJpeg(file, photo, cmykRow, error) : decodeOther(file, photo, error)))
        return false;
    rgb = fitSquare(photo, kGalleryPhotoSide);
    return true;
}

bool fitPhoto(const std::vector<uint8_t>& file, std::vector<uint8_t>& png, std::string& error) {
    std::vector<uint8_t> rgb;
    if (!fitPhotoPixels(file, rgb, error)) return false;
    png = eng::Image(kGalleryPhotoSide, kGalleryPhotoSide, 3, std::move(rgb)).encodePNG(false);
    if (png.empty()) {
        error = "PNG encoding failed";
        return false;
    }
    return true;
}

bool loadPhoto(const std::string& path, std::vector<uint8_t>& png, std::string& error) {
    const std::vector<uint8_t> file = readPhotoFile(path);
    if (file.empty()) {
        error = "cannot read the file";
        return false;
    }
    return fitPhoto(file, png, error);
}

void deliverGalleryPhoto(int slot, const std::string& path) {
    std::vector<uint8_t> png;
    std::string error;
    if (loadPhoto(path, png, error)) {
        eng::logLine(eng::LogLevel::Info, "host", "gallery: picked " + path);
        setPicImage(slot, png.data(), int(png.size()));
        return;
    }
    eng::logLine(eng::LogLevel::Info, "host", "gallery: " + path + " is not a photo (" + error + ")");
    galleryCancel();
}

}  // namespace host
