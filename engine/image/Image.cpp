// Image decoding (PNG through libpng's simplified API, WebP through libwebp)
// and PNG encoding. Every decoder reads the header first and checks the
// limits before any pixel memory is allocated; libpng and libwebp report
// malformed or truncated input as failures, which become error values here.
#include "engine/image/Image.h"

#include <png.h>
#include <webp/decode.h>

#include <cstring>
#include <filesystem>

#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// The size is tested before the bytes, so short data, or a null pointer with size 0, is never
// read.
bool isPNG(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// Bytes 4 to 7 hold the RIFF chunk size, which differs from file to file, so the comparison skips
// them.
bool isWebP(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// Empty when the dimensions are acceptable, else the reason.
std::string checkDimensions(long long width, long long height) {
    if (width <= 0 || height <= 0) return "image has no pixels";
    if (width > Image::kMaxDimension || height > Image::kMaxDimension)
        return "image of " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the size limit";
    // The side limit alone is not enough: 8192x8192 passes it but has 67,108,864 pixels, four
    // times the 16,777,216 allowed. 8192x2048 hits the limit exactly and is accepted.
    if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > Image::kMaxPixels)
        return "image of " + std::to_string(width) + "x" + std::to_string(height) + " has too many pixels";
    return "";
}

}  // namespace

// A buffer of the wrong length, a side of zero or less, or another channel count leaves the image
// empty with a reason in m_error. A 2x2 RGBA image, for example, needs exactly 16 bytes.
Image::Image(int width, int height, int channels, std::vector<uint8_t> pixels) {
    size_t expected = (width > 0 && height > 0 && (channels == 3 || channels == 4))
                          ? size_t(width) * size_t(height) * size_t(channels)
                          : 0;
    if (expected == 0 || pixels.size() != expected) {
        m_error = "pixel buffer does not match " + std::to_string(width) + "x" + std::to_string(height) +
                  "x" + std::to_string(channels);
        return;
    }
    m_width = width;
    m_height = height;
    m_channels = channels;
    m_pixels = std::move(pixels);
}

bool Image::initWithImageData(const uint8_t* data, size_t size) {
    // The old image is dropped first and the members are set again only after a complete decode,
    // so every failing return below leaves the image empty.
    m_width = m_height = m_channels = 0;
    m_pixels.clear();
    m_error.clear();
    if (!data || size == 0) {
        m_error = "no image data";
        return false;
    }
    if (size > kMaxFileBytes) {
        m_error = "image data of " + std::to_string(size) + " bytes exceeds the limit";
        return false;
    }

    if (isPNG(data, size)) {
        png_image png;
        std::memset(&png, 0, sizeof png);
        // libpng requires a zeroed structure with the version filled in before the first call, and
        // refuses it otherwise.
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, data, size)) {
            m_error = std::string("PNG header: ") + png.message;
            png_image_free(&png);
            return false;
        }
        std::string reason = checkDimensions(png.width, png.height);
        if (!reason.empty()) {
            m_error = reason;
            png_image_free(&png);
            return false;
        }
        // After the header is read, format describes the file. Only its alpha flag matters here:
        // setting format to RGB or RGBA makes libpng convert palette, grey and 16-bit images to 8
        // bits per channel.
        const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        const int channels = alpha ? 4 : 3;
        std::vector<uint8_t> pixels(size_t(png.width) * png.height * channels);
        // A row stride of 0 means tightly packed rows from the top, which is the layout pixelAt
        // and encodePNG expect. libpng releases its read state when this call completes, so the
        // success path frees nothing.
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
            m_error = std::string("PNG data: ") + png.message;
            png_image_free(&png);
            return false;
        }
        m_width = int(png.width);
        m_height = int(png.height);
        m_channels = channels;
        m_pixels = std::move(pixels);
        return true;
    }

    if (isWebP(data, size)) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
            m_error = "WebP header is malformed";
            return false;
        }
        if (features.has_animation) {
            m_error = "animated WebP is not supported";
            return false;
        }
        std::string reason = checkDimensions(features.width, features.height);
        if (!reason.empty()) {
            m_error = reason;
            return false;
        }
        const int channels = features.has_alpha ? 4 : 3;
        // The dimension check has already run, so the stride is at most 8192 * 4 = 32768 and
        // cannot overflow an int.
        const int stride = features.width * channels;
        std::vector<uint8_t> pixels(size_t(stride) * features.height);
        // The Into functions write to the buffer given and return a pointer to it, or null on
        // failure, so the result is only a success flag and must not be freed.
        const uint8_t* ok = channels == 4
                                ? WebPDecodeRGBAInto(data, size, pixels.data(), pixels.size(), stride)
                                : WebPDecodeRGBInto(data, size, pixels.data(), pixels.size(), stride);
        if (!ok) {
            m_error = "WebP data is malformed or truncated";
            return false;
        }
        m_width = features.width;
        m_height = features.height;
        m_channels = channels;
        m_pixels = std::move(pixels);
        return true;
    }

    m_error = "not a PNG or WebP image";
    return false;
}

bool Image::isPNGOrWebP(const uint8_t* data, size_t size) {
    return isPNG(data, size) || isWebP(data, size);
}

// Neither the limits of checkDimensions nor the refusal of animations applies here, so true does
// not promise that initWithImageData will accept the same data. The outputs are zeroed first and
// stay 0x0 on failure.
bool Image::peekSize(const uint8_t* data, size_t size, int& width, int& height) {
    width = height = 0;
    if (!data) return false;
    if (isPNG(data, size)) {
        // IHDR is always the first chunk: its width and height, big-endian, at bytes 16 and 20.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
        // The bytes 00 00 03 20 give 3 * 256 + 32 = 800. The casts to uint32_t keep a top byte of
        // 0x80 or more from being shifted into the sign bit of an int.
        auto be32 = [&](size_t at) {
            return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                   (uint32_t(data[at + 2]) << 8) | uint32_t(data[at + 3]);
        };
        const uint32_t w = be32(16), h = be32(20);
        // PNG allows sizes from 1 to 2^31 - 1, which is also the range in which the casts to int
        // below keep the value.
        if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
        width = int(w);
        height = int(h);
        return true;
    }
    if (isWebP(data, size)) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
        width = features.width;
        height = features.height;
        return true;
    }
    return false;
}

bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    if (full.empty()) {
        m_pixels.clear();
        m_width = m_height = m_channels = 0;
        m_error = "image file not found: " + path;
        return false;
    }
    // Checking the size here gives a clear error without reading the file. For an entry inside a
    // zip archive file_size sets ec, so the check is skipped and the cap passed to getDataFromFile
    // has to do the work.
    std::error_code ec;
    auto bytes = std::filesystem::file_size(full, ec);
    if (!ec && bytes > kMaxFileBytes) {
        m_pixels.clear();
        m_width = m_height = m_channels = 0;
        m_error = "image file too large: " + path;
        return false;
    }
    // A read that fails yields an empty vector, which initWithImageData then reports as "no image
    // data".
    std::vector<uint8_t> data = files->getDataFromFile(full, kMaxFileBytes);
    if (!initWithImageData(data.data(), data.size())) {
        m_error = path + ": " + m_error;
        return false;
    }
    return true;
}

std::vector<uint8_t> Image::encodePNG(bool keepAlpha) const {
    if (empty()) return {};
    const bool alpha = keepAlpha && m_channels == 4;
    const int outChannels = alpha ? 4 : 3;
    std::vector<uint8_t> converted;
    const uint8_t* source = m_pixels.data();
    // This runs when an RGBA image is written without alpha. The alpha byte is dropped and nothing
    // is blended: (10, 20, 30, 0) becomes (10, 20, 30), so the colour of transparent pixels shows
    // up in the result.
    if (outChannels != m_channels) {
        converted.resize(size_t(m_width) * m_height * outChannels);
        const size_t count = size_t(m_width) * m_height;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* s = &m_pixels[i * m_channels];
            uint8_t* d = &converted[i * outChannels];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (outChannels == 4) d[3] = 255;
        }
        source = converted.data();
    }

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(m_width);
    png.height = png_uint_32(m_height);
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // One pass into a buffer of the largest size the PNG can have (asking
    // libpng for the exact size first would compress everything twice).
    png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::vector<uint8_t> out(bytes);
    // On entry bytes is the capacity of the buffer; on return it is the length of the PNG, to
    // which the vector is then cut.
    if (!png_image_write_to_memory(&png, out.data(), &bytes, 0, source, 0, nullptr)) return {};
    out.resize(bytes);
    out.shrink_to_fit();
    return out;
}

bool Image::saveToPNG(const std::string& path, bool keepAlpha) const {
    std::vector<uint8_t> bytes = encodePNG(keepAlpha);
    // An empty image or a failed encoding stops here, before an existing file at path is touched.
    if (bytes.empty()) return false;
    return FileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

void Image::pixelAt(int x, int y, uint8_t out[4]) const {
    // An empty image is 0x0, so every coordinate ends here and m_pixels is not indexed.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    // Pixel (1, 2) of an RGBA image 4 wide starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &m_pixels[(size_t(y) * m_width + x) * m_channels];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = m_channels == 4 ? p[3] : 255;
}

}  // namespace eng
