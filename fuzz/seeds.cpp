// Writes the seed corpus of every fuzz target into DIR/<target>/: small,
// valid examples of each input, so that fuzzing starts from the formats the
// game really reads. Run by the build: fuzz_seeds DIR
// clang-format off
// clang-format on
#include <webp/encode.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/image/Image.h"
#include "game/board/PaintOrder.h"
#include "tests/support/JpegEncode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Root of the corpus. main sets it before the first put, because put and zipOf build their paths
// from it.
std::string g_dir;

void put(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(g_dir + "/" + target);
    std::ofstream(g_dir + "/" + target + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put(const std::string& target, const std::string& name, const std::string& text) {
    put(target, name, Bytes(text.begin(), text.end()));
}

// A picture of N x N cells with K colours (blank cells along the diagonal), then its progress.
Bytes pictureAndProgress(int N, int K) {
    // Layout: N, N, K, three bytes per colour, a two-byte count per colour, then N * N cells. For
    // 5 x 5 with 2 colours that is 3 + 6 + 4 + 25 = 38 bytes, and the progress adds 3 + 6 + 25 =
    // 34.
    Bytes picture{uint8_t(N), uint8_t(N), uint8_t(K)};
    // Up to K = 7 these values fit a byte: the seventh colour is 240, 20, 90. An eighth would
    // wrap.
    for (int i = 0; i < K; ++i) picture.insert(picture.end(), {uint8_t(40 * i), uint8_t(200 - 30 * i), 90});
    std::vector<int> counts(size_t(K), 0);
    Bytes cells;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            const uint8_t v = r == c ? 32 : uint8_t((r + c) % K);
            if (v != 32) ++counts[v];
            cells.push_back(v);
        }
    // Counts go low byte first and leave out the blank diagonal: 5 x 5 with 2 colours has 8 and 12
    // cells, written 8, 0, 12, 0.
    for (int n : counts) picture.insert(picture.end(), {uint8_t(n & 0xFF), uint8_t(n >> 8)});
    picture.insert(picture.end(), cells.begin(), cells.end());
    Bytes progress{uint8_t(N), 0, uint8_t(K)};
    progress.insert(progress.end(), picture.begin() + 3, picture.begin() + 3 + 3 * K);
    // Blank cells stay 32; of the others, those whose index divides by 3 hold their right colour
    // and the rest 33. In the 5 x 5 seed cell 3 is painted 1, while cells 1 and 2 are 33.
    for (size_t i = 0; i < cells.size(); ++i) progress.push_back(cells[i] == 32 ? 32 : i % 3 ? 33 : cells[i]);
    // The target works out from N and K where the picture ends, so the progress follows with no
    // separator.
    picture.insert(picture.end(), progress.begin(), progress.end());
    return picture;
}

// A zip archive of (name, text, stored) entries, made with libzip in a scratch file.
Bytes zipOf(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
    // libzip does not create directories, so the corpus root must exist by now; the put calls that
    // main makes earlier see to that.
    const std::string path = g_dir + "/.seed.zip";
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) std::abort();
    for (const auto& [name, text, stored] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(zip, text.data(), text.size(), 0);
        const zip_int64_t index = zip_file_add(zip, name.c_str(), src, 0);
        if (index < 0) std::abort();
        zip_set_file_compression(zip, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is written here, so it can't be read back any earlier. With no entries libzip
    // leaves no file at all, and the function returns empty bytes.
    if (zip_close(zip) != 0) std::abort();
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Interleaved rows of a colour gradient that wraps at 256: x 5, y 3, channel 2 gives 185 + 33 +
// 160 = 378, stored as 122. A fourth channel, alpha or the K of CMYK, is a constant 200.
Bytes rgbPixels(int w, int h, int channels) {
    Bytes px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px.push_back(uint8_t(c == 3 ? 200 : (x * 37 + y * 11 + c * 80)));
    return px;
}

// The two four-component colour spaces need four samples per pixel, so the channel count follows
// from the stored space.
Bytes jpeg(int w, int h, J_COLOR_SPACE stored, bool progressive) {
    const int channels = stored == JCS_CMYK || stored == JCS_YCCK ? 4 : 3;
    const Bytes px = rgbPixels(w, h, channels);
    return testsupport::encodeJpeg(px.data(), w, h, channels, stored, 80, progressive);
}

Bytes webp(int w, int h) {
    const Bytes px = rgbPixels(w, h, 3);
    uint8_t* out = nullptr;
    // The stride is w * 3 because the rows have no padding. libwebp allocates the output, so it is
    // copied and then released with WebPFree.
    const size_t size = WebPEncodeRGB(px.data(), w, h, w * 3, 75, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    g_dir = argv[1];

    put("picture_file", "5x5", pictureAndProgress(5, 2));
    put("picture_file", "10x10", pictureAndProgress(10, 7));

    {
        // The fuzz target's 10 x 10 picture: row 0 blank; its half-painted
        // progress has cells 10..49 right.
        board::PaintOrder finished, half;
        for (int i = 10; i < 100; ++i) finished.record(i);
        // Records the 40 right cells backwards, so that the seed's order differs from plain cell
        // order.
        for (int i = 49; i >= 10; --i) half.record(i);
        put("paint_order", "finished", finished.bytes(10, 3));
        put("paint_order", "half", half.bytes(10, 3));
    }

    put("image", "rgba.png", eng::Image(8, 6, 4, rgbPixels(8, 6, 4)).encodePNG(true));
    put("image", "rgb.png", eng::Image(5, 5, 3, rgbPixels(5, 5, 3)).encodePNG(false));
    put("image", "photo.webp", webp(12, 9));
    put("image", "baseline.jpg", jpeg(16, 12, JCS_YCbCr, false));
    put("image", "progressive.jpg", jpeg(16, 16, JCS_YCbCr, true));
    put("image", "cmyk.jpg", jpeg(8, 8, JCS_CMYK, false));
    put("image", "ycck.jpg", jpeg(8, 8, JCS_YCCK, false));

    put("plist", "atlas.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
        "<key>frames</key><dict>\n"
        "<key>a.webp</key><dict><key>frame</key><string>{{2,2},{30,20}}</string>"
        "<key>offset</key><string>{1,-1}</string><key>rotated</key><false/>"
        "<key>sourceSize</key><string>{32,22}</string></dict>\n"
        "<key>b.webp</key><dict><key>frame</key><string>{{34,2},{10,40}}</string>"
        "<key>rotated</key><true/><key>sourceColorRect</key><string>{{0,0},{40,10}}</string></dict>\n"
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>atlas.png</string><key>size</key><string>{64,64}</string>"
        "<key>scale</key><real>1.0</real><array><string>x</string></array></dict>\n</dict></plist>\n");

    put("policy_json", "policy.json", "{\"version\": 20230101, \"chkday\": 3}");
    put("policy_json", "comment.json", "// policy\n{\"version\": 5 /* new */, \"chkday\": 7}");

    // The target picks the document by the lowest bit of the first byte: 0 here takes
    // setMoreJson_main, 1 below takes setMoreJson. The byte is added as a std::string because a
    // literal starting with a zero would convert to an empty text.
    put("more_json", "main.json",
        std::string(1, '\0') +
            "{\"APPS\": {\"com.vantrel.quillora\": \"puzzle\"}, \"CATEGORYS\": {\"puzzle\": "
            "\"http://127.0.0.1:9/moregame/puzzle.json\"}}");
    put("more_json", "category.json",
        std::string(1, '\1') +
            "{\"RATE\": 30, \"DENY_APPID\": \"com.a|com.b\", \"BG_IMG\": \"http://127.0.0.1:9/bg\", "
            "\"PACKAGE\": [{\"AOS_PACKAGE\": \"com.vantrel.game0\", \"IMG_URL\": \"http://127.0.0.1:9/g0\", "
            "\"AOS_ALLOW_CONTRY_CODE\": \"ALL\", \"AOS_DENY_CONTRY_CODE\": \"KR|JP\"}]}");

    // The first 14 bytes are the info file (6) and the item file (8), the latter holding 100
    // twice, low byte first.
    Bytes saves{0, 1, 2, 3, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0};
    const std::string uuid = "0A1B2C3D-4E5F-1A2B-8C3D-4E5F6A7B8C9D";
    saves.insert(saves.end(), uuid.begin(), uuid.end());
    // Two zeros fill the 36-character UUID up to its 38 bytes; then come 7 type bytes from 2 to 0
    // and the 2 add-item bytes. The total, 61, matches the sizes the target cuts by, so a change
    // to one file's length shifts all files after it.
    saves.insert(saves.end(), {0, 0, 2, 10, 20, 30, 40, 49, 0, 1, 2});
    put("save_files", "defaults", saves);
    // Three bytes give a half-length info file and four empty ones.
    put("save_files", "short", Bytes{0, 1, 2});

    put("script", "road.txt",
        "# a short road\nframes 30\nscreenshot logo\ntap 360 640\ndrag 1 100 100 300 300 4\n"
        "down 0 10 10\nmove 0 20 20\nup 0 20 20\nback\nsettle\n"
        "host setCharge 500\nhost setGooPlayMessage \"g\\u0001\"\nanswer ump_getConsentOn true\n");

    // Mixes stored and deflated entries and a directory name. gfx/common.plist is also the name
    // the target looks up at its end.
    put("zip_archive", "pack.zip",
        zipOf({{"gfx/common.plist", "<plist><dict/></plist>", true},
               {"gfx/ingame.plist", std::string(3000, 'x') + "<plist/>", false},
               {"snd/", "", true},
               {"default/1_400_001_1.tmp", std::string(40, '\x21'), false}}));
    put("zip_archive", "empty.zip", zipOf({}));

    // The names match what the target asks for: arial goes through an alias, th, ja and the two
    // Chinese scripts have families, while serif has none here.
    put("fonts_xml", "fonts.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<familyset version=\"23\">\n"
        "<family name=\"sans-serif\">\n<font weight=\"400\" style=\"normal\">Roboto-Regular.ttf</font>\n"
        "<font weight=\"700\" style=\"normal\">Roboto-Bold.ttf</font>\n"
        "<font weight=\"400\" style=\"italic\">Roboto-Italic.ttf</font>\n</family>\n"
        "<alias name=\"arial\" to=\"sans-serif\" />\n<alias name=\"sans-serif-bold\" to=\"sans-serif\" "
        "weight=\"700\" />\n"
        "<family lang=\"und-Thai\" variant=\"compact\">\n<font weight=\"400\" "
        "style=\"normal\">NotoSansThai-Regular.ttf</font>\n</family>\n"
        "<family lang=\"und-Thai\" variant=\"elegant\">\n<font weight=\"400\" "
        "style=\"normal\">NotoSerifThai-Regular.ttf</font>\n</family>\n"
        "<family lang=\"zh-Hans\">\n<font weight=\"400\" style=\"normal\" index=\"2\">NotoSansCJK-Regular.ttc"
        "</font>\n</family>\n<family lang=\"zh-Hant,zh-Bopo\">\n<font weight=\"400\" style=\"normal\" "
        "index=\"3\">/system/fonts/NotoSansCJK-Regular.ttc</font>\n</family>\n"
        "<family lang=\"ja\">\n<font weight=\"400\" style=\"normal\" index=\"0\">NotoSansCJK-Regular.ttc"
        "</font>\n</family>\n</familyset>\n");

    put("prices", "six", "$0.99|$1.99|$4.99|$9.99|$19.99|$49.99");
    // Still six fields, three of them empty; the 40 nines exceed the 31 characters a slot can
    // hold.
    put("prices", "odd", "|1,100 won||" + std::string(40, '9') + "|x|");
    return 0;
}
