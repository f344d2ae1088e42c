// The quillora runner headless with --photo: a script opens the import popup,
// picks an empty slot, the host's gallery answers with the photo fitted to
// 600 x 600, the import writes its files, and the slot opens on the board.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "tests/support/TempDir.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 900 x 700 JPEG: a sky-blue upper half and a dark green lower half, with a
// red square in the middle (inside the centred 700 x 700 square).
bool writeJpeg(const std::string& path) {
    const int w = 900, h = 700;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
            const bool square = x >= 350 && x < 550 && y >= 250 && y < 450;
            p[0] = square ? 220 : y < 350 ? 110 : 20;
            p[1] = square ? 30 : y < 350 ? 170 : 90;
            p[2] = square ? 40 : y < 350 ? 230 : 30;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[size_t(info.next_scanline) * w * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return true;
}

}  // namespace

TEST(ImportRun, AHeadlessRunImportsThePhotoAndOpensItOnTheBoard) {
    testsupport::TempDir dir;
    const std::string photo = dir.path() + "photo.jpg", writable = dir.path() + "save/";
    ASSERT_TRUE(writeJpeg(photo));
    // Not the first launch: the board then asks for its banner when it is shown.
    ASSERT_EQ(std::system(("mkdir -p " + writable).c_str()), 0);
    std::ofstream(writable + "quillorainfo.dat", std::ios::binary) << std::string("\0\1\0\0\0\0", 6);
    const std::string script = dir.path() + "script.txt";
    // The import button, then the top-left slot of the list as it opens (slot 48).
    std::ofstream(script) << "frames 400\n"
                             "tap 540 54\n"
                             "frames 52\n"
                             "tap 180 855\n"
                             "settle\n"
                             "frames 60\n"
                             "screenshot imported\n"
                             "tap 180 855\n"
                             "frames 150\n";
    const std::string cmd = testsupport::quilloraCommand() + " --headless --photo " + photo + " --script " +
                            script + " --writable " + writable + " --host-log " + dir.path() +
                            "host.log --screenshots " + dir.path() + " --content " +
                            testsupport::contentDir() + " >" + dir.path() + "out.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir.path() + "out.txt");

    // The gallery's photo, fitted to 600 x 600, made the picture image; the
    // delivered photo itself is gone once the import ended.
    eng::Image image;
    ASSERT_TRUE(image.initWithImageFile(writable + "importimg_48.png")) << image.error();
    EXPECT_EQ(image.getWidth(), 600);
    EXPECT_EQ(image.getHeight(), 600);
    EXPECT_FALSE(std::ifstream(writable + "importimg_tmp_48.png").good());

    // The picture: the red square sits in the middle of the mosaic.
    const std::string picture = slurp(writable + "importimg_48.dat");
    ASSERT_GE(picture.size(), 5633u);
    const int k = uint8_t(picture[2]);
    EXPECT_EQ(picture.size(), size_t(5628 + 5 * k));
    const uint8_t middle = uint8_t(picture[size_t(3 + 5 * k + 37 * 75 + 37)]);
    ASSERT_LT(middle, k);
    EXPECT_GT(uint8_t(picture[size_t(3 + 3 * middle)]), 150);  // red
    EXPECT_LT(uint8_t(picture[size_t(4 + 3 * middle)]), 100);  // little green
    eng::Image thumb;
    ASSERT_TRUE(thumb.initWithImageFile(writable + "importimg_thum_48.png")) << thumb.error();
    EXPECT_EQ(thumb.getWidth(), 200);

    // The second touch opened the picture on the board, which asks for its banner.
    const std::string log = slurp(dir.path() + "host.log");
    const size_t gallery = log.find("doGalleryCall 48");
    ASSERT_NE(gallery, std::string::npos) << log;
    EXPECT_NE(log.find("doBannerAdOn", gallery), std::string::npos) << log;
    EXPECT_EQ(log.find("doToastMessage"), std::string::npos) << log;
}

TEST(ImportRun, APhotoThatCannotBeReadIsRefusedBeforeTheRun) {
    testsupport::TempDir dir;
    const std::string cmd = testsupport::quilloraCommand() + " --headless --frames 1 --photo " + dir.path() +
                            "missing.jpg >" + dir.path() + "out.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2);
    EXPECT_NE(slurp(dir.path() + "out.txt").find("--photo: cannot read"), std::string::npos);
}
