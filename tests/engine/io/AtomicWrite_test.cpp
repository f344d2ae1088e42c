// Atomic replacement under injected faults: every step of a write (data,
// file flush, rename, directory flush) failing once or from then on, with
// EIO or ENOSPC, leaves the old file or the new one and says so; the launch
// sweep removes the temporaries a killed writer left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "tests/engine/io/FileTestUtil.h"
#include "tests/support/TempDir.h"

using eng::FileUtils;
using filetest::filesIn;
using filetest::readText;

namespace {

const char* stepName(FileUtils::WriteStep step) {
    switch (step) {
        case FileUtils::WriteStep::Write:
            return "write";
        case FileUtils::WriteStep::Fsync:
            return "fsync";
        case FileUtils::WriteStep::Rename:
            return "rename";
        case FileUtils::WriteStep::DirFsync:
            return "directory fsync";
    }
    return "?";
}

const FileUtils::WriteStep kSteps[] = {FileUtils::WriteStep::Write, FileUtils::WriteStep::Fsync,
                                       FileUtils::WriteStep::Rename, FileUtils::WriteStep::DirFsync};

class AtomicWrite : public ::testing::Test {
protected:
    void TearDown() override { FileUtils::clearWriteFault(); }
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(AtomicWrite, EachFailingStepLeavesTheOldOrTheNewFileAndIsReported) {
    const std::string path = dir.path() + "quilloraitem.dat";
    for (FileUtils::WriteStep step : kSteps) {
        for (int error : {EIO, ENOSPC}) {
            for (bool persistent : {false, true}) {
                SCOPED_TRACE(std::string(stepName(step)) + (error == EIO ? " EIO" : " ENOSPC") +
                             (persistent ? " persistent" : " once"));
                FileUtils::clearWriteFault();
                ASSERT_TRUE(FileUtils::writeFileAtomically(path, "old bytes", 9));
                FileUtils::injectWriteFault({step, 1, error, persistent});
                EXPECT_FALSE(FileUtils::writeFileAtomically(path, "the new bytes", 13));
                errno = 0;
                const std::string after = readText(path);
                // Only the directory flush comes after the rename: the new file is then in place.
                EXPECT_EQ(after, step == FileUtils::WriteStep::DirFsync ? "the new bytes" : "old bytes");
                EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"quilloraitem.dat"});
                // The second try fails only when the fault stays.
                EXPECT_EQ(FileUtils::writeFileAtomically(path, "third", 5), !persistent);
                const bool renamed = !persistent || step == FileUtils::WriteStep::DirFsync;
                EXPECT_EQ(readText(path), renamed ? "third" : "old bytes");
            }
        }
    }
}

TEST_F(AtomicWrite, TheNthCallOfAStepFails) {
    const std::string a = dir.path() + "a", b = dir.path() + "b", c = dir.path() + "c";
    FileUtils::injectWriteFault({FileUtils::WriteStep::Rename, 2, ENOSPC, false});
    EXPECT_TRUE(FileUtils::writeFileAtomically(a, "1", 1));
    EXPECT_FALSE(FileUtils::writeFileAtomically(b, "2", 1));
    EXPECT_TRUE(FileUtils::writeFileAtomically(c, "3", 1));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "c"}));
}

// The other save paths built on it: PNG images (imported pictures and
// thumbnails, catalogue pictures) and the background writer.
TEST_F(AtomicWrite, PngImagesAndQueuedWritesFailWholeToo) {
    const std::string png = dir.path() + "importimg_thum_03.png";
    ASSERT_TRUE(eng::Image(2, 2, 3, std::vector<uint8_t>(12, 10)).saveToPNG(png, false));
    const std::string before = readText(png);
    for (FileUtils::WriteStep step :
         {FileUtils::WriteStep::Write, FileUtils::WriteStep::Fsync, FileUtils::WriteStep::Rename}) {
        SCOPED_TRACE(stepName(step));
        FileUtils::injectWriteFault({step, 1, ENOSPC, true});
        EXPECT_FALSE(eng::Image(3, 3, 3, std::vector<uint8_t>(27, 99)).saveToPNG(png, false));
        EXPECT_EQ(readText(png), before);

        eng::SaveWriter writer;
        writer.write(dir.path() + "quilloratype.dat", {1, 2, 3});
        EXPECT_FALSE(writer.flush());
        EXPECT_EQ(writer.failedFiles(), std::vector<std::string>{dir.path() + "quilloratype.dat"});
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "quilloratype.dat"));
        FileUtils::clearWriteFault();
        writer.forget(dir.path() + "quilloratype.dat");  // the writer's end would retry it
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"importimg_thum_03.png"});
}

TEST_F(AtomicWrite, TheSweepRemovesOnlyOurStaleTemporaries) {
    for (const char* name : {".quilloraitem.dat.tmp-a1B2c3", ".1_400_001_1.tmp.tmp-ZZZZZZ", "keep.dat",
                             ".hidden", "x.tmp-abcdef", ".short.tmp-abc", "1_400_001_1.tmp"})
        std::ofstream(dir.path() + name) << "x";
    std::filesystem::create_directory(dir.path() + ".dir.tmp-qwerty");
    EXPECT_EQ(FileUtils::sweepStaleTemporaries(dir.path()), 2);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".dir.tmp-qwerty", ".hidden", ".short.tmp-abc",
                                                             "1_400_001_1.tmp", "keep.dat", "x.tmp-abcdef"}));
}

// A child process saving in a loop is killed at random moments, a few hundred
// times: every file is always whole (old or new), and the temporaries the
// kills leave behind are all swept.
TEST_F(AtomicWrite, KillsDuringSavesLeaveWholeFilesAndSweepableTemporaries) {
    const std::vector<std::string> names = {"quillorainfo.dat", "quilloraitem.dat", "quillorauuid.dat",
                                            "quilloratype.dat", "quilloraaddi.dat", "1_400_001_1.tmp"};
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(dir.path() + n);
    // Two versions of every file, of different sizes, so a torn file cannot pass for either.
    const std::string a(64, 'a'), b(10112, 'b');
    for (const std::string& p : paths) ASSERT_TRUE(FileUtils::writeFileAtomically(p, a.data(), a.size()));

    std::srand(12345);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int kills = 0, leftovers = 0;
    for (; kills < 300 && std::chrono::steady_clock::now() < deadline; ++kills) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i) {
                const std::string& text = (i / paths.size()) % 2 ? a : b;
                FileUtils::writeFileAtomically(paths[i % paths.size()], text.data(), text.size());
            }
        }
        ::usleep(useconds_t(std::rand() % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const std::string& p : paths) {
            const std::string text = readText(p);
            ASSERT_TRUE(text == a || text == b)
                << p << " has " << text.size() << " bytes after kill " << kills;
        }
        leftovers += FileUtils::sweepStaleTemporaries(dir.path());
    }
    EXPECT_GE(kills, 50);
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dir.path()), expected);
    RecordProperty("kills", kills);
    RecordProperty("temporariesSwept", leftovers);
}
