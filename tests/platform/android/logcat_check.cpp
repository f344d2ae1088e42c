// The Android configuration's log: every engine line reaches liblog's
// __android_log_write with the engine's tag and the level's priority. Built
// with the engine's Log.cpp compiled as for Android, linked with Debian's
// build of liblog, whose logger hook stands in for logcat here.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

struct Written {
    int priority;
    std::string tag;
    std::string message;
};

std::vector<Written> g_written;

void recordLine(const struct __android_logger_data* data, const char* message) {
    g_written.push_back({data->priority, data->tag ? data->tag : "", message ? message : ""});
}

class Logcat : public ::testing::Test {
protected:
    void SetUp() override {
        g_written.clear();
        // Host liblog drops debug lines by default; a device's log keeps them.
        __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
        __android_log_set_logger(recordLine);
    }
    void TearDown() override { __android_log_set_logger(__android_log_stderr_logger); }
};

TEST_F(Logcat, EachEngineLevelGoesOutWithItsPriorityAndTag) {
    struct Case {
        eng::LogLevel level;
        int priority;
    };
    const Case cases[] = {{eng::LogLevel::Debug, ANDROID_LOG_DEBUG},
                          {eng::LogLevel::Info, ANDROID_LOG_INFO},
                          {eng::LogLevel::Warn, ANDROID_LOG_WARN},
                          {eng::LogLevel::Error, ANDROID_LOG_ERROR}};
    for (const Case& c : cases) {
        g_written.clear();
        eng::logLine(c.level, "render", "a line");
        ASSERT_EQ(g_written.size(), 1u) << int(c.level);
        EXPECT_EQ(g_written[0].priority, c.priority) << int(c.level);
        EXPECT_EQ(g_written[0].tag, "render");
        EXPECT_EQ(g_written[0].message, "a line");
    }
}

TEST_F(Logcat, AnEngineErrorReachesItFormattedUnderItsTag) {
    eng::logf(eng::LogLevel::Error, "jni", "host class %s not found: its calls do nothing",
              "com/vantrel/quillora/QuilloraActivity");
    ASSERT_EQ(g_written.size(), 1u);
    EXPECT_EQ(g_written[0].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(g_written[0].tag, "jni");
    EXPECT_EQ(g_written[0].message,
              "host class com/vantrel/quillora/QuilloraActivity not found: its calls do nothing");
}

TEST_F(Logcat, ATestSinkStillTakesTheLinesInstead) {
    std::vector<std::string> taken;
    eng::setLogSink([&](eng::LogLevel, const std::string& tag, const std::string& msg) {
        taken.push_back(tag + ": " + msg);
    });
    eng::logLine(eng::LogLevel::Warn, "http", "refused");
    eng::setLogSink(nullptr);
    EXPECT_TRUE(g_written.empty());
    EXPECT_EQ(taken, std::vector<std::string>{"http: refused"});
}

}  // namespace
