// Image: decoded pixels in memory, 8 bits per channel, rows from the top.
//
// Decodes PNG (libpng) and WebP (libwebp) from bytes or files, and saves PNG.
// Untrusted input is bounded: a file larger than kMaxFileBytes, or an image
// wider or taller than kMaxDimension or with more than kMaxPixels pixels is
// refused before any pixel memory is allocated. Errors are values: a failed
// decode leaves the image empty and returns false with a reason in error().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class Image {
public:
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr int kMaxDimension = 8192;
    static constexpr size_t kMaxPixels = 4096u * 4096u;

    enum class Format { RGBA8, RGB8 };

    Image() = default;
    // Takes pixels as they are (channels 3 or 4).
    Image(int width, int height, int channels, std::vector<uint8_t> pixels);

    bool initWithImageData(const uint8_t* data, size_t size);  // PNG or WebP, by signature
    bool initWithImageFile(const std::string& path);           // asset name or absolute path
    // Reads only the header of PNG or WebP data: the size the image would
    // decode to, without decoding it. False when the data is neither format
    // or its header is malformed.
    static bool peekSize(const uint8_t* data, size_t size, int& width, int& height);
    // True when the data starts with a PNG or WebP signature (the formats initWithImageData takes).
    static bool isPNGOrWebP(const uint8_t* data, size_t size);

    // Writes PNG; RGBA when keepAlpha, else RGB. Replaces the file atomically.
    bool saveToPNG(const std::string& path, bool keepAlpha) const;
    // PNG bytes in memory.
    std::vector<uint8_t> encodePNG(bool keepAlpha) const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getChannels() const { return m_channels; }  // 3 or 4
    int getBitPerPixel() const { return m_channels * 8; }
    bool hasAlpha() const { return m_channels == 4; }
    const uint8_t* getData() const { return m_pixels.data(); }
    uint8_t* getData() { return m_pixels.data(); }
    size_t getDataLen() const { return m_pixels.size(); }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    bool empty() const { return m_pixels.empty(); }
    const std::string& error() const { return m_error; }

    // Pixel (x, y) with y from the top; RGBA (alpha 255 for RGB images).
    void pixelAt(int x, int y, uint8_t out[4]) const;

private:
    int m_width = 0, m_height = 0, m_channels = 0;
    std::vector<uint8_t> m_pixels;
    std::string m_error;
};

}  // namespace eng
