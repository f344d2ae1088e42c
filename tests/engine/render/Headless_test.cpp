// Headless backend: llvmpipe without a display, frames stepped by the
// director, injected input reaching listeners, singletons reset by setUp.
#include <GLES2/gl2.h>

#include "engine/event/Event.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

namespace rendertest {
namespace {

// No fixture and no setUp here: the GL context and the screenshot have to work from the
// constructor alone.
TEST(HeadlessPlatformGL, RunsOnLlvmpipeWithoutADisplay) {
    // Both variables go before the platform is built, so its constructor finds no display to
    // connect to. The change holds for the whole process and is not undone at the end of the test.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    HeadlessPlatform platform;
    ASSERT_TRUE(platform.hasGL());
    // glGetString gives null when no context is current. The assertion below has to stop the test
    // then, because building a std::string from null is undefined.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(std::string(renderer).find("llvmpipe"), std::string::npos) << renderer;
    // The frame is the design size.
    Image frame = platform.screenshot();
    EXPECT_EQ(frame.getWidth(), 720);
    EXPECT_EQ(frame.getHeight(), 1280);
}

// The platform and its directory die at the end of each round, the platform first, so every round
// starts on a new GL context. State left over from the context before it would show as a wrong
// pixel in the second or third round.
TEST(HeadlessPlatformGL, PlatformsOneAfterAnotherEachDraw) {
    for (int round = 0; round < 3; ++round) {
        testsupport::TempDir dir;
        HeadlessPlatform platform;
        ASSERT_TRUE(platform.hasGL());
        platform.setUp({dir.path()}, dir.path());
        Scene* scene = Scene::create();
        Sprite* s = Sprite::createWithColor(Color3B(0, 255, 0), Size(10, 10));
        s->setPosition(5, 5);
        scene->addChild(s);
        Director::getInstance()->runWithScene(scene);
        platform.step(1);
        // The engine's y goes up from the bottom and image rows go down from the top, so y = 5 is
        // row 1280 - 1 - 5 = 1274, inside the 10 x 10 sprite.
        EXPECT_TRUE(near(pixel(platform.screenshot(), 5, 1274), kGreen)) << "round " << round;
    }
}

class HeadlessInput : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform->step(1);  // the scene enters
        // An empty node is enough: it only gives the listeners a place in the scene graph.
        Node* target = Node::create();
        scene->addChild(target);
        auto* touches = EventListenerTouchOneByOne::create();
        // Returning true claims the touch. A listener that does not claim it is sent no moved or
        // ended for that touch.
        touches->onTouchBegan = [this](Touch* t, Event*) {
            log.push_back("began " + describe(t));
            return true;
        };
        touches->onTouchMoved = [this](Touch* t, Event*) { log.push_back("moved " + describe(t)); };
        touches->onTouchEnded = [this](Touch* t, Event*) { log.push_back("ended " + describe(t)); };
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode k, Event*) { log.push_back("down " + std::to_string(int(k))); };
        keys->onKeyReleased = [this](KeyCode k, Event*) { log.push_back("up " + std::to_string(int(k))); };
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        events->addEventListenerWithSceneGraphPriority(touches, target);
        events->addEventListenerWithSceneGraphPriority(keys, target);
    }
    // Reads the frame counter at the moment of the callback, so an entry such as "0 360,640 @7"
    // tells in which frame the event arrived. Coordinates are cut to whole numbers.
    std::string describe(Touch* t) {
        return std::to_string(t->getID()) + " " + std::to_string(int(t->getLocation().x)) + "," +
               std::to_string(int(t->getLocation().y)) + " @" +
               std::to_string(Director::getInstance()->getTotalFrames());
    }
    std::vector<std::string> log;
};

TEST_F(HeadlessInput, TapIsDownAFrameAndUp) {
    const unsigned start = Director::getInstance()->getTotalFrames();
    platform->tap(Vec2(360, 640));
    // The touch begins before the counter moves on and ends one frame later, so the expected
    // numbers are built from the count read before the tap.
    const std::string f0 = std::to_string(start), f1 = std::to_string(start + 1);
    EXPECT_EQ(log, (std::vector<std::string>{"began 0 360,640 @" + f0, "ended 0 360,640 @" + f1}));
}

TEST_F(HeadlessInput, DragMovesOncePerFrameToTheEnd) {
    const unsigned start = Director::getInstance()->getTotalFrames();
    // Four steps over (100, 200) move by (25, 50) each: 125,150 first and 200,300 last. One began,
    // four moved and one ended make the six entries, and the end falls in the frame of the last
    // move.
    platform->drag(2, Vec2(100, 100), Vec2(200, 300), 4);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "began 2 100,100 @" + std::to_string(start));
    EXPECT_EQ(log[1], "moved 2 125,150 @" + std::to_string(start + 1));
    EXPECT_EQ(log[4], "moved 2 200,300 @" + std::to_string(start + 4));
    EXPECT_EQ(log[5], "ended 2 200,300 @" + std::to_string(start + 4));
}

TEST_F(HeadlessInput, BackKeyIsPressedAndReleased) {
    platform->backKey();
    EXPECT_EQ(log, (std::vector<std::string>{"down 6", "up 6"}));
}

TEST_F(RenderTest, SetUpResetsTheEngineSingletons) {
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(solidTexture(4, 4, kRed), Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4)), "x.webp");
    platform->step(3);
    const unsigned frames = Director::getInstance()->getTotalFrames();
    // Shows that the counter had left zero; without this the check for zero after setUp would
    // prove nothing.
    EXPECT_GE(frames, 3u);
    // A second directory, so that the writable path tells the new setUp from the fixture's own.
    testsupport::TempDir other;
    platform->setUp({other.path()}, other.path());
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("x.webp"), nullptr);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 0u);
    EXPECT_EQ(Director::getInstance()->getRenderer(), platform->renderer());
    EXPECT_EQ(FileUtils::getInstance()->getWritablePath(), other.path());
}

TEST(HeadlessPlatformNoGL, StepsAndInputWorkWithoutDrawing) {
    testsupport::TempDir dir;
    // With false the platform makes no GL context: its renderer is null and screenshots are empty,
    // while the director still counts frames.
    HeadlessPlatform platform(false);
    platform.setUp({dir.path()}, dir.path());
    EXPECT_FALSE(platform.hasGL());
    EXPECT_EQ(platform.renderer(), nullptr);
    Director::getInstance()->runWithScene(Scene::create());
    platform.step(5);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 5u);
    EXPECT_TRUE(platform.screenshot().empty());
    platform.tap(Vec2(1, 1));  // nobody listens: nothing happens, nothing breaks
}

}  // namespace
}  // namespace rendertest
