// Settings: values survive a restart through settings.json, missing keys read
// as 0 / "", the store follows the writable directory, and a damaged file
// does not stop the game from saving again.
#include "engine/io/Settings.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <sstream>

#include "engine/io/FileUtils.h"
#include "tests/support/TempDir.h"

using eng::FileUtils;
using eng::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Destroying the store flushes it, so Settings goes before FileUtils: anything left over is
    // saved under the old writable directory and not into this test's one.
    void SetUp() override {
        Settings::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setWritablePath(tmp.path());
    }
    // Same order as in SetUp, since the final flush still needs the writable directory. The
    // fixture's tmp is destroyed only after TearDown, so the directory still exists here.
    void TearDown() override {
        Settings::destroyInstance();
        FileUtils::destroyInstance();
    }
    // Drops the in-memory store, as a new launch would.
    static Settings* relaunch() {
        // This is an orderly exit and not a crash: unflushed values are written on the way.
        // Pointers taken before the call are dead, so callers must use the returned one.
        Settings::destroyInstance();
        return Settings::getInstance();
    }
    testsupport::TempDir tmp;
};

// Reads the file with jsoncpp and not through Settings, so tests see what is on disk and not what
// the store holds in memory. A parse failure is recorded, and the test goes on.
Json::Value parseFile(const std::string& path) {
    std::ifstream in(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    return root;
}

TEST_F(SettingsTest, FlushedValuesAreReadBackAfterARelaunch) {
    Settings* s = Settings::getInstance();
    s->setIntegerForKey("POLICY_VER", 20220101);
    s->setIntegerForKey("NEGATIVE", -7);
    s->setStringForKey("AGREE_SAVETIME", "1700000000");
    // A multi-byte UTF-8 character and embedded quotes, both of which have to survive the JSON
    // escaping in each direction.
    s->setStringForKey("UNICODE", "\xea\xb0\x80 \"quoted\"");
    ASSERT_TRUE(s->flush());

    s = relaunch();
    EXPECT_EQ(s->getIntegerForKey("POLICY_VER"), 20220101);
    EXPECT_EQ(s->getIntegerForKey("NEGATIVE"), -7);
    EXPECT_EQ(s->getStringForKey("AGREE_SAVETIME"), "1700000000");
    EXPECT_EQ(s->getStringForKey("UNICODE"), "\xea\xb0\x80 \"quoted\"");

    // The file is a JSON object with numbers and strings.
    Json::Value root = parseFile(tmp.path() + "settings.json");
    // isInt and isString check the stored type; a number written as quoted text would fail here.
    EXPECT_TRUE(root["POLICY_VER"].isInt());
    EXPECT_TRUE(root["AGREE_SAVETIME"].isString());
}

TEST_F(SettingsTest, MissingKeysReadAsZeroEmptyOrTheDefault) {
    Settings* s = Settings::getInstance();
    EXPECT_EQ(s->getIntegerForKey("CDN_CHKDAY"), 0);
    EXPECT_EQ(s->getStringForKey("AGREE_SAVETIME"), "");
    EXPECT_EQ(s->getIntegerForKey("CDN_CHKDAY", 7), 7);
    EXPECT_EQ(s->getStringForKey("X", "dflt"), "dflt");

    s->setIntegerForKey("K", 3);
    // The flush and relaunch show that the deletion reached the file and not just the memory.
    s->deleteValueForKey("K");
    ASSERT_TRUE(s->flush());
    EXPECT_EQ(relaunch()->getIntegerForKey("K"), 0);
}

TEST_F(SettingsTest, AKeyHoldsOneValueReadableAsEitherType) {
    Settings* s = Settings::getInstance();
    s->setStringForKey("K", "123");
    EXPECT_EQ(s->getIntegerForKey("K"), 123);
    s->setIntegerForKey("K", 5);
    EXPECT_EQ(s->getStringForKey("K"), "5");
    s->setStringForKey("K", "not a number");
    // Text that is no number gives the caller's default, here -1, and not 0.
    EXPECT_EQ(s->getIntegerForKey("K", -1), -1);
    ASSERT_TRUE(s->flush());
    EXPECT_EQ(parseFile(tmp.path() + "settings.json")["K"].asString(), "not a number");
}

TEST_F(SettingsTest, UnflushedChangesAreSavedOnlyByFlushOrShutdown) {
    Settings* s = Settings::getInstance();
    s->setIntegerForKey("A", 1);
    ASSERT_TRUE(s->flush());
    s->setIntegerForKey("A", 2);
    // Another reader sees the last flushed file.
    EXPECT_EQ(parseFile(tmp.path() + "settings.json")["A"].asInt(), 1);
    // Shutting the store down flushes.
    EXPECT_EQ(relaunch()->getIntegerForKey("A"), 2);
}

TEST_F(SettingsTest, TheStoreFollowsTheWritableDirectory) {
    testsupport::TempDir other;
    Settings* s = Settings::getInstance();
    s->setIntegerForKey("A", 1);
    ASSERT_TRUE(s->flush());
    // Left unflushed on purpose, to see where it ends up when the directory changes.
    s->setIntegerForKey("UNSAVED", 9);

    FileUtils::getInstance()->setWritablePath(other.path());
    // The same pointer stays valid across the switch, but now answers from the other directory,
    // which has no settings yet.
    EXPECT_EQ(s->getIntegerForKey("A"), 0);
    s->setIntegerForKey("B", 2);
    ASSERT_TRUE(s->flush());

    FileUtils::getInstance()->setWritablePath(tmp.path());
    EXPECT_EQ(s->getIntegerForKey("A"), 1);
    EXPECT_EQ(s->getIntegerForKey("UNSAVED"), 9);  // written to its own directory on the switch
    // B was flushed into the other directory, so it must not show up here.
    EXPECT_EQ(s->getIntegerForKey("B"), 0);
}

// The brackets balance, so depth is the only thing unusual about the text: a depth of 2 gives
// "[[]]".
std::string nestedArrays(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

TEST_F(SettingsTest, ADamagedFileStartsEmptyAndIsReplacedByTheNextFlush) {
    // Deep nesting once aborted the game at every launch.
    const std::string nested1001 = "{\"A\": 1, \"B\": " + nestedArrays(1001) + "}";
    // jsoncpp's default nesting limit is 1000, and passing it throws an exception. 1001 lies just
    // beyond the limit and 100000 far beyond it.
    const std::string nested100k = "{\"A\": 1, \"B\": " + nestedArrays(100000) + "}";
    for (const std::string& text :
         {std::string("{ \"A\": 1, "), std::string("[1, 2]"), std::string(),
          std::string("{\"A\": 1.5, \"B\": [1], \"C\": 4}"), nested1001, nested100k}) {
        // Cut to 40 characters because the deepest text is over 200000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        std::ofstream(tmp.path() + "settings.json") << text;
        Settings* s = relaunch();
        // Holds for the fourth text too, though it is valid JSON: its A is 1.5, an unsupported
        // type, and so reads as missing.
        EXPECT_EQ(s->getIntegerForKey("A"), 0);
        s->setIntegerForKey("D", 4);
        ASSERT_TRUE(s->flush());
        EXPECT_EQ(relaunch()->getIntegerForKey("D"), 4);
        // No store may be alive when the next round writes its damaged text, or the destroy inside
        // relaunch could flush over that text before it is read.
        Settings::destroyInstance();
    }
    // Values of unsupported types are skipped, the others kept.
    std::ofstream(tmp.path() + "settings.json") << "{\"A\": 1.5, \"C\": 4}";
    EXPECT_EQ(relaunch()->getIntegerForKey("C"), 4);
}

TEST_F(SettingsTest, FlushWithoutAWritableDirectoryFails) {
    // Forgets the writable directory that SetUp chose, so the new store has nowhere to save.
    FileUtils::destroyInstance();
    Settings* s = relaunch();
    s->setIntegerForKey("A", 1);
    EXPECT_FALSE(s->flush());
    // A failed flush keeps the value in memory.
    EXPECT_EQ(s->getIntegerForKey("A"), 1);
}

}  // namespace
