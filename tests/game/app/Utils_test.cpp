// Sound effects under the sound setting, numbers grouped by thousands, and
// the gray program's pixels.
#include "game/app/Utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/app/GameData.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"

using testsupport::AppHarness;

// The two arithmetic tests run tables of inputs through plain functions, while the effect and gray
// program tests need an AppHarness around them. For effects, the fixture puts stub files first in
// the search paths, and the tests then read what the audio engine recorded. For the gray program,
// a strip of colours is drawn into an image and its channels are compared texel by texel. The
// audio engine and the file utilities are singletons, so the fixture clears the played list before
// each of its tests.
TEST(SaturatingAdd, SumsPastTheInt32RangeStayAtItsEnd) {
    const struct {
        int32_t have, add, sum;
    } cases[] = {{100, 1000, 1100},
                 {INT32_MAX - 10, 1000, INT32_MAX},
                 {INT32_MAX, INT32_MAX, INT32_MAX},
                 {INT32_MIN + 5, -10, INT32_MIN},
                 {-5, 10, 5}};
    for (const auto& c : cases) EXPECT_EQ(ex_addSaturating(c.have, c.add), c.sum) << c.have << " + " << c.add;
}

TEST(CommaNumbers, DigitsAreGroupedByThreeFromTheRight) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {100, "100"},
                 {999, "999"},
                 {1000, "1,000"},
                 {12345, "12,345"},
                 {25000, "25,000"},
                 {100000, "100,000"},
                 {123456, "123,456"},
                 {1234567, "1,234,567"},
                 {2147483647, "2,147,483,647"}};
    for (const auto& c : cases) {
        // The longest case, "2,147,483,647", has 13 characters, so with its terminator it fills
        // these 14 bytes exactly.
        char buffer[14];
        // The filler makes a missing terminator visible: without it, a stray zero already on the
        // stack could end the string by luck.
        std::memset(buffer, 'x', sizeof buffer);
        ex_getCommaNumberString(c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

namespace {

// Effect files the recording backend can open, ahead of the content pack.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        // An ofstream does not create missing directories, so snd has to exist before the stub
        // files are written.
        std::filesystem::create_directories(dir.path() + "snd");
        for (const char* name : {"snd/button.mp3", "snd/popup.mp3"})
            std::ofstream(dir.path() + name) << "mp3";
        std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
        paths.insert(paths.begin(), dir.path());
        eng::FileUtils::getInstance()->setSearchPaths(paths);
        eng::AudioEngine::getInstance()->clearPlayed();
    }
    // Members are constructed before SetUp runs, so the harness is already in place when SetUp
    // changes the search paths.
    AppHarness app;
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(Effects, PlayOnlyWhileTheSoundSettingIsExactlyOne) {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    // Full volume is set so that the 0.5 recorded further down can't be a leftover, and so that a
    // muted call which changed the volume would show.
    audio->setEffectsVolume(1.0f);
    // 2 and -1 are nonzero, so a plain truth test of the setting would wrongly let them play.
    for (signed char setting : {0, 2, -1}) {
        ex_cInfo[1] = setting;
        playEffect("snd/button.mp3");
        playEffect("snd/popup.mp3");
    }
    EXPECT_TRUE(audio->played().empty());
    EXPECT_EQ(audio->getEffectsVolume(), 1.0f);

    ex_cInfo[1] = 1;
    playEffect("snd/button.mp3");
    // This must be an ASSERT, because the next line indexes the list and would read past the end
    // of an empty one.
    ASSERT_EQ(audio->played().size(), 1u);
    const eng::PlayedEffect& e = audio->played()[0];
    EXPECT_EQ(e.path, "snd/button.mp3");
    EXPECT_EQ(e.volume, 0.5f);
    EXPECT_EQ(e.pitch, 1.0f);
    EXPECT_EQ(e.pan, 0.0f);
    EXPECT_EQ(e.gain, 1.0f);
}

TEST_F(Effects, ReleaseUnloadsBothEffectsInOrder) {
    // Nothing is played first, so the unloading can't depend on an effect having been used.
    releaseAllEffect();
    EXPECT_EQ(eng::AudioEngine::getInstance()->unloaded(),
              (std::vector<std::string>{"snd/button.mp3", "snd/popup.mp3"}));
}

namespace {

// A 4 x 1 texture of the given colours (RGBA), drawn with `program` and captured.
eng::Image drawStrip(const std::vector<eng::Color4B>& colours, eng::Program* program) {
    std::vector<uint8_t> pixels;
    for (const auto& c : colours) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    // The width is the number of colours, so five colours give a 5 x 1 strip in which pixel x
    // shows colour x.
    eng::Texture2D* texture = eng::Texture2D::createWithData(
        pixels.data(), pixels.size(), eng::Texture2D::PixelFormat::RGBA8888, int(colours.size()), 1);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    if (program) sprite->setProgram(program);
    return eng::captureNode(sprite, 1.0f);
}

// Returns the red channel as the gray level, after checking that neighbouring channels differ by
// at most 1 to allow for rounding.
int gray(const eng::Image& image, int x, uint8_t* alpha = nullptr) {
    uint8_t p[4];
    image.pixelAt(x, 0, p);
    EXPECT_NEAR(p[0], p[1], 1) << "x " << x;
    EXPECT_NEAR(p[1], p[2], 1) << "x " << x;
    if (alpha) *alpha = p[3];
    return p[0];
}

}  // namespace

TEST(GrayProgram, DrawsTheTextureInGrayKeepingItsBrightnessOrder) {
    AppHarness::Options options;
    options.withGL = true;
    options.launch = false;
    AppHarness app(options);
    ASSERT_TRUE(app.platform().hasGL());

    eng::Program* program = ex_getGLProgram();
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->isUsable()) << program->getLog();
    // This reference keeps the program alive across the draws, which the sharing check on the next
    // line relies on.
    eng::RefPtr<eng::Program> held = program;
    EXPECT_EQ(ex_getGLProgram(), program) << "callers share the program while it is held";

    const std::vector<eng::Color4B> colours = {
        {255, 255, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 0}};
    const eng::Image image = drawStrip(colours, program);
    ASSERT_EQ(image.getWidth(), 5);
    uint8_t alpha = 0;
    const int white = gray(image, 0, &alpha), green = gray(image, 1), red = gray(image, 2),
              blue = gray(image, 3);
    EXPECT_EQ(alpha, 255);
    EXPECT_GE(white, 254);
    EXPECT_GT(green, red);
    EXPECT_GT(red, blue);
    EXPECT_GT(blue, 0);
    gray(image, 4, &alpha);
    EXPECT_EQ(alpha, 0) << "a transparent texel stays transparent";

    // The same texture with the default program keeps its colours.
    const eng::Image plain = drawStrip(colours, nullptr);
    uint8_t p[4];
    // Texel 2 is opaque red, so a high red and a low green show that no gray conversion took
    // place.
    plain.pixelAt(2, 0, p);
    EXPECT_GT(p[0], 250);
    EXPECT_LT(p[1], 5);

    // Once nothing holds it, it is freed and the next call builds a working one.
    held.reset();
    // Drained after the reset, so that references still waiting in the pool are dropped too before
    // the program is asked for again.
    eng::AutoreleasePool::instance().drain();
    eng::Program* next = ex_getGLProgram();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isUsable());
    gray(drawStrip(colours, next), 0, &alpha);
    EXPECT_EQ(alpha, 255);
}
