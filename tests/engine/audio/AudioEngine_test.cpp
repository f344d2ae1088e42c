// AudioEngine: effects resolved through the search paths, recorded with the
// effects volume of the moment, missing or undecodable files playing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "tests/support/TempDir.h"

using eng::AudioEngine;
using eng::FileUtils;

namespace {

// A backend that decodes nothing whose name contains "broken" and counts its calls.
struct CountingBackend : eng::AudioBackend {
    // Borrowed, not owned: the backend itself goes to the engine as a unique_ptr, so the test
    // reads the calls from a vector that it keeps on its own side.
    std::vector<std::string>* log;
    explicit CountingBackend(std::vector<std::string>* l) : log(l) {}
    // Logged before the verdict, so a refused load shows up too. The whole path is searched for
    // "broken", directories included.
    bool preload(const std::string& full) override {
        log->push_back("preload " + full);
        return full.find("broken") == std::string::npos;
    }
    // The four floats are dropped here; the tests that care about volume, pitch, pan and gain read
    // them from played().
    void play(const std::string& full, float, float, float, float) override {
        log->push_back("play " + full);
    }
    void unload(const std::string& full) override { log->push_back("unload " + full); }
    void pauseAll() override { log->push_back("pause"); }
    void resumeAll() override { log->push_back("resume"); }
};

class AudioEngineTest : public ::testing::Test {
protected:
    // Both singletons go first, so each test starts on fresh instances. Names are appended
    // straight to tmp.path(), which therefore has to end in a slash.
    void SetUp() override {
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({tmp.path()});
        for (const char* name : {"snd/button.mp3", "snd/popup.mp3", "snd/broken.mp3"}) {
            std::filesystem::create_directories(tmp.path() + "snd");
            // The three files have the same content, so it is only the name that makes
            // CountingBackend refuse broken.mp3.
            std::ofstream(tmp.path() + name) << "ID3";
        }
        eng::setLogSink(
            [this](eng::LogLevel, const std::string&, const std::string& msg) { logLines.push_back(msg); });
    }
    // The sink captures this, so it is removed before the fixture goes away. The engine is
    // destroyed here, while calls still exists for a CountingBackend to write to.
    void TearDown() override {
        eng::setLogSink({});
        AudioEngine::destroyInstance();
        FileUtils::destroyInstance();
    }
    testsupport::TempDir tmp;
    std::vector<std::string> logLines;
    std::vector<std::string> calls;  // the counting backend's; outlives the engine
};

TEST_F(AudioEngineTest, EveryPlayIsRecordedWithTheVolumeOfThatMoment) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setEffectsVolume(0.5f);
    unsigned a = audio->playEffect("snd/button.mp3");
    audio->setEffectsVolume(1.0f);
    unsigned b = audio->playEffect("snd/popup.mp3", false, 1.5f, -0.25f, 0.75f);
    audio->setEffectsVolume(3.0f);  // clamped
    audio->playEffect("snd/button.mp3");

    // 0 is the id of an effect that did not play, so real ids are above it and differ from each
    // other.
    EXPECT_GT(a, 0u);
    EXPECT_GT(b, 0u);
    EXPECT_NE(a, b);
    const auto& played = audio->played();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].path, "snd/button.mp3");
    // Still 0.5 although the volume was raised twice since: an entry keeps the value it was
    // recorded with.
    EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
    // The first call passed a path alone, so pitch 1, pan 0 and gain 1 are the defaults.
    EXPECT_FLOAT_EQ(played[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(played[0].pan, 0.0f);
    EXPECT_FLOAT_EQ(played[0].gain, 1.0f);
    EXPECT_EQ(played[1].path, "snd/popup.mp3");
    EXPECT_FLOAT_EQ(played[1].volume, 1.0f);
    EXPECT_FLOAT_EQ(played[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(played[1].pan, -0.25f);
    EXPECT_FLOAT_EQ(played[1].gain, 0.75f);
    EXPECT_FLOAT_EQ(played[2].volume, 1.0f);

    audio->clearPlayed();
    EXPECT_TRUE(audio->played().empty());
}

TEST_F(AudioEngineTest, MissingOrUndecodableFilesPlayNothingAndAreLogged) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::make_unique<CountingBackend>(&calls));
    for (const char* name : {"snd/none.mp3", "snd/broken.mp3"}) {
        SCOPED_TRACE(name);
        logLines.clear();
        // The two names fail at different steps: none.mp3 does not exist on disk, while broken.mp3
        // is found and then refused by preload. Either way the id is 0 and exactly one line is
        // logged.
        EXPECT_EQ(audio->playEffect(name), 0u);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(name), std::string::npos) << logLines[0];
    }
    EXPECT_TRUE(audio->played().empty());
    // rfind with position 0 matches at the start only, so "preload .../broken.mp3" is allowed and
    // an entry beginning with "play" is not.
    for (const auto& c : calls) EXPECT_EQ(c.rfind("play", 0), std::string::npos) << c;
}

// An effect larger than any effect is refused by the headless backend
// unread (its size is looked at first), as one that is no file at all.
TEST_F(AudioEngineTest, AnOversizedEffectOrOneThatIsNoFileIsRefused) {
    // No backend is set in this test, so the name "broken" means nothing; the file is refused for
    // being one byte over the limit.
    std::filesystem::resize_file(tmp.path() + "snd/broken.mp3", eng::kMaxEffectBytes + 1);
    std::filesystem::create_directory(tmp.path() + "snd/folder.mp3");
    AudioEngine* audio = AudioEngine::getInstance();
    for (const char* name : {"snd/broken.mp3", "snd/folder.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(audio->playEffect(name), 0u);
    }
    EXPECT_GT(audio->playEffect("snd/button.mp3"), 0u);
}

TEST_F(AudioEngineTest, BackendGetsFullPathsAndPreloadsOncePerLoad) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::make_unique<CountingBackend>(&calls));
    const std::string full = tmp.path() + "snd/button.mp3";

    audio->preloadEffect("snd/button.mp3");
    audio->playEffect("snd/button.mp3");
    audio->playEffect(full);  // the same file by its absolute path
    audio->unloadEffect("snd/button.mp3");
    audio->unloadEffect("snd/popup.mp3");  // never loaded: recorded, nothing to unload
    audio->playEffect("snd/button.mp3");   // loads again

    // One preload serves the relative and the absolute name, so loads are keyed by the resolved
    // path. The play after the unload needs a second preload.
    EXPECT_EQ(calls, (std::vector<std::string>{"preload " + full, "play " + full, "play " + full,
                                               "unload " + full, "preload " + full, "play " + full}));
    // Names are kept here as the caller gave them, unlike the full paths the backend receives.
    EXPECT_EQ(audio->unloaded(), (std::vector<std::string>{"snd/button.mp3", "snd/popup.mp3"}));
    EXPECT_EQ(audio->played().size(), 3u);
}

}  // namespace

TEST_F(AudioEngineTest, InTheBackgroundTheBackendHoldsItsEffectsAndNothingNewPlays) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::make_unique<CountingBackend>(&calls));
    audio->pauseAll();
    audio->pauseAll();  // the second pause changes nothing
    EXPECT_TRUE(audio->isPaused());
    EXPECT_EQ(audio->playEffect("snd/button.mp3"), 0u);
    EXPECT_TRUE(audio->played().empty());
    audio->resumeAll();
    EXPECT_NE(audio->playEffect("snd/button.mp3"), 0u);
    // Two pauses reach the backend as one, and the play refused in between left no preload either.
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume", "preload " + tmp.path() + "snd/button.mp3",
                                               "play " + tmp.path() + "snd/button.mp3"}));
}
