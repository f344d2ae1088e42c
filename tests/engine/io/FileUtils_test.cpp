// FileUtils: search-path order, absolute paths, the size cap, the writable
// directory and atomic replacement (including a write that runs out of space).
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/io/FileTestUtil.h"
#include "tests/support/TempDir.h"

using eng::FileUtils;
using filetest::filesIn;
using filetest::readText;

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FileUtilsTest : public ::testing::Test {
protected:
    // Search paths and the writable directory live in the shared instance. Dropping it on both
    // sides of a test keeps one test's paths out of the next.
    void SetUp() override { FileUtils::destroyInstance(); }
    void TearDown() override { FileUtils::destroyInstance(); }
    testsupport::TempDir tmp;
    // Looked up on every call, so no test keeps a pointer across destroyInstance.
    FileUtils* fu() { return FileUtils::getInstance(); }
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderAndAbsolutePathsUsedAsGiven) {
    // Both folders hold an a.txt with different text, so the text read back shows which search
    // path answered.
    std::string first = tmp.path() + "first", second = tmp.path() + "second/";
    writeText(first + "/a.txt", "from first");
    writeText(second + "a.txt", "from second");
    writeText(second + "sub/b.txt", "only second");
    writeText(tmp.path() + "abs.txt", "absolute");
    fu()->setSearchPaths({first, second});  // "first" without its slash on purpose

    EXPECT_EQ(fu()->getStringFromFile("a.txt"), "from first");
    EXPECT_EQ(fu()->fullPathForFilename("a.txt"), first + "/a.txt");
    EXPECT_EQ(fu()->getStringFromFile("sub/b.txt"), "only second");
    EXPECT_EQ(fu()->getStringFromFile(tmp.path() + "abs.txt"), "absolute");
    EXPECT_TRUE(fu()->isFileExist(tmp.path() + "abs.txt"));
    // An absolute path is never looked up inside the search paths.
    EXPECT_EQ(fu()->fullPathForFilename("/a.txt"), "");
    // Missing names, empty names and directories are not files.
    EXPECT_FALSE(fu()->isFileExist("missing.txt"));
    EXPECT_FALSE(fu()->isFileExist(""));
    // second/sub does exist, so this fails because it is a directory and not because the name is
    // unknown.
    EXPECT_FALSE(fu()->isFileExist("sub"));
    EXPECT_TRUE(fu()->getDataFromFile("missing.txt").empty());
}

TEST_F(FileUtilsTest, FilesLargerThanTheCapAreRefused) {
    std::string path = tmp.path() + "hundred.bin";
    writeText(path, std::string(100, 'x'));
    // The cap is inclusive: 100 bytes pass a cap of 100, while a cap of 99 gives an empty result
    // and not the first 99 bytes.
    EXPECT_EQ(fu()->getDataFromFile(path, 100).size(), 100u);
    EXPECT_TRUE(fu()->getDataFromFile(path, 99).empty());
}

TEST_F(FileUtilsTest, WritableDirectoryEndsWithSlashAndIsCreated) {
    // Neither data nor nested exists yet, so both levels have to be created.
    std::string dir = tmp.path() + "data/nested";
    fu()->setWritablePath(dir);
    EXPECT_EQ(fu()->getWritablePath(), dir + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir));

    // A relative directory is made absolute, so its files never go through the search paths.
    auto oldCwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is changed only around the call
    // under test and put back before the expectations.
    std::filesystem::current_path(tmp.path());
    // Read back instead of using tmp.path(), because the system may report the directory with
    // symbolic links resolved, and the expected path is compared as text.
    std::string cwd = std::filesystem::current_path().string();
    fu()->setWritablePath("rel/./data");
    std::filesystem::current_path(oldCwd);
    EXPECT_EQ(fu()->getWritablePath(), cwd + "/rel/data/");
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() + "rel/data"));
}

TEST_F(FileUtilsTest, RemoveFileReportsWhetherSomethingWasRemoved) {
    std::string path = tmp.path() + "gone.txt";
    writeText(path, "x");
    EXPECT_TRUE(fu()->removeFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    // The same call on a path that is already gone must answer false.
    EXPECT_FALSE(fu()->removeFile(path));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesTheFileAndLeavesNoTemporaryFile) {
    std::string path = tmp.path() + "save.dat";
    writeText(path, "old contents");
    const std::string text = "new";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, text.data(), text.size()));
    EXPECT_EQ(readText(path), "new");
    EXPECT_EQ(filesIn(tmp.path()), std::vector<std::string>{"save.dat"});
    // A temporary made in the mkstemp way is readable by its owner only, and a rename keeps the
    // mode. This checks that the replaced file can still be read by others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::others_read);

    // An empty file is a valid result too.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, nullptr, 0));
    // A null pointer is accepted when the size is 0, and the three bytes of "new" must be gone.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(FileUtilsTest, AtomicWriteIntoAMissingDirectoryFails) {
    // Unlike setWritablePath, an atomic write does not create missing parent folders; it reports
    // failure.
    EXPECT_FALSE(FileUtils::writeFileAtomically(tmp.path() + "no/such/dir/save.dat", "x", 1));
}

// A file-size limit makes writes fail with EFBIG exactly like a full disk does.
TEST_F(FileUtilsTest, AtomicWriteThatRunsOutOfSpaceKeepsTheOldFile) {
    std::string path = tmp.path() + "save.dat";
    writeText(path, "old contents");

    // The limit applies to the whole process, so the old value is kept to be restored as soon as
    // the write returns.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call return an error that
    // the code under test can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, which lets an unprivileged process
    // raise the soft one again. 64 KiB of data against 4096 bytes means the write fails partway.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(64 * 1024, 'n');
    bool written = FileUtils::writeFileAtomically(path, big.data(), big.size());
    // Restored before the expectations, so test reports and later tests write without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readText(path), "old contents");
    // The partly written temporary must be gone as well.
    EXPECT_EQ(filesIn(tmp.path()), std::vector<std::string>{"save.dat"});
}

}  // namespace
