// The five save files byte for byte, short and missing files, atomic
// replacement, and the general file helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/io/FileUtils.h"
#include "game/app/GameData.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"

using apptest::Bytes;
using apptest::readAll;
using apptest::writeAll;
using testsupport::AppHarness;

namespace {

// Gives bare names, not paths, in a sorted set, so a whole folder can be compared with a literal
// list. Subfolders are listed but not entered, and a folder that is missing makes the iterator
// throw.
std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(SaveFiles, FirstLaunchWritesAllFiveFilesWithTheirDefaults) {
    AppHarness app;
    EXPECT_EQ(ex_bFirst, 1);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(readAll(app.writablePath("quillorainfo.dat")), (Bytes{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(readAll(app.writablePath("quilloraitem.dat")), (Bytes{100, 0, 0, 0, 100, 0, 0, 0}));
    EXPECT_EQ(readAll(app.writablePath("quilloraaddi.dat")), (Bytes{0, 0}));
    // Round brackets give seven zero bytes; Bytes{7, 0} would be the two bytes 7 and 0.
    EXPECT_EQ(readAll(app.writablePath("quilloratype.dat")), (Bytes(7, 0)));

    const Bytes uuid = readAll(app.writablePath("quillorauuid.dat"));
    // Stops the test on a wrong size, since the lines below index up to byte 37: 36 characters of
    // text, then two zeros.
    ASSERT_EQ(uuid.size(), 38u);
    EXPECT_TRUE(apptest::hasUuidForm(std::string(uuid.begin(), uuid.begin() + 36)));
    EXPECT_EQ(uuid[36], 0);
    EXPECT_EQ(uuid[37], 0);
    // Compares all 38 bytes; a string comparison would stop at the first zero and miss the last
    // byte.
    EXPECT_EQ(std::memcmp(uuid.data(), ex_szUuid, 38), 0);

    // Replacing files leaves no temporary file behind.
    for (const std::string& name : filesIn(app.writableDir())) EXPECT_NE(name[0], '.') << name;
}

// The four files are put in place before launch() because the launch is what reads them. Their
// values differ from the defaults, so a file that was ignored or rewritten would show.
TEST(SaveFiles, OnlyAMissingUuidFileIsRecreatedAndTheRestIsLoaded) {
    AppHarness app(AppHarness::Options::unlaunched());
    // The item bytes are two little-endian 32-bit numbers: 0xD2 + 0x04 * 256 = 210 + 1024 = 1234
    // gold, and 0x38 = 56 magic items.
    const Bytes info{0, 0, 2, 3, 0, 0}, item{0xD2, 0x04, 0, 0, 0x38, 0, 0, 0}, type{4, 1, 2, 3, 4, 49, 6},
        addi{2, 1};
    writeAll(app.writablePath("quillorainfo.dat"), info);
    writeAll(app.writablePath("quilloraitem.dat"), item);
    writeAll(app.writablePath("quilloratype.dat"), type);
    writeAll(app.writablePath("quilloraaddi.dat"), addi);
    app.launch();

    // The info file decides whether this is a first launch; a missing identifier alone does not
    // make it one.
    EXPECT_EQ(ex_bFirst, 0);
    EXPECT_EQ(ex_cInfo[1], 0);
    EXPECT_EQ(ex_cInfo[2], 2);
    EXPECT_EQ(ex_cInfo[3], 3);
    EXPECT_EQ(ex_nGold, 1234);
    EXPECT_EQ(ex_nMagicItem, 56);
    EXPECT_EQ(ex_cGametypeInfo[0], 4);
    EXPECT_EQ(ex_cGametypeInfo[5], 49);
    EXPECT_EQ(ex_cAdditem[0], 2);
    EXPECT_EQ(ex_cAdditem[1], 1);
    // The files that existed are left as they were; the identifier is new.
    EXPECT_EQ(readAll(app.writablePath("quillorainfo.dat")), info);
    EXPECT_EQ(readAll(app.writablePath("quilloraitem.dat")), item);
    EXPECT_EQ(readAll(app.writablePath("quilloratype.dat")), type);
    EXPECT_EQ(readAll(app.writablePath("quilloraaddi.dat")), addi);
    EXPECT_TRUE(apptest::hasUuidForm(ex_szUuid));
    EXPECT_EQ(readAll(app.writablePath("quillorauuid.dat")), Bytes(ex_szUuid, ex_szUuid + 38));
}

TEST(SaveFiles, AnExistingIdentifierIsKeptAcrossLaunches) {
    AppHarness app(AppHarness::Options::unlaunched());
    const std::string id = "0123ABCD-4567-1DEF-8123-456789ABCDEF";
    Bytes file(id.begin(), id.end());
    // Pads the 36 characters with two zeros to the full file size, which also ends the string that
    // is read back from ex_szUuid below.
    file.resize(38, 0);
    writeAll(app.writablePath("quillorauuid.dat"), file);
    app.launch();
    EXPECT_EQ(std::string(ex_szUuid), id);
    EXPECT_EQ(readAll(app.writablePath("quillorauuid.dat")), file);
    EXPECT_EQ(ex_bFirst, 1);  // the info file was missing
}

// Calls the read functions directly, without a launch, so that nothing rewrites the short files or
// the globals between the setup and the checks.
TEST(SaveFiles, ShortFilesGiveTheBytesPresentAndKeepTheRest) {
    AppHarness app(AppHarness::Options::unlaunched());
    writeAll(app.writablePath("quillorainfo.dat"), {7, 0});
    writeAll(app.writablePath("quilloraitem.dat"), {0xD2, 0x04, 0, 0, 0x38});
    writeAll(app.writablePath("quillorauuid.dat"), {'A', 'B', 'C'});
    writeAll(app.writablePath("quilloratype.dat"), {});

    // Recognisable values go in first, so that bytes the file did not supply can be told from
    // bytes it did. The item file has five bytes: four fill the gold and the fifth, 0x38, replaces
    // only the 04 here.
    ex_nMagicItem = 0x01020304;
    std::memset(ex_szUuid, 'Z', sizeof ex_szUuid);
    EXPECT_TRUE(ex_inforead());
    EXPECT_TRUE(ex_itemgoldread());
    EXPECT_TRUE(ex_uuidInforead());
    // An empty file still counts as read; only a missing one gives false.
    EXPECT_TRUE(ex_typeinforead());
    EXPECT_FALSE(ex_additemread());  // missing

    // The 0 in the file's second byte replaces the default 1 there, while the last four bytes keep
    // their default zeros.
    const signed char info[6] = {7, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(ex_cInfo, info, 6), 0);
    EXPECT_EQ(ex_nGold, 1234);
    EXPECT_EQ(ex_nMagicItem, 0x01020338);  // only its lowest byte was in the file
    // The identifier is cleared before it is read: a short file gives a short one.
    EXPECT_STREQ(ex_szUuid, "ABC");
    // 38 bytes less the three letters leaves 35 zeros, so none of the 'Z' filling survives.
    EXPECT_EQ(std::count(ex_szUuid, ex_szUuid + 38, 0), 35);
}

TEST(SaveFiles, TheItemFileHoldsGoldThenMagicItemsLittleEndian) {
    AppHarness app(AppHarness::Options::unlaunched());
    EXPECT_FALSE(ex_itemgoldread());  // builds the path; no file yet
    ex_nGold = 1234;
    ex_nMagicItem = 56;
    EXPECT_TRUE(ex_itemgoldwrite());
    EXPECT_EQ(readAll(app.writablePath("quilloraitem.dat")), (Bytes{0xD2, 0x04, 0, 0, 0x38, 0, 0, 0}));
    // The extremes check sign and byte order: -2 is 0xFFFFFFFE, stored as FE FF FF FF, and INT_MAX
    // is 0x7FFFFFFF, stored as FF FF FF 7F.
    ex_nGold = -2;
    ex_nMagicItem = INT_MAX;
    EXPECT_TRUE(ex_itemgoldwrite());
    EXPECT_EQ(readAll(app.writablePath("quilloraitem.dat")),
              (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    // Cleared so that the values checked next can only have come from the file.
    ex_nGold = ex_nMagicItem = 0;
    EXPECT_TRUE(ex_itemgoldread());
    EXPECT_EQ(ex_nGold, -2);
    EXPECT_EQ(ex_nMagicItem, INT_MAX);
}

TEST(SaveFiles, WritesFailBeforeTheFirstReadAndWhenTheFolderIsGone) {
    AppHarness app(AppHarness::Options::unlaunched());
    // No read yet: every path is still empty.
    EXPECT_FALSE(ex_infowrite());
    EXPECT_FALSE(ex_itemgoldwrite());
    EXPECT_FALSE(ex_typeinfowrite());
    EXPECT_FALSE(ex_additemwrite());
    EXPECT_FALSE(ex_uuidInfowrite());
    EXPECT_EQ(ex_szUuid[0], 0);  // no identifier made for nothing
    EXPECT_TRUE(filesIn(app.writableDir()).empty());

    // The read finds no file but sets the path, so the write below gets past the empty-path
    // refusal and reaches the missing folder.
    EXPECT_FALSE(ex_inforead());
    std::filesystem::remove_all(app.writableDir());
    ex_infowrite();  // queued; the write fails silently and the global stays
    // Waits for the queued write to be tried; otherwise the checks could pass before it had run.
    // The folder must not be created again by it.
    ex_flushSaveFiles();
    EXPECT_FALSE(std::filesystem::exists(app.writableDir()));
    EXPECT_EQ(ex_cInfo[1], 1);
}

// A caller that wants to keep an identifier must write only after the read has failed, because a
// second write replaces the first one's value.
TEST(SaveFiles, WritingTheUuidFileAlwaysMakesANewIdentifier) {
    AppHarness app(AppHarness::Options::unlaunched());
    EXPECT_FALSE(ex_uuidInforead());
    ASSERT_TRUE(ex_uuidInfowrite());
    // A copy is needed, as the next write changes ex_szUuid in place.
    const std::string first = ex_szUuid;
    ASSERT_TRUE(ex_uuidInfowrite());
    EXPECT_NE(std::string(ex_szUuid), first);
    EXPECT_TRUE(apptest::hasUuidForm(ex_szUuid));
}

// A file is replaced, not overwritten in place: a second name for the old
// file (a hard link) still shows the old bytes, so a reader or a crash in the
// middle of a write can never see a torn file.
TEST(SaveFiles, FilesAreReplacedAtomically) {
    AppHarness app(AppHarness::Options::unlaunched());
    EXPECT_FALSE(ex_itemgoldread());
    ASSERT_TRUE(ex_itemgoldwrite());
    // The save is queued, and link() needs the file to be on disk already.
    ex_flushSaveFiles();
    const std::string path = app.writablePath("quilloraitem.dat");
    const std::string old = app.writablePath("old-item.dat");
    ASSERT_EQ(::link(path.c_str(), old.c_str()), 0);
    ex_nGold = 5000;
    ASSERT_TRUE(ex_itemgoldwrite());
    EXPECT_EQ(readAll(old), (Bytes{100, 0, 0, 0, 100, 0, 0, 0}));
    // 5000 is 0x1388, so its low byte 0x88 comes first.
    EXPECT_EQ(readAll(path), (Bytes{0x88, 0x13, 0, 0, 100, 0, 0, 0}));

    const std::string picture = app.writablePath("picture_1.tmp");
    ex_file_write(picture.c_str(), "abcdef", 6);
    ex_flushSaveFiles();
    const std::string pictureOld = app.writablePath("picture-old");
    ASSERT_EQ(::link(picture.c_str(), pictureOld.c_str()), 0);
    // Two bytes over six: the new file must not keep the tail "cdef".
    ex_file_write(picture.c_str(), "xy", 2);
    EXPECT_EQ(readAll(pictureOld), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(readAll(picture), (Bytes{'x', 'y'}));
}

TEST(FileHelpers, ReadGivesTheBytesPresentOrZero) {
    testsupport::TempDir dir;
    const std::string ten = dir.path() + "ten.dat";
    writeAll(ten, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The 0xEE filling shows whether a read touches the buffer beyond the bytes it reports.
    std::vector<uint8_t> buffer(10112, 0xEE);

    EXPECT_EQ(ex_file_read(ten.c_str(), buffer.data(), 10112), 10);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(buffer[10], 0xEE);
    // The size passed in is a limit, even when the file holds more.
    EXPECT_EQ(ex_file_read(ten.c_str(), buffer.data(), 4), 4);
    // Zero is also the answer for a missing file, so the result alone cannot tell that from an
    // empty one.
    EXPECT_EQ(ex_file_read((dir.path() + "missing.dat").c_str(), buffer.data(), 100), 0);
    EXPECT_EQ(ex_file_read(dir.path().c_str(), buffer.data(), 100), 0);  // a folder: a read error

    EXPECT_TRUE(ex_file_exist(ten.c_str()));
    EXPECT_FALSE(ex_file_exist((dir.path() + "missing.dat").c_str()));
}

TEST(FileHelpers, WriteCreatesAndReplacesWholeFiles) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "a_1.tmp";
    const uint8_t data[5] = {9, 8, 7, 6, 5};
    ex_file_write(path.c_str(), data, 5);
    EXPECT_EQ(readAll(path), (Bytes{9, 8, 7, 6, 5}));
    ex_file_write(path.c_str(), data, 2);
    EXPECT_EQ(readAll(path), (Bytes{9, 8}));
    ex_file_write((dir.path() + "no/such/folder.dat").c_str(), data, 5);  // silent
    // One name left means that the failed write neither created the missing folders nor left a
    // temporary file here.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"a_1.tmp"}));
}

// Something other than a file in the place of a save or progress file (a
// FIFO would block the game when opened, a folder is no file) counts as no
// file: the launch goes on with the defaults and the helpers answer 0.
TEST(FileHelpers, AFifoOrAFolderInAFilesPlaceIsNoFile) {
    AppHarness app(AppHarness::Options::unlaunched());
    ASSERT_EQ(::mkfifo(app.writablePath("quilloraitem.dat").c_str(), 0644), 0);
    std::filesystem::create_directory(app.writablePath("quilloratype.dat"));
    ASSERT_EQ(::mkfifo(app.writablePath("1_400_001_1.tmp").c_str(), 0644), 0);
    app.launch();
    EXPECT_EQ(ex_nGold, 100);
    unsigned char buffer[16];
    EXPECT_EQ(ex_file_read(app.writablePath("1_400_001_1.tmp").c_str(), buffer, sizeof buffer), 0);
    EXPECT_FALSE(ex_file_exist(app.writablePath("1_400_001_1.tmp").c_str()));
    // The launch's write of the type file cannot replace a folder: its bytes are held for the retry.
    EXPECT_EQ(ex_file_read(app.writablePath("quilloratype.dat").c_str(), buffer, sizeof buffer), 7);
    EXPECT_TRUE(std::filesystem::is_directory(app.writablePath("quilloratype.dat")));
}
