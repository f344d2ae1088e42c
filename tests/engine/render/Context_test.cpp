// A lost GL context and memory pressure: every kind of GL object comes back
// with the same pixels, nothing piles up over many replacements, and trimmed
// textures return when drawn.
#include "engine/render/Label.h"
#include "engine/render/Program.h"
#include "engine/render/Sprite.h"
#include "engine/render/VertexSource.h"
#include "engine/scene/EngineLifecycle.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

// Swaps red and blue: a sprite drawn with it shows that the program is used.
const char* const kSwapFragment = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord).bgra * v_color;
}
)";

class ContextTest : public RenderTest {
protected:
    Sprite* place(Sprite* sprite, float x, float y) {
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    }

    // One of each kind of texture and a custom program, all on screen.
    void buildScene() {
        // Loaded from a file.
        const Image file(8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 0));
        Image checker = file;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = checker.getData() + (y * 8 + x) * 4;
                p[0] = uint8_t((x + y) % 2 ? 250 : 20);
                p[1] = uint8_t(30 * x);
                p[2] = uint8_t(30 * y);
                p[3] = 255;
            }
        ASSERT_TRUE(checker.saveToPNG(dir.path() + "checker.png", true));
        Sprite* fromFile = place(Sprite::create("checker.png"), 10, 10);
        ASSERT_NE(fromFile, nullptr);
        fromFile->setScale(10);

        // Made from data, then partly replaced: the change must survive too.
        Texture2D* made = quadrantTexture(40, 40);
        const std::vector<uint8_t> patch(10 * 10 * 4, 77);
        made->updateSubData(5, 5, 10, 10, patch.data());
        place(Sprite::createWithTexture(made), 200, 10);

        // Nearest filtering, scaled up: a lost setting would blur the edges.
        Texture2D* sharp = quadrantTexture(4, 4);
        sharp->setAliasTexParameters();
        place(Sprite::createWithTexture(sharp), 300, 10)->setScale(25);

        // A label (made from rasterised text) and a capture.
        Label* label = Label::createWithSystemFont("Quillora 123", "", 40);
        label->setColor(Color3B(20, 90, 200));
        place(label, 10, 200);
        Sprite* captured = Sprite::createWithTexture(quadrantTexture(30, 30));
        captured->setColor(Color3B(200, 200, 100));
        const Image capture = captureNode(captured, 2.0f);
        ASSERT_FALSE(capture.empty());
        place(Sprite::createWithTexture(Texture2D::createWithImage(capture)), 10, 300);

        // Programs built from sources, in one call and step by step.
        Sprite* swapped = place(Sprite::createWithTexture(quadrantTexture(40, 40)), 200, 300);
        swapped->setProgram(Program::createWithSources(kVertexSource, kSwapFragment));
        Program* stepwise = createRef<Program>([](Program& p) {
            if (p.initWithSources(kVertexSource, kSwapFragment)) {
                p.bindStandardAttribs();
                if (p.link()) p.updateUniforms();
            }
            return true;
        });
        place(Sprite::createWithTexture(quadrantTexture(40, 40)), 300, 300)->setProgram(stepwise);

        // A refillable texture: its owner gives the pixels again.
        owned = std::make_shared<std::vector<uint8_t>>(16 * 16 * 4, 0);
        for (size_t i = 0; i < owned->size(); i += 4) (*owned)[i] = (*owned)[i + 3] = 255;
        refills = 0;
        Texture2D* refillable =
            Texture2D::createRefillable(owned->data(), owned->size(), Texture2D::PixelFormat::RGBA8888, 16,
                                        16, [this, pixels = owned](Texture2D& t) {
                                            ++refills;
                                            t.updateSubData(0, 0, 16, 16, pixels->data());
                                        });
        place(Sprite::createWithTexture(refillable), 400, 300)->setScale(4);
    }

    std::shared_ptr<std::vector<uint8_t>> owned;
    int refills = 0;
};

TEST_F(ContextTest, EveryKindOfObjectComesBackWithTheSamePixels) {
    buildScene();
    const Image before = frame();
    const size_t programs = Program::liveCount();
    const Texture2D::Counts countsBefore = Texture2D::counts();

    ASSERT_TRUE(platform->replaceContext());
    // The new frame shows the same state at once, before any step.
    EXPECT_TRUE(platform->screenshot().pixels() == before.pixels()) << "not redrawn in the new context";
    EXPECT_TRUE(frame().pixels() == before.pixels());
    EXPECT_EQ(refills, 1);

    // Many replacements leave no objects behind and make no new ones.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(platform->replaceContext());
    EXPECT_TRUE(frame().pixels() == before.pixels());
    EXPECT_EQ(Program::liveCount(), programs);
    const Texture2D::Counts countsAfter = Texture2D::counts();
    EXPECT_EQ(countsAfter.live, countsBefore.live);
    EXPECT_EQ(countsAfter.resident, countsBefore.resident);
    EXPECT_EQ(countsAfter.keptBytes, countsBefore.keptBytes);
}

TEST_F(ContextTest, WorkAfterAReplacementUsesTheNewContext) {
    buildScene();
    frame();
    ASSERT_TRUE(platform->replaceContext());

    // New textures, updates, captures and new programs all work in the new context.
    Texture2D* late = solidTexture(20, 20, kGreen);
    const std::vector<uint8_t> red(5 * 5 * 4, 255);
    std::vector<uint8_t> patch = red;
    for (size_t i = 0; i < patch.size(); i += 4) patch[i + 1] = patch[i + 2] = 0;
    late->updateSubData(0, 0, 5, 5, patch.data());
    place(Sprite::createWithTexture(late), 600, 600);
    Sprite* swapped = place(Sprite::createWithTexture(solidTexture(10, 10, kRed)), 600, 700);
    swapped->setProgram(Program::createWithSources(kVertexSource, kSwapFragment));
    const Image f = frame();
    EXPECT_TRUE(near(at(f, 610, 610), kGreen));
    EXPECT_TRUE(near(at(f, 601, 618), kRed));
    EXPECT_TRUE(near(at(f, 605, 705), kBlue)) << "program built after the replacement";

    const Image capture = captureNode(swapped, 1.0f);
    ASSERT_EQ(capture.getWidth(), 10);
    EXPECT_TRUE(near(pixel(capture, 5, 5), kBlue));
}

TEST_F(ContextTest, TrimmedTexturesComeBackWhenDrawnAndTheFrameStaysTheSame) {
    buildScene();
    // A picture that is loaded but not on screen, and one on screen.
    Sprite* hidden = place(Sprite::create("checker.png"), 500, 900);
    hidden->setVisible(false);
    Sprite* offCache = Sprite::createWithTexture(solidTexture(64, 64, kBlue));
    place(offCache, 500, 1000)->setVisible(false);
    const Image before = frame();
    const Texture2D::Counts full = Texture2D::counts();

    platform->trimMemory();
    EXPECT_FALSE(offCache->getTexture()->isResident()) << "a texture not on screen stays in GL";
    const Texture2D::Counts trimmed = Texture2D::counts();
    EXPECT_LT(trimmed.residentBytes, full.residentBytes);
    EXPECT_TRUE(frame().pixels() == before.pixels());

    offCache->setVisible(true);
    const Image shown = frame();
    EXPECT_TRUE(near(at(shown, 520, 1020), kBlue));
    EXPECT_TRUE(offCache->getTexture()->isResident());
}

TEST_F(ContextTest, TheTextureCacheForgetsOnlyImagesNothingUses) {
    const Image image(4, 4, 4, std::vector<uint8_t>(64, 200));
    ASSERT_TRUE(image.saveToPNG(dir.path() + "used.png", true));
    ASSERT_TRUE(image.saveToPNG(dir.path() + "unused.png", true));
    place(Sprite::create("used.png"), 0, 0);
    ASSERT_NE(TextureCache::getInstance()->addImage("unused.png"), nullptr);
    frame();  // the autorelease pool lets go of the new textures

    trimMemory(0);
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("used.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("unused.png"), nullptr);
}

}  // namespace
}  // namespace rendertest
