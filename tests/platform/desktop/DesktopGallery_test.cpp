// The desktop window's part in the stand-in gallery: a file dropped onto the
// window reaches onDropFile, and a back key that onBackKey takes (press and
// release) never reaches the game.
#include <gtest/gtest.h>

#ifdef QUILLORA_HAVE_DESKTOP

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/event/Event.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/Desktop.h"
#include "tests/support/TempDir.h"

namespace {

using namespace eng;

// Pushes made-up SDL events into an offscreen window and checks whether the host's callbacks or
// the game's scene receives them. The callbacks use the fixture's own members: a test sets
// takeBack to choose the answer for the back key and reads the dropped paths from dropped. A
// keyboard listener on the running scene counts the presses and releases that get past the host.
// Pushing only queues an event, so runOnce has to follow before a result is checked.
class DesktopGallery : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads the driver names when its subsystems start, so they are set before open.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        DesktopPlatform::Options options;
        options.vsync = false;
        options.audio = false;
        options.onDropFile = [this](const std::string& path) { dropped.push_back(path); };
        options.onBackKey = [this] { return takeBack; };
        ASSERT_TRUE(desktop.open(options)) << desktop.error();
        desktop.setUp({dir.path()}, dir.path());
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode, Event*) { ++gamePressed; };
        keys->onKeyReleased = [this](KeyCode, Event*) { ++gameReleased; };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
        ASSERT_TRUE(desktop.runOnce());
    }
    // Runs before the fixture's members are destroyed, so the engine shuts down while the platform
    // still exists.
    void TearDown() override { eng::shutDownEngine(); }

    static void key(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }

    testsupport::TempDir dir;
    DesktopPlatform desktop;
    std::vector<std::string> dropped;
    bool takeBack = false;
    int gamePressed = 0, gameReleased = 0;
};

}  // namespace

TEST_F(DesktopGallery, ADroppedFileArrivesByItsPath) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    const char* path = "/home/player/Pictures/cat.jpg";
    // The receiver of a drop event frees the path with SDL_free, so it must come from SDL_malloc,
    // with one byte more for the closing zero.
    e.drop.file = static_cast<char*>(SDL_malloc(std::strlen(path) + 1));
    std::strcpy(e.drop.file, path);
    SDL_PushEvent(&e);
    desktop.runOnce();
    EXPECT_EQ(dropped, std::vector<std::string>{path});
}

TEST_F(DesktopGallery, ABackKeyTakenByTheHostSkipsTheGameUntilItIsReleased) {
    takeBack = true;
    key(SDL_KEYDOWN);
    desktop.runOnce();
    takeBack = false;  // the gallery has closed meanwhile: the release still belongs to the host
    key(SDL_KEYUP);
    desktop.runOnce();
    EXPECT_EQ(gamePressed, 0);
    EXPECT_EQ(gameReleased, 0);

    // With takeBack now false, a whole press and release in one frame reaches the game: the host's
    // hold ended with the release it took.
    key(SDL_KEYDOWN);
    key(SDL_KEYUP);
    desktop.runOnce();
    EXPECT_EQ(gamePressed, 1);
    EXPECT_EQ(gameReleased, 1);
}

#endif
