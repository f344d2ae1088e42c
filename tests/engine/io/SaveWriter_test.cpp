// The save writer: writes of one file coalesce to the latest bytes, a flush
// during a flood of writes returns, a failed write keeps its bytes (readable,
// retried) until the disk takes them, a removal drops what is not yet made,
// and the writer's end names what it could not write.
#include "engine/io/SaveWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "tests/engine/io/FileTestUtil.h"
#include "tests/support/TempDir.h"

using eng::FileUtils;
using eng::SaveWriter;
using filetest::readText;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

class SaveWriterTest : public ::testing::Test {
protected:
    void TearDown() override {
        FileUtils::clearWriteFault();
        SaveWriter::destroyInstance();
    }
    std::string path(const char* name) const { return dir.path() + name; }
    testsupport::TempDir dir;
};
using SaveWriterThreads = SaveWriterTest;

}  // namespace

TEST_F(SaveWriterThreads, WritesOfOneFileFromManyThreadsCoalesceToTheLatestOfEach) {
    SaveWriter writer;
    constexpr int kThreads = 8, kWrites = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread its own file, and all of them one shared file.
            const std::string own = path(("own" + std::to_string(t)).c_str());
            for (int i = 1; i <= kWrites; ++i) {
                writer.write(own, bytesOf(std::to_string(i)));
                writer.write(path("shared"), bytesOf(std::to_string(t) + ":" + std::to_string(i)));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(writer.flush());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(readText(path(("own" + std::to_string(t)).c_str())), std::to_string(kWrites));
    const std::string shared = readText(path("shared"));
    EXPECT_EQ(shared.substr(shared.find(':') + 1), std::to_string(kWrites)) << shared;
    EXPECT_TRUE(writer.unsavedFiles().empty());
}

TEST_F(SaveWriterThreads, AFlushDuringAFloodReturnsOnceWhatCameBeforeItIsWritten) {
    SaveWriter writer;
    std::atomic<bool> flooding{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; flooding.load(); ++i)
                writer.write(path(("flood" + std::to_string(t)).c_str()), bytesOf(std::to_string(i)));
        });
    }
    writer.write(path("before"), bytesOf("before"));
    // Waiting for an empty queue would never end while the threads write.
    writer.flush();
    EXPECT_EQ(readText(path("before")), "before");
    flooding.store(false);
    for (std::thread& t : threads) t.join();
}

TEST_F(SaveWriterTest, AFailedWriteKeepsItsBytesReadableUntilARetryLands) {
    struct Case {
        const char* name;
        bool newerWrite;  // a newer write of the file comes before the retry
    };
    for (const Case& c : {Case{"retried", false}, Case{"written again", true}}) {
        SCOPED_TRACE(c.name);
        SaveWriter writer;
        const std::string file = path("1_400_001_1.tmp");
        std::filesystem::remove(file);
        FileUtils::injectWriteFault({FileUtils::WriteStep::Fsync, 1, ENOSPC, true});
        writer.write(file, bytesOf("painted"));
        EXPECT_FALSE(writer.flush());
        EXPECT_FALSE(std::filesystem::exists(file));
        std::vector<uint8_t> held;
        ASSERT_TRUE(writer.unsaved(file, &held));
        EXPECT_EQ(held, bytesOf("painted"));
        EXPECT_EQ(writer.failedFiles(), std::vector<std::string>{file});

        writer.retryFailed();  // the disk is still full: the bytes stay
        EXPECT_FALSE(writer.flush());
        EXPECT_TRUE(writer.unsaved(file));

        FileUtils::clearWriteFault();
        if (c.newerWrite) writer.write(file, bytesOf("painted more"));
        writer.retryFailed();  // never puts the older bytes over newer ones
        EXPECT_TRUE(writer.flush());
        EXPECT_EQ(readText(file), c.newerWrite ? "painted more" : "painted");
        EXPECT_FALSE(writer.unsaved(file));
        EXPECT_TRUE(writer.failedFiles().empty());
    }
}

TEST_F(SaveWriterTest, ForgettingAFileDropsItsQueuedAndFailedWrites) {
    SaveWriter writer;
    const std::string file = path("1_400_002_1.tmp");
    FileUtils::injectWriteFault({FileUtils::WriteStep::Write, 1, EIO, true});
    writer.write(file, bytesOf("old"));
    writer.flush();
    ASSERT_TRUE(writer.unsaved(file));
    writer.forget(file);
    EXPECT_FALSE(writer.unsaved(file));
    FileUtils::clearWriteFault();
    writer.retryFailed();
    EXPECT_TRUE(writer.flush());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SaveWriterTest, TheEndRetriesFailedFilesAndNamesThoseItCannotWrite) {
    std::vector<std::string> lines;
    eng::setLogSink(
        [&](eng::LogLevel, const std::string&, const std::string& text) { lines.push_back(text); });
    FileUtils::injectWriteFault({FileUtils::WriteStep::Write, 1, ENOSPC, true});
    SaveWriter::getInstance()->write(path("quillorainfo.dat"), bytesOf("info"));
    SaveWriter::getInstance()->flush();
    SaveWriter::destroyInstance();  // still full: named, the end goes on
    eng::setLogSink({});
    bool named = false;
    for (const std::string& line : lines) named |= line.find(path("quillorainfo.dat")) != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_FALSE(std::filesystem::exists(path("quillorainfo.dat")));

    FileUtils::injectWriteFault({FileUtils::WriteStep::Write, 1, ENOSPC, false});  // fails once only
    SaveWriter::getInstance()->write(path("quilloratype.dat"), bytesOf("type"));
    SaveWriter::getInstance()->flush();
    SaveWriter::destroyInstance();  // the end's retry lands
    EXPECT_EQ(readText(path("quilloratype.dat")), "type");
}
