// The application object: the launch steps and their order, the logo scene
// and its timer, the screen-size change, background and foreground.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Program.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "game/agree/AgreeManager.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"
#include "game/app/LogoLayer.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"

using testsupport::AppHarness;

namespace {

// Records what the game asks the audio engine to preload, in order.
class PreloadLog : public eng::AudioBackend {
public:
    // The audio engine takes ownership of the backend, so the log is a reference to a list the
    // test owns and can read later. That list has to exist for as long as preloads may come in.
    explicit PreloadLog(std::vector<std::string>& log) : m_log(log) {}
    bool preload(const std::string& fullPath) override {
        m_log.push_back(fullPath);
        return true;
    }
    void play(const std::string&, float, float, float, float) override {}
    void unload(const std::string&) override {}

private:
    std::vector<std::string>& m_log;
};

bool endsWith(const std::string& s, const std::string& tail) {
    // The length check must come first: the subtraction is unsigned and would wrap round for a
    // string shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(Launch, SetsUpTheDirectorLoadsTheFilesThenAsksForConsent) {
    // Launching is held back because the sound files, the recording backend and the call observer
    // must all be in place before the launch steps run.
    AppHarness app(AppHarness::Options::unlaunched());
    // Effect files the backend can see even without the content pack's.
    testsupport::TempDir sounds;
    std::filesystem::create_directories(sounds.path() + "snd");
    // Three bytes of text are enough, since PreloadLog only notes the path and never decodes the
    // file.
    for (const char* name : {"snd/button.mp3", "snd/popup.mp3"}) std::ofstream(sounds.path() + name) << "mp3";
    eng::FileUtils::getInstance()->addSearchPath(sounds.path());
    std::vector<std::string> preloaded;
    eng::AudioEngine::getInstance()->setBackend(std::make_unique<PreloadLog>(preloaded));

    // At the moment consent is requested, every save file is already written
    // (queued to the writer, whose queue is drained here to look at the disk).
    std::vector<bool> filesAtConsent;
    // The observer runs inside the host call, so it sees the disk at that very step of the launch.
    // A check after launch() would pass even if consent were requested before the files were
    // written.
    app.host().setCallObserver([&](const host::RecordedCall& call) {
        if (call.method != "ump_consentRequest") return;
        ex_flushSaveFiles();
        for (const char* name : {"quillorainfo.dat", "quilloraitem.dat", "quillorauuid.dat",
                                 "quilloratype.dat", "quilloraaddi.dat"})
            filesAtConsent.push_back(std::filesystem::exists(app.writablePath(name)));
    });
    // A value other than 0 is planted so that the 0 expected after the launch proves a reset.
    ex_cYoutube = 3;
    app.launch();

    eng::Director* director = eng::Director::getInstance();
    EXPECT_TRUE(director->hasView());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director->getResolutionPolicy(), eng::ResolutionPolicy::ExactFit);
    EXPECT_EQ(director->getVisibleSize(), eng::Size(720, 1280));
    EXPECT_EQ(director->getVisibleOrigin(), eng::Vec2(0, 0));
    // The size is asserted before elements 0 and 1 are read. The backend receives full paths that
    // begin with a temporary directory, so only their ends are compared.
    ASSERT_EQ(preloaded.size(), 2u);
    EXPECT_TRUE(endsWith(preloaded[0], "snd/button.mp3")) << preloaded[0];
    EXPECT_TRUE(endsWith(preloaded[1], "snd/popup.mp3")) << preloaded[1];
    EXPECT_EQ(ex_cYoutube, 0);
    // Five entries also mean that consent was requested exactly once: a second request would have
    // made ten, and none would have left the list empty.
    EXPECT_EQ(filesAtConsent, std::vector<bool>(5, true));
    // The agreement class is asked for the device language first (not Korean: no agreement scene).
    EXPECT_EQ(app.host().logLines(), (std::vector<std::string>{"agm_getLanguage", "ump_consentRequest"}));
    // The logo scene is the first scene, at once.
    ASSERT_NE(app.layer<LogoLayer>(), nullptr);
}

TEST(Launch, TheCommonAtlasStaysLoadedUntilTheAppObjectGoes) {
    AppHarness app;
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("gfx/common.plist"));
    app_native_end();
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("gfx/common.plist"));
}

// The end lets go of the managers, so a start after it in the same process
// does not carry the last run's download over (its document would be taken
// as already processed, and the saved policy version left stale).
TEST(Launch, TheEndClosesTheAgreementManagerSoTheNextStartReadsAfresh) {
    AppHarness app;
    AgreeManager::getInstance()->json_proc(R"({"version": 3, "chkday": 9})");
    ASSERT_EQ(AgreeManager::getInstance()->getDownState(), AgreeManager::kDownProcessed);
    app_native_end();
    EXPECT_EQ(AgreeManager::getInstance()->getDownState(), AgreeManager::kDownNone);
    EXPECT_EQ(AgreeManager::getInstance()->getReceivedVersion(), 0);
    AgreeManager::closeInstance();
}

// Every backend starts the game through its description: a start after an
// end in the same process (an Android view made again) begins as a fresh
// process would, with the application object made.
TEST(Launch, TheApplicationsStartBeginsFromTheStateOfAFreshProcess) {
    ex_nGold = 7;
    ex_cGameType = 3;
    const uint8_t message[2] = {1, 0};
    setServiceMessage(message, 2);
    ASSERT_EQ(getMessageCount(), 1);
    eng::app::start(quilloraApp());
    EXPECT_EQ(ex_nGold, 100);
    EXPECT_EQ(ex_cGameType, 0);
    EXPECT_EQ(getMessageCount(), 0);
    EXPECT_NE(AppDelegate::getInstance(), nullptr);
    app_native_end();
    eng::shutDownEngine();
}

TEST(Launch, TheStartHookLogsUnderMainAndReplacesTheAppObject) {
    std::vector<std::string> lines;
    eng::setLogSink([&](eng::LogLevel level, const std::string& tag, const std::string&) {
        if (tag == "main") lines.push_back(level == eng::LogLevel::Debug ? "debug" : "other");
    });
    app_native_start();
    AppDelegate* first = AppDelegate::getInstance();
    ASSERT_NE(first, nullptr);
    app_native_start();
    eng::setLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"debug", "debug"}));
    EXPECT_NE(AppDelegate::getInstance(), nullptr);
    app_native_end();
    EXPECT_EQ(AppDelegate::getInstance(), nullptr);
    eng::shutDownEngine();
}

TEST(LogoScene, ALightLayerWithTheLogoInTheMiddle) {
    AppHarness app;
    LogoLayer* logo = app.layer<LogoLayer>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getColor(), eng::Color3B(250, 250, 250));
    EXPECT_EQ(logo->getOpacity(), 255);
    EXPECT_EQ(logo->getContentSize(), eng::Size(720, 1280));
    ASSERT_EQ(logo->getChildrenCount(), 1u);
    // The position is half of the 720 x 1280 layer in each direction.
    EXPECT_EQ(logo->getChildren()[0]->getPosition(), eng::Vec2(360, 640));
    EXPECT_GT(logo->getChildren()[0]->getContentSize().width, 0);
}

TEST(LogoScene, TheTimerEndsOnTheTenthTickWhenConsentHasEnded) {
    AppHarness app;
    LogoLayer* logo = app.layer<LogoLayer>();
    ASSERT_NE(logo, nullptr);
    // The reference keeps the layer alive; without it the reads after the scene change could touch
    // a deleted object.
    const eng::RefPtr<LogoLayer> keep = logo;  // still read after the title has replaced it
    // A tick is due every 0.1 seconds, or six frames. 59 frames hold nine whole ticks with five
    // frames over, and the 60th frame completes the tenth.
    app.step(59);                              // 0.98 s: nine ticks
    EXPECT_EQ(logo->getTickCount(), 9);
    EXPECT_TRUE(logo->isScheduled(LogoLayer::kTimerKey));
    // The host is asked on each tick, including those before the tenth, when the answer can't end
    // the logo yet.
    EXPECT_EQ(app.host().callCount("ump_getConsentProcessEnd"), 9u);
    app.step(1);  // 1.0 s
    EXPECT_EQ(logo->getTickCount(), 10);
    EXPECT_FALSE(logo->isScheduled(LogoLayer::kTimerKey));
    // A timer still running would tick 20 more times in these 120 frames, so both counts staying
    // at 10 shows that it has really stopped.
    app.step(120);
    EXPECT_EQ(logo->getTickCount(), 10);
    EXPECT_EQ(app.host().callCount("ump_getConsentProcessEnd"), 10u);
}

TEST(LogoScene, TheLogoWaitsForAsLongAsTheConsentFlowRuns) {
    AppHarness app(AppHarness::Options::unlaunched());
    // Set before launch(), so that even the first tick finds the consent flow still running.
    app.host().setAnswer("ump_getConsentProcessEnd", false);
    app.launch();
    LogoLayer* logo = app.layer<LogoLayer>();
    ASSERT_NE(logo, nullptr);
    app.step(600);  // ten seconds
    EXPECT_EQ(logo->getTickCount(), 100);
    EXPECT_TRUE(logo->isScheduled(LogoLayer::kTimerKey));
    EXPECT_EQ(app.host().callCount("ump_getConsentProcessEnd"), 100u);

    app.host().setAnswer("ump_getConsentProcessEnd", true);
    // The 600 frames ended exactly on tick 100, so the next tick is six frames away. A changed
    // answer is noticed only on a tick: five frames do nothing, and the sixth brings tick 101 and
    // ends the timer.
    app.step(5);
    EXPECT_TRUE(logo->isScheduled(LogoLayer::kTimerKey));
    app.step(1);  // the next tick
    EXPECT_EQ(logo->getTickCount(), 101);
    EXPECT_FALSE(logo->isScheduled(LogoLayer::kTimerKey));
}

TEST(LogoScene, ConsentEndingEarlyStillShowsTheLogoForOneSecond) {
    AppHarness app(AppHarness::Options::unlaunched());
    app.host().setAnswer("ump_getConsentProcessEnd", false);
    app.launch();
    LogoLayer* logo = app.layer<LogoLayer>();
    app.step(18);  // three ticks
    app.host().setAnswer("ump_getConsentProcessEnd", true);
    // 18 and 41 frames make 59, one short of the tenth tick, so the logo stays although consent
    // ended at about 0.3 seconds. The single frame that follows completes the second.
    app.step(41);
    EXPECT_TRUE(logo->isScheduled(LogoLayer::kTimerKey));
    app.step(1);
    EXPECT_EQ(logo->getTickCount(), 10);
    EXPECT_FALSE(logo->isScheduled(LogoLayer::kTimerKey));
}

TEST(LogoScene, TheBackgroundStopsTheFrameLoopAndTheForegroundResumesIt) {
    AppHarness app(AppHarness::Options::unlaunched());
    app.host().setAnswer("ump_getConsentProcessEnd", false);
    app.launch();
    LogoLayer* logo = app.layer<LogoLayer>();
    app.step(30);
    EXPECT_EQ(logo->getTickCount(), 5);
    AppDelegate::getInstance()->applicationDidEnterBackground();
    EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
    // These frames would be worth 20 ticks, but a stopped loop gives none, and the count stays at
    // 5.
    app.step(120);
    EXPECT_EQ(logo->getTickCount(), 5);
    AppDelegate::getInstance()->applicationWillEnterForeground();
    EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
    // Six frames bring exactly one tick, so the time spent in the background isn't made up
    // afterwards.
    app.step(6);
    EXPECT_EQ(logo->getTickCount(), 6);
    EXPECT_EQ(app.layer<LogoLayer>(), logo) << "the same scene goes on";
}

// The platform sets the frame size; the game stretches its design area over it.
TEST(Launch, AScreenSizeChangeOnlyActsOnANewPositiveSize) {
    AppHarness app;
    const eng::AppDesc desc = quilloraApp();
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize(1080, 1920);

    const struct {
        int w, h;
        eng::Size expected;
    } cases[] = {{0, 800, {1080, 1920}},
                 {800, -1, {1080, 1920}},
                 {1080, 1920, {1080, 1920}},
                 {720, 1280, {720, 1280}}};
    for (const auto& c : cases) {
        eng::app::surfaceChanged(desc, c.w, c.h);
        EXPECT_EQ(director->getFrameSize(), c.expected) << c.w << " x " << c.h;
    }

    // A view without a policy gets exact fit again.
    director->setDesignResolutionSize(720, 1280, eng::ResolutionPolicy::Unset);
    eng::app::surfaceChanged(desc, 1440, 2560);
    EXPECT_EQ(director->getFrameSize(), eng::Size(1440, 2560));
    EXPECT_EQ(director->getResolutionPolicy(), eng::ResolutionPolicy::ExactFit);
    EXPECT_EQ(director->getVisibleSize(), eng::Size(720, 1280));

    director->setHasView(false);
    eng::app::surfaceChanged(desc, 100, 100);
    EXPECT_EQ(director->getFrameSize(), eng::Size(1440, 2560));
}

// The launch does not decode the common atlas, and while the logo shows it
// and the title's two atlases decode on workers and become textures one a
// frame, and the gray program its thumbnails use is compiled: the title,
// when it appears, finds them ready.
TEST(LogoScene, TheCommonAndTitleAtlasesAndShaderAreReadyBeforeTheTitleAppears) {
    AppHarness::Options options;
    options.withGL = true;
    AppHarness app(options);
    ASSERT_NE(app.layer<LogoLayer>(), nullptr);
    eng::SpriteFrameCache* frameCache = eng::SpriteFrameCache::getInstance();
    EXPECT_TRUE(frameCache->isSpriteFramesWithFileLoaded("gfx/common.plist"));
    EXPECT_TRUE(frameCache->hasFramesAhead()) << "the launch added the common atlas's frames";
    const eng::Program* gray = ex_getGLProgram();
    ASSERT_TRUE(gray->isUsable());
    auto sheetsLoaded = [] {
        int n = 0;
        for (const char* sheet : {"gfx/common.png", "gfx/mainmenu.png", "gfx/mainmenu_en.png"})
            if (eng::TextureCache::getInstance()->getTextureForKey(sheet)) ++n;
        return n;
    };
    int loaded = sheetsLoaded(), frames = 0;
    while (app.layer<LogoLayer>() && frames++ < 600) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // frames in real time, as on a phone
        app.step(1);
        if (!app.layer<LogoLayer>()) break;
        const int now = sheetsLoaded();
        EXPECT_LE(now - loaded, 1) << "frame " << frames;
        loaded = now;
    }
    EXPECT_EQ(loaded, 3);
    EXPECT_FALSE(frameCache->hasFramesAhead());
    eng::SpriteFrame* loading = frameCache->getSpriteFrameByName("img_loading.webp");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getTexture(), eng::TextureCache::getInstance()->getTextureForKey("gfx/common.png"));
    EXPECT_EQ(ex_getGLProgram(), gray) << "the program compiled during the logo serves the title";
}
