// The pack's other files: the sounds decode, the gray program compiles and
// draws gray, both item animations load and end, and the logo, agreement
// images and font licence are there.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/render/Program.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/content/ContentFixture.h"

namespace contenttest {
namespace {

// Puts packaged media to real use and measures the outcome. decodeMp3 runs a sound through mpg123
// and condenses it into a Decoded, from which the sound test derives length and loudness. The
// shader and animation tests add a node to the running scene, step the headless platform and then
// read back a screenshot or a count kept by a listener. The last test only loads files and looks
// at their sizes or contents.
class Media : public ContentTest {};

struct Decoded {
    long rate = 0;
    int channels = 0;
    // Samples per channel, so frames / rate is the length in seconds whatever the number of
    // channels.
    size_t frames = 0;
    int peak = 0;
    // Empty when the stream was decoded to its end; the other fields are only meaningful then.
    std::string error;
};

Decoded decodeMp3(const std::string& path) {
    Decoded d;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return d.error = "mpg123_new", d;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    int encoding = 0;
    if (mpg123_open(h, path.c_str()) != MPG123_OK ||
        mpg123_getformat(h, &d.rate, &d.channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16) {
        d.error = mpg123_strerror(h);
        mpg123_delete(h);
        return d;
    }
    // mpg123_read counts in bytes (8192 here) while the loop works on 16-bit samples, hence the
    // divisions by 2. A full stereo buffer is 4096 samples, or 2048 frames.
    short buffer[4096];
    size_t bytes = 0;
    int rc;
    // MPG123_DONE may arrive together with the last decoded bytes, so that chunk is still measured
    // before the loop breaks. Any other code, such as a format change midway, ends the loop and
    // becomes the error.
    while ((rc = mpg123_read(h, reinterpret_cast<unsigned char*>(buffer), sizeof buffer, &bytes)) ==
               MPG123_OK ||
           (rc == MPG123_DONE && bytes > 0)) {
        for (size_t i = 0; i < bytes / 2; ++i) d.peak = std::max(d.peak, std::abs(int(buffer[i])));
        d.frames += bytes / 2 / size_t(d.channels);
        if (rc == MPG123_DONE) break;
    }
    if (rc != MPG123_DONE && rc != MPG123_OK) d.error = mpg123_plain_strerror(rc);
    mpg123_close(h);
    mpg123_delete(h);
    return d;
}

TEST_F(Media, BothSoundsDecodeAsShortAudibleEffects) {
    for (const char* name : {"snd/button.mp3", "snd/popup.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(name);
        ASSERT_FALSE(path.empty());
        const Decoded d = decodeMp3(path);
        ASSERT_EQ(d.error, "");
        ASSERT_GT(d.rate, 0);
        // The cast keeps this from being an integer division, which would give 0 for any sound
        // shorter than a second. For example, 22050 frames at 44100 Hz give 0.5.
        const double seconds = double(d.frames) / d.rate;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 1.0);
        // Roughly 9% of the 16-bit full scale of 32767, so a silent or nearly silent file fails.
        EXPECT_GT(d.peak, 3000);
    }
}

TEST_F(Media, TheGrayProgramDrawsLumaAndKeepsAlpha) {
    eng::Program* gray = eng::Program::createWithFilenames("raw/vertex.vsh", "raw/gray.fsh");
    ASSERT_NE(gray, nullptr);
    ASSERT_TRUE(gray->isUsable()) << gray->getLog();
    // Opaque pure red on the left half, half-transparent white on the right.
    std::vector<uint8_t> px(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(size_t(y) * 64 + x) * 4];
            if (x < 32) {
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
            } else {
                p[0] = p[1] = p[2] = 255, p[3] = 128;
            }
        }
    eng::Texture2D* texture =
        eng::Texture2D::createWithData(px.data(), px.size(), eng::Texture2D::PixelFormat::RGBA8888, 64, 32);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    sprite->setProgram(gray);
    sprite->setPosition(eng::Vec2(360, 640));
    eng::Director::getInstance()->getRunningScene()->addChild(sprite);
    platform->step(1);
    const eng::Image frame = platform->screenshot();
    uint8_t left[4], right[4];
    // The samples lie 16 pixels either side of the sprite's centre, in the middle of each 32-pixel
    // half and away from the edge between them. 1279 - 640 = 639 turns a height counted from the
    // bottom into an image row.
    frame.pixelAt(360 - 16, 1279 - 640, left);
    frame.pixelAt(360 + 16, 1279 - 640, right);
    EXPECT_NEAR(left[0], 76, 3);  // 0.299 of full red
    EXPECT_EQ(left[0], left[1]);
    EXPECT_EQ(left[1], left[2]);
    // White at half alpha over the black frame: half of white.
    EXPECT_NEAR(right[0], 128, 4);
    EXPECT_EQ(right[0], right[2]);
}

TEST_F(Media, BothItemAnimationsLoadPlayAboutASecondAndEnd) {
    EXPECT_EQ(eng::SkeletonAnimation::validate("ani/item.json", "ani/item.atlas"), "");
    for (const char* name : {"brush", "spray"}) {
        SCOPED_TRACE(name);
        eng::SkeletonAnimation* anim =
            eng::SkeletonAnimation::createWithJsonFile("ani/item.json", "ani/item.atlas");
        ASSERT_NE(anim, nullptr);
        const float duration = anim->getAnimationDuration(name);
        EXPECT_GE(duration, 0.5f);
        EXPECT_LE(duration, 1.5f);
        int completions = 0;
        anim->setCompleteListener([&](const std::string& which) {
            EXPECT_EQ(which, name);
            ++completions;
        });
        anim->setPosition(eng::Vec2(360, 693));
        eng::Director::getInstance()->getRunningScene()->addChild(anim);
        ASSERT_TRUE(anim->setAnimation(0, name, false));
        // Frames at 60 per second: a duration of 1.0 s gives 60, so nothing may have completed
        // after 58 steps and exactly one completion is due by 62. The margin of two frames on each
        // side absorbs rounding.
        const int frames = int(std::ceil(duration * 60));
        platform->step(frames - 2);
        EXPECT_EQ(completions, 0) << "ended early";
        platform->step(4);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(anim->isPlaying());
        // The listener refers to locals of this loop pass, so the node leaves the scene before
        // they go out of scope.
        anim->removeFromParent();
    }
}

TEST_F(Media, LogoAgreementImagesAndLicenceAreThere) {
    const eng::Image logo = image("etc/CI_vantrel.png");
    EXPECT_GT(logo.getWidth(), 100);
    EXPECT_LE(logo.getWidth(), 720);
    const eng::Image board = image("agree/Board.png");
    EXPECT_EQ(board.getWidth(), 720);
    EXPECT_EQ(board.getHeight(), 1280);
    const eng::Image service = image("agree/CheckButton_Service.png");
    const eng::Image privacy = image("agree/CheckButton_Privacy.png");
    EXPECT_EQ(service.getWidth(), privacy.getWidth());
    EXPECT_LE(service.getWidth(), 720 - 40);
    // image() drops the result of the load, so a failure can only be seen in the image it returns.
    for (const char* name :
         {"agree/InBoard.png", "agree/LinkButton.png", "agree/OkButton.png", "agree/Check.png"})
        EXPECT_FALSE(image(name).empty()) << name;
    const std::vector<uint8_t> licence = asset("LICENSE-NotoColorEmoji.txt");
    EXPECT_NE(std::string(licence.begin(), licence.end()).find("SIL Open Font License"), std::string::npos);
}

}  // namespace
}  // namespace contenttest
