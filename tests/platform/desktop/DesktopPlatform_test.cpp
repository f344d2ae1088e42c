// Desktop backend on SDL's offscreen video driver and dummy audio driver:
// the window opens with GL ES 2, frames are drawn, mouse, fingers and keys
// arrive as touches and the back key at design coordinates, effects play.
#include <gtest/gtest.h>

#ifdef QUILLORA_HAVE_DESKTOP

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/event/Event.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/SdlAudio.h"
#include "tests/support/TempDir.h"

namespace {

using namespace eng;

// A window event for the platform's window, as the window system sends it.
void pushWindowEvent(Uint8 event) {
    // Only the event is queued; SDL does not change the window itself. The id is written in, so it
    // fits as long as the platform's window is the one SDL numbered 1.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = 1;
    SDL_PushEvent(&e);
}

// One touch callback as the listener got it, with the position in design coordinates. The list
// keeps the order of delivery, which the tests check by index.
struct Seen {
    int id;
    TouchPhase phase;
    Vec2 at;
};

// Opens a real platform on SDL's offscreen and dummy drivers, then hangs touch, wheel and key
// listeners on a child of the running scene. The mouse, finger and key helpers only queue SDL
// events; the next runOnce handles them and fills seen, scrolls, pressed and released.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument replaces a driver already named in the environment, so the tests need
        // neither a display nor a sound card.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        DesktopPlatform::Options options;
        options.vsync = false;
        ASSERT_TRUE(desktop.open(options)) << desktop.error();
        desktop.setUp({dir.path()}, dir.path());
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        ASSERT_TRUE(desktop.runOnce());  // the scene enters

        Node* target = Node::create();
        scene->addChild(target);
        auto* touches = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so that its moves and its end come to this listener
        // too.
        touches->onTouchBegan = [this](Touch* t, Event*) {
            seen.push_back({t->getID(), TouchPhase::Began, t->getLocation()});
            return true;
        };
        touches->onTouchMoved = [this](Touch* t, Event*) {
            seen.push_back({t->getID(), TouchPhase::Moved, t->getLocation()});
        };
        touches->onTouchEnded = [this](Touch* t, Event*) {
            seen.push_back({t->getID(), TouchPhase::Ended, t->getLocation()});
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches,
                                                                                              target);
        auto* wheel = EventListenerMouse::create();
        wheel->onScroll = [this](const Vec2& at, float lines, Event*) { scrolls.push_back({lines, at}); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(wheel, target);
        auto* keys = EventListenerKeyboard::create();
        // Presses and releases go to separate lists, so the tests see the order within each list
        // but not between the two.
        keys->onKeyPressed = [this](KeyCode k, Event*) { pressed.push_back(k); };
        keys->onKeyReleased = [this](KeyCode k, Event*) { released.push_back(k); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, target);
    }

    // Takes window pixels with y down, not design coordinates. The left button is the only one
    // sent.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            // Set on each motion, even one with no press before it. What makes a motion a touch in
            // these tests is therefore the earlier button event, not this mask.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        SDL_PushEvent(&e);
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 with y down, so these values
    // do not depend on the window's size in pixels.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    // Fills in the key symbol but no scancode, so the tests hold for a platform that looks at the
    // symbol.
    void key(Uint32 type, SDL_Keycode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }

    // Members are destroyed in reverse order, so the directory declared here outlives the platform
    // that was given its path.
    testsupport::TempDir dir;
    DesktopPlatform desktop;
    Scene* scene = nullptr;
    std::vector<Seen> seen;
    std::vector<KeyCode> pressed, released;
    std::vector<std::pair<float, Vec2>> scrolls;  // lines, where
};

TEST_F(DesktopTest, MouseIsTouchZeroAtDesignCoordinates) {
    // The default 405 x 720 window shows the frame at 0.5625 scale, y down.
    mouse(SDL_MOUSEBUTTONDOWN, 101, 180);
    mouse(SDL_MOUSEMOTION, 202, 360);
    mouse(SDL_MOUSEBUTTONUP, 303, 540);
    ASSERT_TRUE(desktop.runOnce());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    // The scale is 405 / 720 = 0.5625. The press at (101, 180) is 179.56 across and 320 down in
    // design units; y counts upwards there, so it lands at 1280 - 320 = 960.
    EXPECT_NEAR(seen[0].at.x, 101 / 0.5625f, 0.01f);
    EXPECT_NEAR(seen[0].at.y, 1280 - 180 / 0.5625f, 0.01f);
    EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
    EXPECT_NEAR(seen[1].at.x, 202 / 0.5625f, 0.01f);
    EXPECT_EQ(seen[2].phase, TouchPhase::Ended);
    EXPECT_NEAR(seen[2].at.y, 1280 - 540 / 0.5625f, 0.01f);

    // Motion without a pressed button is not a touch.
    mouse(SDL_MOUSEMOTION, 10, 10);
    ASSERT_TRUE(desktop.runOnce());
    EXPECT_EQ(seen.size(), 3u);
}

// SDL's finger ids are arbitrary; the touches are numbered from 1 in the order the fingers go
// down, since 0 is the mouse. Here finger 77 becomes touch 1 and finger 12 touch 2.
TEST_F(DesktopTest, FingersAreTouchesFromOneAndKeepTheirIds) {
    finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 12, 0.25f, 0.75f);
    finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f);
    finger(SDL_FINGERUP, 77, 0.5f, 0.25f);
    finger(SDL_FINGERUP, 12, 0.25f, 0.75f);
    ASSERT_TRUE(desktop.runOnce());
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_NEAR(seen[0].at.x, 360, 0.5f);
    EXPECT_NEAR(seen[0].at.y, 640, 0.5f);
    EXPECT_EQ(seen[1].id, 2);
    // The fractions (0.25, 0.75) give x = 0.25 * 720 = 180 and, with y turned over, 1280 - 0.75 *
    // 1280 = 320. The move of the other finger to 0.25 down gives 960 in the same way.
    EXPECT_NEAR(seen[1].at.x, 180, 0.5f);
    EXPECT_NEAR(seen[1].at.y, 320, 0.5f);
    EXPECT_EQ(seen[2].id, 1);
    EXPECT_EQ(seen[2].phase, TouchPhase::Moved);
    EXPECT_NEAR(seen[2].at.y, 960, 0.5f);
    EXPECT_EQ(seen[3].id, 1);
    EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
    // The second finger is still touch 2 after the first has lifted: ids are not renumbered while
    // a finger stays down.
    EXPECT_EQ(seen[4].id, 2);
    EXPECT_EQ(seen[4].phase, TouchPhase::Ended);
}

TEST_F(DesktopTest, EscapeAndBackspaceAreTheBackKey) {
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYUP, SDLK_BACKSPACE);
    // A letter key has no part in the lists below, which hold just the two back keys.
    key(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(desktop.runOnce());
    EXPECT_EQ(pressed, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back}));
    EXPECT_EQ(released, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back}));
}

TEST_F(DesktopTest, CtrlDragPinchesWithAFingerMirroredAboutTheCentre) {
    // The modifier is SDL's global state and not part of a mouse event. It has to stay set until
    // runOnce has handled the queued events, and is cleared afterwards so that later presses are
    // plain ones.
    SDL_SetModState(KMOD_LCTRL);
    mouse(SDL_MOUSEBUTTONDOWN, 101, 180);
    mouse(SDL_MOUSEMOTION, 50, 90);
    mouse(SDL_MOUSEBUTTONUP, 50, 90);
    ASSERT_TRUE(desktop.runOnce());
    SDL_SetModState(KMOD_NONE);
    ASSERT_EQ(seen.size(), 6u);
    const Vec2 down(101 / 0.5625f, 1280 - 180 / 0.5625f);
    // Each mouse event makes two touches, the pointer's own at the even index and its mirror image
    // right after it. Mirroring about the centre (360, 640) makes each pair add up to 720 and
    // 1280: the press at (179.56, 960) has its partner at (540.44, 320).
    for (size_t i = 0; i < 6; i += 2) {
        EXPECT_EQ(seen[i].id, 0);
        EXPECT_NE(seen[i + 1].id, 0) << "the second finger";
        EXPECT_EQ(seen[i].phase, seen[i + 1].phase);
        EXPECT_NEAR(seen[i].at.x + seen[i + 1].at.x, 720, 0.01f);
        EXPECT_NEAR(seen[i].at.y + seen[i + 1].at.y, 1280, 0.01f);
    }
    EXPECT_NEAR(seen[0].at.x, down.x, 0.01f);
    EXPECT_EQ(seen[2].phase, TouchPhase::Moved);
    EXPECT_EQ(seen[4].phase, TouchPhase::Ended);

    // Without Ctrl the next press is one touch again.
    mouse(SDL_MOUSEBUTTONDOWN, 101, 180);
    mouse(SDL_MOUSEBUTTONUP, 101, 180);
    ASSERT_TRUE(desktop.runOnce());
    // The six touches of the pinch and two more, a press and a release with no partner.
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(DesktopTest, TheWheelScrollsAtThePointerAndPlusMinusAreZoomKeys) {
    auto wheel = [](int x, int y, float lines, bool flipped) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // For the half line the whole-number field below becomes int(0.5) = 0, so the scroll of
        // -0.5 expected later can come only from this precise value.
        e.wheel.preciseY = lines;
        e.wheel.y = int(lines);
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    };
    wheel(202, 360, 1, false);
    wheel(202, 360, 0.5f, true);
    wheel(202, 360, 0, false);  // a sideways turn: nothing
    ASSERT_TRUE(desktop.runOnce());
    // Three wheel events went in and two came out: the one with no vertical turn is dropped
    // instead of arriving as a scroll of 0.
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_FLOAT_EQ(scrolls[0].first, 1);
    EXPECT_NEAR(scrolls[0].second.x, 202 / 0.5625f, 0.01f);
    EXPECT_NEAR(scrolls[0].second.y, 1280 - 360 / 0.5625f, 0.01f);
    EXPECT_FLOAT_EQ(scrolls[1].first, -0.5f) << "a flipped wheel turns the other way";

    // The equals key counts as plus without Shift being held, and so does the keypad's own plus.
    key(SDL_KEYDOWN, SDLK_EQUALS);
    key(SDL_KEYUP, SDLK_EQUALS);
    key(SDL_KEYDOWN, SDLK_KP_PLUS);
    key(SDL_KEYDOWN, SDLK_MINUS);
    key(SDL_KEYDOWN, SDLK_KP_MINUS);
    ASSERT_TRUE(desktop.runOnce());
    EXPECT_EQ(pressed, (std::vector<KeyCode>{KeyCode::Plus, KeyCode::Plus, KeyCode::Minus, KeyCode::Minus}));
    // Only the equals key was let go above, so there is one release against four presses.
    EXPECT_EQ(released, (std::vector<KeyCode>{KeyCode::Plus}));
}

TEST_F(DesktopTest, AWiderWindowShowsTheFrameCentredBetweenBars) {
    // The height is the limit: 640 / 1280 = 0.5, so the frame is 720 * 0.5 = 360 wide and (1000 -
    // 360) / 2 = 320 is left on each side.
    desktop.resizeWindow(1000, 640);  // frame 360 x 640, bars of 320 on each side
    ASSERT_TRUE(desktop.runOnce());
    Vec2 p;
    // The frame's top left corner in the window is x = 320, just past the left bar, and maps to
    // design (0, 1280).
    ASSERT_TRUE(desktop.windowToDesign(320, 0, p));
    EXPECT_NEAR(p.x, 0, 0.01f);
    EXPECT_NEAR(p.y, 1280, 0.01f);
    // The middle of the window: (500 - 320) / 0.5 = 360 across and 1280 - 320 / 0.5 = 640 up.
    ASSERT_TRUE(desktop.windowToDesign(500, 320, p));
    EXPECT_NEAR(p.x, 360, 0.01f);
    EXPECT_NEAR(p.y, 640, 0.01f);
    EXPECT_FALSE(desktop.windowToDesign(100, 320, p));  // on a bar
    // A press on a bar is no touch.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 320);
    mouse(SDL_MOUSEBUTTONUP, 100, 320);
    ASSERT_TRUE(desktop.runOnce());
    EXPECT_TRUE(seen.empty());
}

TEST_F(DesktopTest, FramesAreDrawnIntoTheDesignSizedFrame) {
    Sprite* s = Sprite::createWithColor(Color3B(255, 0, 0), Size(100, 100));
    s->setPosition(360, 640);
    scene->addChild(s);
    ASSERT_TRUE(desktop.runOnce());
    Image frame = desktop.screenshot();
    // The picture has the design size, although the default window is only 405 x 720: the frame is
    // not read back at the window's size.
    ASSERT_EQ(frame.getWidth(), 720);
    ASSERT_EQ(frame.getHeight(), 1280);
    uint8_t p[4];
    // The sprite sits at half the height, so this pixel is red whichever way the image counts its
    // rows.
    frame.pixelAt(360, 640, p);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    frame.pixelAt(10, 10, p);
    EXPECT_EQ(p[0], 0);
}

TEST_F(DesktopTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Closing the window makes runOnce return false but leaves the director running, so a caller
    // has to look at the return value and not only at isEnded.
    EXPECT_FALSE(desktop.runOnce());
    EXPECT_FALSE(Director::getInstance()->isEnded());
}

TEST_F(DesktopTest, TheLoopEndsWhenTheDirectorEnds) {
    // Nothing else stops this loop; without the call to end, run would not return. The frame drawn
    // in SetUp may count towards the five, hence the comparison with at least 5.
    desktop.run([&] {
        if (Director::getInstance()->getTotalFrames() >= 5) Director::getInstance()->end();
    });
    EXPECT_GE(Director::getInstance()->getTotalFrames(), 5u);
    EXPECT_TRUE(Director::getInstance()->isEnded());
}

TEST_F(DesktopTest, SlowFramesAdvanceTheGameByTheTimeTheyTook) {
    // 18 frames of at least 40 ms each (35 frames a second would be 29 ms): at a
    // fixed 1/60 s step the game would have seen 0.3 s; each real step is clamped to 0.1 s.
    int frames = 0;
    desktop.run([&] {
        // The callback's 19th call asks the loop to stop, and that call still sleeps its 40 ms.
        if (++frames > 18) desktop.stop();
        SDL_Delay(40);
    });
    const double gameTime = Director::getInstance()->getTotalTime();
    // The lower limit is one 1/60 s step for the first frame and 17 steps of 39 ms, about 0.68 s;
    // 39 instead of 40 leaves room for timer rounding. A fixed step would stay near 0.3 s and
    // fail.
    EXPECT_GE(gameTime, 1.0 / 60 + 17 * 0.039);
    // With each step clamped to 0.1 s, 18 of them give at most 1.8 s, however slow the machine is;
    // the tiny extra is for rounding.
    EXPECT_LE(gameTime, 18 * 0.1 + 1e-6);
}

// A one-second silent WAV (the mixer decodes WAV as it does MP3).
void writeWav(const std::string& path) {
    // As many samples as the rate has in a second, so the sound lasts exactly one second.
    const uint32_t rate = 22050, samples = rate;
    std::ofstream f(path, std::ios::binary);
    // Both helpers write the number's bytes as they lie in memory, which is the order WAV wants on
    // a little-endian machine.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of headers after it and
    // 22050 * 2 = 44100 bytes of samples make 44136.
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    // The format block follows in its fixed order: its length of 16, PCM, one channel, the sample
    // rate, bytes per second, bytes per sample frame and bits per sample. The rate, the sample
    // width and the data length must agree with each other if one is changed.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    std::vector<char> zeros(samples * 2, 0);
    f.write(zeros.data(), std::streamsize(zeros.size()));
}

TEST_F(DesktopTest, EffectsPlayThroughTheMixer) {
    ASSERT_TRUE(desktop.hasSound()) << "the dummy audio driver should open";
    writeWav(dir.path() + "click.wav");
    std::ofstream(dir.path() + "broken.mp3") << "not audio";
    AudioEngine* audio = AudioEngine::getInstance();
    // The bare name is looked up in the directory handed to setUp, where the file was just
    // written.
    audio->preloadEffect("click.wav");
    audio->setEffectsVolume(0.5f);
    // A sound that plays gets an id above 0; 0 is the answer for one that could not be played.
    EXPECT_GT(audio->playEffect("click.wav"), 0u);
    EXPECT_EQ(audio->playEffect("broken.mp3"), 0u);  // undecodable: nothing plays
    // With -1 the mixer counts its busy channels in total, so 1 means the click alone is playing.
    // The click's one second of silence keeps its channel busy while these checks run.
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio->unloadEffect("click.wav");  // stops it
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(DesktopTest, TheGamesMp3EffectsDecode) {
    ASSERT_TRUE(desktop.hasSound());
    const std::string click = testsupport::contentDir() + "/snd/button.mp3";
    if (!std::ifstream(click)) GTEST_SKIP() << "no content pack yet";
    // Used directly, without the AudioEngine, and with a full path. The mixer was opened by the
    // fixture's platform, which is why hasSound is checked first.
    SdlAudioBackend backend;
    EXPECT_TRUE(backend.preload(click));
    backend.play(click, 0.5f, 1, 0, 1);
    // The mixer's channels are shared by the whole process, so this count covers what the separate
    // backend plays.
    EXPECT_EQ(Mix_Playing(-1), 1);
    backend.unload(click);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// The window losing the focus and the window closing each ask for the
// player's state on disk; closing does so before the loop ends.
TEST(DesktopLifecycle, FocusLossAndClosingSaveBeforeTheLoopGoesOn) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testsupport::TempDir dir;
    // Declared before the platform, so the counter is still there if a callback runs while the
    // platform is being destroyed.
    int saves = 0;
    DesktopPlatform desktop;
    DesktopPlatform::Options options;
    options.audio = false;
    options.vsync = false;
    options.app.saveState = [&] { ++saves; };
    ASSERT_TRUE(desktop.open(options)) << desktop.error();
    desktop.setUp({dir.path()}, dir.path());
    Director::getInstance()->runWithScene(Scene::create());
    ASSERT_TRUE(desktop.runOnce());
    // An ordinary frame asks for no save, so the counts below come from the two events.
    EXPECT_EQ(saves, 0);

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(desktop.runOnce());
    EXPECT_EQ(saves, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The save happens inside the same call that reports the end of the loop; no further frame is
    // needed for it.
    EXPECT_FALSE(desktop.runOnce());
    EXPECT_EQ(saves, 2);
}

// The window's life drives the application's description: minimised, it
// goes to the background (its sound paused after it saved); restored, to the
// foreground; the window's title is the application's.
TEST(DesktopLifecycle, MinimisingAndRestoringTakeTheApplicationToTheBackgroundAndBack) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testsupport::TempDir dir;
    std::vector<std::string> calls;
    // Builds a callback that writes down its name and whether the sound was paused at the moment
    // it ran, which shows the order of the two. The name is kept as a pointer, so pass a string
    // literal.
    auto note = [&calls](const char* name) {
        return [&calls, name] {
            calls.push_back(std::string(name) +
                            (eng::AudioEngine::getInstance()->isPaused() ? " (sound paused)" : ""));
        };
    };
    DesktopPlatform desktop;
    DesktopPlatform::Options options;
    options.audio = false;
    options.vsync = false;
    options.app.title = "A title";
    options.app.enterBackground = note("enterBackground");
    options.app.enterForeground = note("enterForeground");
    ASSERT_TRUE(desktop.open(options)) << desktop.error();
    desktop.setUp({dir.path()}, dir.path());
    Director::getInstance()->runWithScene(Scene::create());
    ASSERT_TRUE(desktop.runOnce());
    // The platform's window is reached through the GL context that open left current on this
    // thread.
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "A title");

    for (const Uint8 event :
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}) {
        // One event a frame, so the second minimise arrives when the first has already been dealt
        // with.
        pushWindowEvent(event);
        EXPECT_TRUE(desktop.runOnce());
    }
    // A second minimise while minimised is no second background.
    EXPECT_EQ(calls, (std::vector<std::string>{"enterBackground", "enterForeground (sound paused)"}));
    // The sound resumes only after enterForeground has returned: the callback still saw it paused,
    // and here it plays again.
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isPaused());
}

// An idle screen draws next to nothing: the loop sleeps until work is posted
// (here from another thread, which ends the game).
TEST(DesktopLifecycle, TheLoopSleepsWhileNothingIsDueAndPostedWorkWakesIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testsupport::TempDir dir;
    DesktopPlatform desktop;
    DesktopPlatform::Options options;
    options.audio = false;
    options.vsync = false;
    ASSERT_TRUE(desktop.open(options)) << desktop.error();
    desktop.setUp({dir.path()}, dir.path());
    Director::getInstance()->runWithScene(Scene::create());
    ASSERT_TRUE(desktop.runOnce());
    // Frames are compared as a difference, because some have been drawn before the loop starts.
    const unsigned before = Director::getInstance()->getTotalFrames();
    std::thread host([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The other thread only posts; the call to end itself runs on the loop's thread.
        Director::getInstance()->post([] { Director::getInstance()->end(); });
    });
    const auto start = std::chrono::steady_clock::now();
    desktop.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A thread must be joined before it is destroyed, or the process is terminated. The checks
    // between its start and this line must therefore not return early, as a failed ASSERT would.
    host.join();
    EXPECT_TRUE(Director::getInstance()->isEnded());
    // The clock starts after the other thread does, so the loop can see slightly less than the 500
    // ms; 0.45 allows for that and still shows that it waited.
    EXPECT_GE(seconds, 0.45);
    EXPECT_LT(seconds, 3.0) << "the posted work woke the loop";
    // At 60 Hz half a second is 30 frames; idle, only the woken frames run.
    EXPECT_LE(Director::getInstance()->getTotalFrames() - before, 4u);
}

}  // namespace

#endif  // QUILLORA_HAVE_DESKTOP
