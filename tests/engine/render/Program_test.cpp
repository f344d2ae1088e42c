// Shader programs from GLSL files: the gray program draws gray, broken or
// missing sources are logged and draw nothing, without crashing.
#include "engine/render/Program.h"

#include <fstream>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/render/VertexSource.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

// Luma with the usual weights; alpha kept.
const char* const kGray = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(g, g, g, c.a);
}
)";

// Runs each test with a directory for shader files and a log sink that collects errors, so a test
// can check both what was drawn and what was reported.
class ProgramTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // An ofstream does not create directories: without this one, write() would fail silently
        // and the shaders would not be found.
        FileUtils::getInstance()->createDirectory(dir.path() + "raw");
        setLogSink([this](LogLevel level, const std::string& tag, const std::string& msg) {
            if (level == LogLevel::Error) errors.push_back(tag + ": " + msg);
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to go before the fixture is
        // destroyed. Errors logged during the base class's TearDown are no longer collected.
        setLogSink(nullptr);
        RenderTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // program reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir.path() + name) << text; }
    // A red sprite and a green one beside it, the red one drawn with `program`.
    Image drawWith(Program* program) {
        // The blue backdrop makes a sprite that draws nothing recognisable: its place stays blue.
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        Sprite* red = Sprite::createWithTexture(solidTexture(40, 40, kRed));
        red->setProgram(program);
        red->setPosition(100, 100);
        scene->addChild(red);
        Sprite* green = Sprite::createWithTexture(solidTexture(40, 40, kGreen));
        green->setPosition(200, 100);
        scene->addChild(green);
        return frame();
    }
    // Error messages only, each as "tag: message", in the order they were logged.
    std::vector<std::string> errors;
};

TEST_F(ProgramTest, GrayProgramFromFilesDrawsTheTextureInGray) {
    write("raw/vertex.vsh", kVertexSource);
    write("raw/gray.fsh", kGray);
    Program* gray = Program::createWithFilenames("raw/vertex.vsh", "raw/gray.fsh");
    ASSERT_TRUE(gray->isUsable()) << gray->getLog();
    // GL reports -1 for a uniform that the linked program does not have, so 0 is a valid location.
    EXPECT_GE(gray->getMVPLocation(), 0);
    EXPECT_GE(gray->getSamplerLocation(), 0);
    Image f = drawWith(gray);
    EXPECT_TRUE(near(at(f, 100, 100), Rgba{76, 76, 76, 255}));  // 0.299 * 255
    EXPECT_TRUE(near(at(f, 200, 100), kGreen));                 // other sprites keep the default program
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProgramTest, GrayProgramKeepsAlphaAndTint) {
    write("raw/vertex.vsh", kVertexSource);
    write("raw/gray.fsh", kGray);
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    Sprite* s = Sprite::createWithTexture(solidTexture(40, 40, Rgba{255, 255, 255, 255}));
    s->setProgram(Program::createWithFilenames("raw/vertex.vsh", "raw/gray.fsh"));
    s->setColor(Color3B(0, 255, 0));  // tint to green, then gray: 0.587
    s->setOpacity(128);
    s->setPosition(100, 100);
    scene->addChild(s);
    // The tint leaves (0, 255, 0), whose gray is 0.587 * 255 = 150. At opacity 128 over black that
    // gives 75; a shader that dropped the alpha would give 150.
    EXPECT_TRUE(near(at(frame(), 100, 100), Rgba{75, 75, 75, 255}, 2));  // 150 * 128 / 255
}

TEST_F(ProgramTest, BrokenOrMissingSourcesAreLoggedAndDrawNothing) {
    write("raw/vertex.vsh", kVertexSource);
    write("raw/broken.fsh", "void main() { gl_FragColor = undefined_thing; }");
    write("raw/broken.vsh", "attribute vec4 a_position; void main() { gl_Position = a_position }");
    // The text in logged has to occur in the first error, so the cases also fix the order of the
    // checks: a missing file is reported before a broken shader is compiled, and the vertex shader
    // before the fragment shader.
    struct Case {
        const char *vertex, *fragment, *logged;
    } cases[] = {
        {"raw/vertex.vsh", "raw/broken.fsh", "fragment shader"},
        {"raw/broken.vsh", "raw/gray.fsh", "not found"},  // gray.fsh is not written in this test
        {"raw/broken.vsh", "raw/broken.fsh", "vertex shader"},
        {"raw/missing.vsh", "raw/broken.fsh", "raw/missing.vsh"},
    };
    for (const Case& c : cases) {
        // All cases share one fixture. Without clearing, errors[0] would belong to the first case,
        // and sprites from earlier cases would still be in the scene.
        errors.clear();
        scene->removeAllChildren();
        Program* program = Program::createWithFilenames(c.vertex, c.fragment);
        // A failed program is still an object, so callers test isUsable() and not the pointer.
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->isUsable());
        ASSERT_FALSE(errors.empty()) << c.vertex << " + " << c.fragment;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(errors[0].rfind("render: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
        Image f = drawWith(program);
        EXPECT_TRUE(near(at(f, 100, 100), kBlue)) << "the sprite with the broken program drew";
        // The green sprite proves that the frame itself was drawn and that one bad program does
        // not stop the sprites after it.
        EXPECT_TRUE(near(at(f, 200, 100), kGreen));
    }
}

TEST_F(ProgramTest, CompileErrorTextReachesTheLog) {
    Program* program = Program::createWithSources(kVertexSource, "void main() { gl_FragColor = nope; }");
    EXPECT_FALSE(program->isUsable());
    // Exactly one error: a failed compile is not followed by a second message about linking.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nope"), std::string::npos) << errors[0];  // the compiler names the culprit
}

TEST_F(ProgramTest, UntexturedSpriteWithACustomProgramSamplesWhite) {
    Program* gray = Program::createWithSources(kVertexSource, kGray);
    // This sprite has no texture, yet the shader multiplies by a texture sample. The sample has to
    // be white for the red to survive as 0.299 * 255 = 76; a black one would give 0.
    Sprite* s = Sprite::createWithColor(Color3B(255, 0, 0), Size(40, 40));
    s->setProgram(gray);
    s->setPosition(100, 100);
    scene->addChild(s);
    EXPECT_TRUE(near(at(frame(), 100, 100), Rgba{76, 76, 76, 255}));
}

// Uses a plain TEST because it builds its own platform without GL.
TEST(ProgramWithoutGL, ProgramsAreUnusableAndDefaultsAreNull) {
    HeadlessPlatform platform(false);
    EXPECT_FALSE(platform.hasGL());
    EXPECT_EQ(Program::getDefault(), nullptr);
    Program* p = Program::createWithSources(kVertexSource, kGray);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isUsable());
    // Sprites still build and keep their sizes.
    Texture2D* t = solidTexture(30, 20, kRed);
    ASSERT_NE(t, nullptr);
    // The texture keeps its size but has no GL object, and 0 is the name GL never gives to one.
    EXPECT_EQ(t->getName(), 0u);
    EXPECT_EQ(Sprite::createWithTexture(t)->getContentSize(), Size(30, 20));
    EXPECT_TRUE(captureNode(Sprite::createWithTexture(t)).empty());
}

}  // namespace
}  // namespace rendertest
