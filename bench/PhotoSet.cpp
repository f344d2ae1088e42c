// Decoding with libpng and libjpeg; a centre square crop and a bilinear resize.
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

// Turns the files listed here into square RGB photos of one size. The loader picks a decoder by
// file extension, skips what does not decode, and passes the rest through a centre crop and
// bilinear resize. Results keep the order of this list, so which photo comes first depends on what
// is installed. The gradient picture is computed without any file, and the PNG reader and writer
// can also be used on their own.
const char* const kPhotoFiles[] = {
    "/usr/lib/python3/dist-packages/skimage/data/astronaut.png",
    "/usr/lib/python3/dist-packages/skimage/data/chelsea.png",
    "/usr/lib/python3/dist-packages/skimage/data/coffee.png",
    "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png",
    "/usr/lib/python3/dist-packages/skimage/data/ihc.png",
    "/usr/lib/python3/dist-packages/skimage/data/rocket.jpg",
    "/usr/lib/python3/dist-packages/skimage/data/hubble_deep_field.jpg",
    "/usr/lib/python3/dist-packages/skimage/data/retina.jpg",
    "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg",
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct JpegError {
    // Must stay the first member: jpegFail casts libjpeg's pointer to mgr back to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's default handler exits the process. This one must not return either, so it jumps back
// to the setjmp in readJpeg, which reports false.
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool readJpeg(const std::string& path, Photo& out) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    // Failures in the decoding calls below resume here with 1. The file is closed by its owner on
    // return, but out may already be resized and partly filled.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Has to be set between reading the header and starting: it fixes three bytes per pixel, which
    // the buffer size and row offsets below rely on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    while (info.output_scanline < info.output_height) {
        // output_scanline advances as rows are read, so it serves as both the loop counter and the
        // row's position in the buffer.
        JSAMPROW row = out.rgb.data() + size_t(info.output_scanline) * size_t(out.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

Photo squareResize(const Photo& src, int side) {
    const int s = std::min(src.width, src.height);
    // For a 600 x 400 source and side 200, s is 400, x0 is 100 and scale is 2. Output column 0
    // then samples at 100 + 1 - 0.5 = 100.5, an even mix of columns 100 and 101.
    const double x0 = (src.width - s) / 2.0, y0 = (src.height - s) / 2.0;
    Photo out{src.name, side, side, std::vector<uint8_t>(size_t(side) * side * 3)};
    const double scale = double(s) / side;
    for (int y = 0; y < side; ++y) {
        const double sy = std::clamp(y0 + (y + 0.5) * scale - 0.5, 0.0, double(src.height - 1));
        // Stopping one short of the last row keeps iy + 1 inside the image; at the bottom edge fy
        // becomes 1 and the last row gets full weight. This needs a source of at least 2 x 2,
        // which loadPhotos checks.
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

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // Without a slash, npos + 1 wraps to 0 and the name starts at the beginning.
    return path.substr(slash + 1, dot - slash - 1);
}

}  // namespace

bool readPng(const std::string& path, Photo& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // PNG_IMAGE_SIZE depends on the format, so the format must be chosen first.
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means tightly packed rows, matching the layout of Photo.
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

std::vector<Photo> loadPhotos(int side) {
    std::vector<Photo> photos;
    for (const char* file : kPhotoFiles) {
        const std::string path = file;
        Photo p;
        // The match is case-sensitive, and any path not ending in .jpg goes to the PNG reader.
        const bool ok = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0 ? readJpeg(path, p)
                                                                                         : readPng(path, p);
        if (!ok || p.width < 2 || p.height < 2) continue;
        p.name = baseName(path);
        photos.push_back(squareResize(p, side));
    }
    return photos;
}

Photo syntheticPhoto(int side) {
    Photo photo{"synthetic", side, side, std::vector<uint8_t>(size_t(side) * size_t(side) * 3)};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &photo.rgb[(size_t(y) * size_t(side) + size_t(x)) * 3];
            // Dividing by side - 1 makes the last column exactly 255, and requires a side of at
            // least 2.
            p[0] = uint8_t(x * 255 / (side - 1));
            p[1] = uint8_t(y * 255 / (side - 1));
            // The waves swing by at most 100 around 128, so the value stays within 28 to 228 and
            // fits a byte.
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03));
        }
    return photo;
}

}  // namespace benchsupport
