// Content from a zip archive: search paths that are archives or folders in
// them, stored and deflated entries, and the archives that must be refused
// with a clear reason and no crash (cut, damaged, lying about a size).
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/ZipArchive.h"
#include "tests/support/TempDir.h"

using eng::FileUtils;

namespace {

// One archive member for writeZip. With `store` true the bytes go in uncompressed, otherwise they
// are deflated.
struct Entry {
    std::string name;
    std::string data;
    bool store;
};

// Writes `entries` into a new archive at `path` with libzip.
void writeZip(const std::string& path, const std::vector<Entry>& entries) {
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but keeps
    // running.
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        // The last argument 0 leaves the buffer owned by the caller. libzip does not copy it and
        // reads it only in zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), src, 0);
        ASSERT_GE(index, 0);
        zip_set_file_compression(zip, zip_uint64_t(index), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The compression and the writing of the file happen here, so most errors would show up only
    // at this call.
    ASSERT_EQ(zip_close(zip), 0);
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening the stream truncates the file, so a shorter array leaves no tail of the previous archive
// behind. The cut archive in the broken-archive test depends on that.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Zip fields are little-endian, so the lowest byte goes first: 100 << 20, which is 0x06400000, is
// stored as 00 00 40 06. The caller makes sure that four bytes exist from `at` on.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Sets the uncompressed size of every entry in both its local header and the
// central directory, so that the archive stays consistent and only the size lies.
void declareSize(std::vector<uint8_t>& b, uint32_t size) {
    // Looks for header signatures at every offset instead of walking the archive's structure. A
    // local header has 30 fixed bytes, so the bound keeps both the signature reads and the
    // four-byte writes inside the buffer.
    for (size_t i = 0; i + 30 <= b.size(); ++i) {
        if (b[i] != 'P' || b[i + 1] != 'K') continue;
        // PK 3 4 starts a local header, with the uncompressed size at offset 22. PK 1 2 starts a
        // central directory entry, which has one more two-byte field ahead of it and so keeps the
        // size at offset 24.
        if (b[i + 2] == 3 && b[i + 3] == 4) put32(b, i + 22, size);
        if (b[i + 2] == 1 && b[i + 3] == 2) put32(b, i + 24, size);
    }
}

class ZipContent : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        // Collects each message as "tag: text" so that tests can search for the reason of a
        // refusal, or check that nothing was logged.
        eng::setLogSink([this](eng::LogLevel, const std::string& tag, const std::string& msg) {
            m_log += tag + ": " + msg + "\n";
        });
        // One stored, one deflated and one empty entry. gfx/a.txt has to stay first and stored,
        // because the broken-archive test computes the position of its text from the start of the
        // file.
        writeZip(zipPath(), {{"gfx/a.txt", "stored text", true},
                             {"gfx/b.txt", std::string(4000, 'b') + "deflated", false},
                             {"default/empty.tmp", "", true}});
    }
    void TearDown() override {
        // The sink captures `this`, so it must be removed before the fixture is destroyed.
        eng::setLogSink({});
        FileUtils::destroyInstance();
    }
    std::string zipPath() const { return m_dir.path() + "content.zip"; }
    FileUtils* fu() { return FileUtils::getInstance(); }

    testsupport::TempDir m_dir;
    std::string m_log;
};

TEST_F(ZipContent, AnArchiveServesItsEntriesLikeAFolder) {
    fu()->setSearchPaths({zipPath()});
    EXPECT_EQ(fu()->getStringFromFile("gfx/a.txt"), "stored text");
    EXPECT_EQ(fu()->getStringFromFile("gfx/b.txt"), std::string(4000, 'b') + "deflated");
    // Full paths read as files under the archive, and work as absolute paths.
    const std::string full = fu()->fullPathForFilename("gfx/a.txt");
    EXPECT_EQ(full, zipPath() + "/gfx/a.txt");
    EXPECT_EQ(fu()->getStringFromFile(full), "stored text");
    EXPECT_TRUE(fu()->isFileExist("default/empty.tmp"));
    // An empty result alone does not mean that a file is missing; only isFileExist tells an empty
    // entry from an absent one.
    EXPECT_TRUE(fu()->getDataFromFile("default/empty.tmp").empty());
    // Folders, missing entries and names outside the archive are not files.
    EXPECT_FALSE(fu()->isFileExist("gfx"));
    EXPECT_FALSE(fu()->isFileExist("gfx/"));
    EXPECT_FALSE(fu()->isFileExist("gfx/missing.png"));
    EXPECT_TRUE(fu()->getDataFromFile("gfx/missing.png").empty());
    // Folding the ".." as text would lead back to the archive itself, so the name must be refused
    // and not normalised.
    EXPECT_EQ(fu()->fullPathForFilename(zipPath() + "/../content.zip"), "");
    // Ordinary misses are silent; the log is kept for archives and entries that are refused.
    EXPECT_EQ(m_log, "");
}

TEST_F(ZipContent, AFolderInsideAnArchiveIsASearchPathAndFoldersAfterItStillCount) {
    const std::string folder = m_dir.path() + "folder/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "only-here.txt") << "folder";
    std::ofstream(folder + "a.txt") << "from the folder";
    fu()->setSearchPaths({zipPath() + "/gfx", folder});  // as an app package's "assets" folder
    // Both sources hold an a.txt, and the archive is listed first, so its text wins.
    EXPECT_EQ(fu()->getStringFromFile("a.txt"), "stored text");
    EXPECT_EQ(fu()->fullPathForFilename("a.txt"), zipPath() + "/gfx/a.txt");
    EXPECT_EQ(fu()->getStringFromFile("only-here.txt"), "folder");
    // Names are resolved below the gfx folder, so this would have to be gfx/gfx/a.txt in the
    // archive.
    EXPECT_FALSE(fu()->isFileExist("gfx/a.txt"));
}

TEST_F(ZipContent, RelativeSearchPathsGiveFullPathsThatReadBack) {
    const std::string folder = m_dir.path() + "folder/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "f.txt") << "in the folder";
    const std::string cwd = std::filesystem::current_path().string();
    for (const std::string& source : {zipPath(), folder}) {
        SCOPED_TRACE(source);
        // A new instance for each round, so nothing from the archive round can answer for the
        // folder round.
        FileUtils::destroyInstance();
        fu()->setSearchPaths({std::filesystem::relative(source, cwd).string()});
        const std::string name = source == folder ? "f.txt" : "gfx/a.txt";
        const std::string full = fu()->fullPathForFilename(name);
        ASSERT_FALSE(full.empty());
        // The full path must be absolute even though the search path was not; otherwise reading it
        // back would send it through the search paths again.
        EXPECT_EQ(full.front(), '/');
        EXPECT_EQ(fu()->getStringFromFile(full), fu()->getStringFromFile(name));
        // The comparison before this would also hold if both reads came back empty.
        EXPECT_FALSE(fu()->getStringFromFile(full).empty());
    }
}

TEST_F(ZipContent, ALimitRefusesAnEntryBeforeReadingIt) {
    fu()->setSearchPaths({zipPath()});
    EXPECT_TRUE(fu()->getDataFromFile("gfx/b.txt", 100).empty());
    // The limit is compared with the uncompressed size, 4000 letters plus the 8 of "deflated", and
    // not with the much smaller deflated data.
    EXPECT_NE(m_log.find("gfx/b.txt is 4008 bytes, more than the limit of 100"), std::string::npos) << m_log;
}

TEST_F(ZipContent, BrokenArchivesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = readBytes(zipPath());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;        // the directory is sound; only reading an entry fails
        const char* said;  // part of the logged reason
    };
    // A zip's directory and its end record come last, so the first half has neither and cannot be
    // opened.
    std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<uint8_t> noise(good.size(), 0x5a);
    std::vector<uint8_t> damagedData = good;
    // The first local header has 30 fixed bytes and then the 9 of its name, so the text starts at
    // 39 and offset 41 is its third letter. The entry is stored, so the flipped byte still reads
    // as data and only the checksum can catch it.
    damagedData[30 + std::strlen("gfx/a.txt") + 2] ^= 0xff;  // a byte of the stored entry's text
    std::vector<uint8_t> hugeSize = good;
    // Just under 0xffffffff, the value that zip64 reserves to say that the real size is stored
    // elsewhere.
    declareSize(hugeSize, 0xfffffff0u);
    std::vector<uint8_t> lyingSize = good;
    declareSize(lyingSize, 100u << 20);  // under the limit, but far more than its data can hold
    const std::vector<Case> cases = {
        {"cut in half", cut, false, "Not a zip archive"},
        {"not an archive at all", noise, false, "Not a zip archive"},
        {"an entry's data damaged", damagedData, true, "CRC error"},
        {"an entry declaring 4 GB", hugeSize, true, "more than the limit"},
        {"an entry declaring more than its data holds", lyingSize, true, "does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        // Dropped before the file is replaced, so that no archive opened in an earlier round can
        // answer for the new bytes.
        FileUtils::destroyInstance();
        writeBytes(zipPath(), c.bytes);
        std::string error;
        // Opening the archive directly separates the two kinds of failure: the first two cases
        // fail here, while the other three open and fail only when an entry is read.
        EXPECT_EQ(eng::ZipArchive::open(zipPath(), error) != nullptr, c.opens) << error;
        fu()->setSearchPaths({zipPath()});
        std::vector<uint8_t> data = fu()->getDataFromFile("gfx/a.txt");
        // A refused entry gives no bytes at all, not even the part that was read before the error.
        EXPECT_TRUE(data.empty());
        EXPECT_NE(m_log.find(c.said), std::string::npos) << m_log;
        EXPECT_NE(m_log.find(zipPath()), std::string::npos) << "the reason names the archive: " << m_log;
    }
}

// A source is a content pack only when it holds the common atlas, as a
// folder, an archive or a folder in an archive; else the reason names it.
TEST_F(ZipContent, ContentSourcesAreCheckedBeforeUse) {
    const std::string pack = m_dir.path() + "pack/", empty = m_dir.path() + "empty/";
    std::filesystem::create_directories(pack + "gfx");
    std::filesystem::create_directories(empty);
    std::ofstream(pack + "gfx/common.plist") << "<plist/>";
    const std::string packZip = m_dir.path() + "pack.zip", nested = m_dir.path() + "app.apk";
    writeZip(packZip, {{"gfx/common.plist", "<plist/>", true}});
    // Here the pack lies below assets, so only the path with "/assets" added is a content source;
    // the bare package is refused.
    writeZip(nested, {{"assets/gfx/common.plist", "<plist/>", true}});
    writeZip(m_dir.path() + "empty.zip", {{"readme.txt", "", true}});
    struct Case {
        std::string path;
        const char* reason;  // empty: accepted
    };
    // The fixture's own archive does have a gfx folder but no common.plist in it, so the folder
    // alone is not enough. A plain file given as a source is treated as an archive and refused as
    // such.
    const Case cases[] = {
        {pack, ""},
        {packZip, ""},
        {nested + "/assets", ""},
        {empty, "holds no content pack (no gfx/common.plist)"},
        {zipPath(), "holds no content pack (no gfx/common.plist)"},
        {m_dir.path() + "empty.zip", "holds no content pack (no gfx/common.plist)"},
        {nested, "holds no content pack (no gfx/common.plist)"},
        {pack + "gfx/common.plist", "Not a zip archive"},
        {m_dir.path() + "nothing/here", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(FileUtils::checkContentSource(c.path, error), std::string(c.reason).empty()) << error;
        // Accepted sources have no reason to check.
        if (std::string(c.reason).empty()) continue;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    // Gives the archive part of a path that leads into one, and an empty string for a path that
    // lies in no archive.
    EXPECT_EQ(FileUtils::archiveOf(zipPath() + "/gfx/a.txt"), zipPath());
    EXPECT_EQ(FileUtils::archiveOf(m_dir.path()), "");
}

}  // namespace
