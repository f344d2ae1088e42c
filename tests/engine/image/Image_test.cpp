// Image: PNG and WebP decoding, PNG saving, and untrusted input refused
// (corrupt, truncated, oversized) as error values.
#include "engine/image/Image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/types.h>

#include <filesystem>
#include <fstream>

#include "engine/io/FileUtils.h"
#include "tests/support/TempDir.h"

namespace {

using eng::Image;

// Each channel follows its own formula, so swapped channels, rows or columns change the result.
// Channels must be at least 3, since three bytes are written for every pixel.
std::vector<uint8_t> gradient(int w, int h, int channels) {
    std::vector<uint8_t> px(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * channels];
            p[0] = uint8_t(x * 7);
            p[1] = uint8_t(y * 13);
            p[2] = uint8_t(x ^ y);
            // Stays well above 0 at the widths used here: x = 36 gives 147. Lossless WebP may by
            // default alter the colours under fully transparent pixels, which would break the
            // exact comparisons below.
            if (channels == 4) p[3] = uint8_t(255 - x * 3);
        }
    return px;
}

std::vector<uint8_t> webpLossless(const std::vector<uint8_t>& rgba, int w, int h) {
    uint8_t* out = nullptr;
    // The stride is in bytes, hence w * 4. The encoder allocates the output, which is copied and
    // then given back with WebPFree.
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    std::vector<uint8_t> bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// PNG chunk CRC (ISO 3309), so a test can forge a header with other dimensions.
uint32_t crc32(const uint8_t* data, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        // 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in only when a 1 is shifted out: c = 2 becomes 1, c = 1 becomes 0xedb88320.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Most significant byte first, as PNG stores its integers: 9000 is written as 0, 0, 0x23, 0x28.
// The caller makes sure that four bytes exist from at on.
void putBE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A real PNG whose IHDR claims width x height (with a valid CRC).
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    // Only the header is changed later; the compressed data still describes 4 x 4 pixels.
    Image small(4, 4, 4, gradient(4, 4, 4));
    std::vector<uint8_t> png = small.encodePNG(true);
    // Signature (8), IHDR length (4), "IHDR" (4), width at 16, height at 20, CRC after 13 data bytes.
    putBE(png, 16, width);
    putBE(png, 20, height);
    // Must follow both size writes. The CRC covers the chunk type and its data, 4 + 13 = 17 bytes
    // from offset 12, and so sits at 12 + 17 = 29. With a stale CRC the file could be refused for
    // that alone, whatever its dimensions.
    putBE(png, 29, crc32(&png[12], 17));
    return png;
}

TEST(ImageCodec, PngRoundTripsRgbaAndRgb) {
    testsupport::TempDir dir;
    eng::FileUtils::getInstance()->setSearchPaths({dir.path()});
    for (int channels : {4, 3}) {
        // Odd sizes: an RGB row is 37 * 3 = 111 bytes, so padding rows to a multiple of four would
        // show up in the comparison.
        Image original(37, 21, channels, gradient(37, 21, channels));
        ASSERT_FALSE(original.empty());
        const std::string path = dir.path() + "round" + std::to_string(channels) + ".png";
        ASSERT_TRUE(original.saveToPNG(path, true));
        Image back;
        ASSERT_TRUE(back.initWithImageFile(path)) << back.error();
        EXPECT_EQ(back.getWidth(), 37);
        EXPECT_EQ(back.getHeight(), 21);
        // Asking to keep alpha does not add any: the RGB image comes back with three channels.
        EXPECT_EQ(back.getChannels(), channels);
        EXPECT_EQ(back.pixels(), original.pixels());
    }
}

TEST(ImageCodec, GrayPngsDecodeToRgbOrRgba) {
    struct Case {
        png_uint_32 format;
        int channels;
    } cases[] = {{PNG_FORMAT_GRAY, 3}, {PNG_FORMAT_GA, 4}};
    for (const Case& c : cases) {
        const int bytesPerPixel = c.format == PNG_FORMAT_GA ? 2 : 1;
        std::vector<uint8_t> px(6 * 4 * bytesPerPixel);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 9);
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = 6;
        png.height = 4;
        png.format = c.format;
        png_alloc_size_t size = 0;
        // With no buffer this call only reports the size needed; the second one writes the file.
        ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, px.data(), 0, nullptr));
        std::vector<uint8_t> bytes(size);
        ASSERT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, px.data(), 0, nullptr));
        Image image;
        ASSERT_TRUE(image.initWithImageData(bytes.data(), size)) << image.error();
        EXPECT_EQ(image.getChannels(), c.channels);
        uint8_t p[4];
        // Pixel 15 is 2 * 6 + 3. In plain gray its value is 15 * 9 = 135; with alpha its bytes are
        // 30 and 31, which wrap to 270 - 256 = 14 and 279 - 256 = 23.
        image.pixelAt(3, 2, p);  // pixel 15
        const uint8_t gray = px[size_t(15 * bytesPerPixel)];
        EXPECT_EQ(p[0], gray);
        EXPECT_EQ(p[1], gray);
        EXPECT_EQ(p[2], gray);
        if (c.channels == 4) {
            EXPECT_EQ(p[3], px[size_t(15 * 2 + 1)]);
        }
    }
}

TEST(ImageCodec, SavingWithoutAlphaDropsTheChannel) {
    testsupport::TempDir dir;
    Image rgba(8, 8, 4, gradient(8, 8, 4));
    ASSERT_TRUE(rgba.saveToPNG(dir.path() + "rgb.png", false));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(dir.path() + "rgb.png"));
    EXPECT_EQ(back.getChannels(), 3);
    uint8_t a[4], b[4];
    rgba.pixelAt(5, 6, a);
    back.pixelAt(5, 6, b);
    // The source pixel has alpha 240, yet its colours 35, 78 and 3 must come back unchanged: alpha
    // is dropped, not blended in. Reading an RGB image then reports 255.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
    EXPECT_EQ(b[3], 255);
}

TEST(ImageCodec, SaveReplacesTheFileAndLeavesNoTemporary) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "pic.png";
    ASSERT_TRUE(Image(2, 2, 3, gradient(2, 2, 3)).saveToPNG(path, false));
    // Differs from the first picture in size and channels, so the width read back tells which one
    // is on disk.
    ASSERT_TRUE(Image(3, 1, 4, gradient(3, 1, 4)).saveToPNG(path, true));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(path));
    EXPECT_EQ(back.getWidth(), 3);
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    // A leftover temporary would make this 2. The count is taken before the failing saves below.
    EXPECT_EQ(files, 1u);
    // A missing directory is not created, and an image without pixels fails without leaving a
    // file.
    EXPECT_FALSE(Image(2, 2, 3, gradient(2, 2, 3)).saveToPNG(dir.path() + "no/such/dir/x.png", false));
    EXPECT_FALSE(Image().saveToPNG(dir.path() + "empty.png", false));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "empty.png"));
}

TEST(ImageCodec, WebpDecodesLosslessWithAlphaAndLossyWithout) {
    const std::vector<uint8_t> rgba = gradient(30, 20, 4);
    std::vector<uint8_t> lossless = webpLossless(rgba, 30, 20);
    Image image;
    ASSERT_TRUE(image.initWithImageData(lossless.data(), lossless.size())) << image.error();
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(image.pixels(), rgba);

    // One flat colour, so the lossy encoder has no detail to lose and a tolerance of 3 is enough.
    // The same Image is used again, and its four channels must give way to three.
    const std::vector<uint8_t> rgb(16 * 16 * 3, 128);
    uint8_t* out = nullptr;
    size_t size = WebPEncodeRGB(rgb.data(), 16, 16, 16 * 3, 90, &out);
    std::vector<uint8_t> lossy(out, out + size);
    WebPFree(out);
    ASSERT_TRUE(image.initWithImageData(lossy.data(), lossy.size())) << image.error();
    EXPECT_EQ(image.getChannels(), 3);
    EXPECT_EQ(image.getWidth(), 16);
    uint8_t p[4];
    image.pixelAt(8, 8, p);
    EXPECT_NEAR(p[0], 128, 3);
}

TEST(ImageCodec, WebpRoundTripsThroughPng) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> rgba = gradient(12, 9, 4);
    std::vector<uint8_t> webp = webpLossless(rgba, 12, 9);
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(dir.path() + "a.webp", std::ios::binary)
        .write(reinterpret_cast<const char*>(webp.data()), webp.size());
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile(dir.path() + "a.webp"));
    ASSERT_TRUE(decoded.saveToPNG(dir.path() + "a.png", true));
    Image again;
    ASSERT_TRUE(again.initWithImageFile(dir.path() + "a.png"));
    // Compared with the source pixels rather than with decoded, so a fault in either codec shows.
    EXPECT_EQ(again.pixels(), rgba);
}

TEST(ImageCodec, BadInputIsAnErrorNeverACrash) {
    Image good(20, 20, 4, gradient(20, 20, 4));
    const std::vector<uint8_t> png = good.encodePNG(true);
    const std::vector<uint8_t> webp = webpLossless(gradient(20, 20, 4), 20, 20);
    std::vector<uint8_t> pngFlipped = png;
    // Starting at 60 spares the 8-byte signature and the 25-byte IHDR chunk, and stopping 20 short
    // spares the closing IEND. XOR with a nonzero value changes every byte it touches.
    for (size_t i = 60; i < pngFlipped.size() - 20; i += 7) pngFlipped[i] ^= 0x5a;  // damaged compressed data
    std::vector<uint8_t> garbage(1000);
    // Begins with 7 and 38, which match neither the PNG signature nor "RIFF".
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 31 + 7);
    // The RIFF header takes 12 bytes and the chunk header 8, leaving 10 bytes of payload: enough
    // to recognise the format, too few for the picture.
    std::vector<uint8_t> webpHeaderOnly(webp.begin(), webp.begin() + 30);

    // For the forged sizes any refusal counts here, since their 4 x 4 data does not fit the claim
    // either; the reasons are checked in the next test.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"png truncated in the header", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
        {"png truncated in the data", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"png with damaged data", pngFlipped},
        {"png claiming 9000 x 10", pngClaiming(9000, 10)},
        {"png claiming 5000 x 5000 (too many pixels)", pngClaiming(5000, 5000)},
        {"png claiming 0 x 10", pngClaiming(0, 10)},
        {"webp truncated", std::vector<uint8_t>(webp.begin(), webp.begin() + webp.size() / 2)},
        {"webp header only", webpHeaderOnly},
        {"riff that is not webp", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Image image;
        // For the empty case data() may be null, so a null pointer with length 0 has to be
        // accepted as input and refused as an image.
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE(image.empty()) << c.what;
        EXPECT_EQ(image.getWidth(), 0) << c.what;
        EXPECT_FALSE(image.error().empty()) << c.what;
    }
    // A failed decode after a good one leaves nothing of the old image behind.
    Image reused;
    ASSERT_TRUE(reused.initWithImageData(png.data(), png.size()));
    EXPECT_FALSE(reused.initWithImageData(garbage.data(), garbage.size()));
    EXPECT_TRUE(reused.empty());
}

TEST(ImageCodec, OversizedDimensionsAreRefusedWithAReason) {
    // A single row, so the pixel count stays small and the side length is what has to be refused.
    std::vector<uint8_t> wide = pngClaiming(Image::kMaxDimension + 1, 1);
    Image image;
    EXPECT_FALSE(image.initWithImageData(wide.data(), wide.size()));
    EXPECT_NE(image.error().find("limit"), std::string::npos) << image.error();
    // One column more than 4096 x 4096, 16,781,312 pixels in all. The reason expected is the
    // product, not the length of a side.
    std::vector<uint8_t> many = pngClaiming(4097, 4096);
    EXPECT_FALSE(image.initWithImageData(many.data(), many.size()));
    EXPECT_NE(image.error().find("too many pixels"), std::string::npos) << image.error();
}

TEST(ImageCodec, FilesLargerThanTheLimitAreNotRead) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "huge.png";
    {
        // A PNG signature and then a hole: a sparse file over the byte limit.
        std::vector<uint8_t> png = Image(2, 2, 3, gradient(2, 2, 3)).encodePNG(false);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    // Extends the file to one byte over the limit. It still begins with a complete PNG, so size is
    // the only ground for refusal; if this call failed, the small file would simply load, hence
    // the ASSERT.
    ASSERT_EQ(truncate(path.c_str(), off_t(Image::kMaxFileBytes) + 1), 0);
    Image image;
    EXPECT_FALSE(image.initWithImageFile(path));
    EXPECT_NE(image.error().find("too large"), std::string::npos) << image.error();
    EXPECT_FALSE(image.initWithImageFile(dir.path() + "missing.png"));
    EXPECT_NE(image.error().find("not found"), std::string::npos) << image.error();
}

TEST(ImageCodec, PixelsFromTheTopAndOutOfRangeReadsAreZero) {
    std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2 RGB
    Image image(2, 2, 3, px);
    uint8_t p[4];
    // Row 1 starts at byte (1 * 2 + 0) * 3 = 6, which holds 7. Rows counted from the bottom would
    // give 1.
    image.pixelAt(0, 1, p);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[3], 255);
    // Unchecked, x = 2 would run on into the next row and read 7 again. The OR is 0 only if all
    // four bytes are, so p must be overwritten, alpha included.
    image.pixelAt(2, 0, p);
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    image.pixelAt(0, -1, p);
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    // 2 x 2 RGB needs 12 bytes. In the line after, 8 bytes do fit 2 x 2 x 2, so the channel count
    // alone is refused.
    EXPECT_TRUE(Image(2, 2, 3, std::vector<uint8_t>(11)).empty());  // size does not match
    EXPECT_TRUE(Image(2, 2, 2, std::vector<uint8_t>(8)).empty());   // two channels are not an image here
}

}  // namespace
