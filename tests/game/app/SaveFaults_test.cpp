// The save files under a failing disk: every step of the atomic write failing
// once or for good leaves each file old or new, never a mix, empty or
// missing; the next launch reads it; a purchase whose save failed is written
// again until the disk takes it; temporaries left by a killed save are swept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LandSaves.h"

using apptest::Bytes;
using apptest::readAll;
using apptest::writeAll;
using eng::FileUtils;
using eng::SaveWriter;
using testsupport::AppHarness;

namespace {

struct SavePath {
    const char* name;                 // file in the writable directory
    std::function<void()> makeNew;    // changes the globals and saves
    std::function<Bytes()> inMemory;  // the bytes the globals stand for now
};

Bytes int32Pair(int32_t a, int32_t b) {
    Bytes out;
    for (int32_t v : {a, b})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return out;
}

Bytes bytesOf(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + n);
}

std::vector<SavePath> savePaths() {
    return {
        {"quillorainfo.dat", [] { ex_cInfo[1] = 0, ex_cInfo[3] = 2, ex_infowrite(); },
         [] { return bytesOf(ex_cInfo, sizeof ex_cInfo); }},
        {"quilloraitem.dat", [] { ex_nGold = 4321, ex_nMagicItem = 9, ex_itemgoldwrite(); },
         [] { return int32Pair(ex_nGold, ex_nMagicItem); }},
        {"quillorauuid.dat", [] { ex_uuidInfowrite(); }, [] { return bytesOf(ex_szUuid, sizeof ex_szUuid); }},
        {"quilloratype.dat", [] { ex_cGametypeInfo[0] = 4, ex_cGametypeInfo[5] = 17, ex_typeinfowrite(); },
         [] { return bytesOf(ex_cGametypeInfo, sizeof ex_cGametypeInfo); }},
        {"quilloraaddi.dat", [] { ex_cAdditem[0] = 2, ex_additemwrite(); },
         [] { return bytesOf(ex_cAdditem, sizeof ex_cAdditem); }},
    };
}

const FileUtils::WriteStep kSteps[] = {FileUtils::WriteStep::Write, FileUtils::WriteStep::Fsync,
                                       FileUtils::WriteStep::Rename, FileUtils::WriteStep::DirFsync};

class SaveFaults : public ::testing::Test {
protected:
    void TearDown() override { FileUtils::clearWriteFault(); }
};
// The host's thread, the writer's and the engine's all take part.
using SaveRetryThreads = SaveFaults;

}  // namespace

TEST_F(SaveFaults, EveryFailingStepLeavesEachSaveFileOldOrNewAndTheNextLaunchReadsIt) {
    for (const SavePath& save : savePaths()) {
        for (FileUtils::WriteStep step : kSteps) {
            for (bool persistent : {false, true}) {
                SCOPED_TRACE(std::string(save.name) + " step " + std::to_string(int(step)) +
                             (persistent ? " persistent" : " once"));
                Bytes oldBytes, newBytes;
                testsupport::TempDir copy;
                {
                    AppHarness app;  // first launch: every file written from the defaults
                    oldBytes = readAll(app.writablePath(save.name));
                    ASSERT_FALSE(oldBytes.empty());
                    FileUtils::injectWriteFault({step, 1, ENOSPC, persistent});
                    save.makeNew();
                    SaveWriter::getInstance()->flush();  // written once, not retried yet
                    // The item file's failure is never taken for saved: it waits for its retry.
                    if (std::string(save.name) == "quilloraitem.dat") {
                        EXPECT_TRUE(ex_itemSavePending());
                    }
                    FileUtils::clearWriteFault();
                    newBytes = save.inMemory();
                    ASSERT_NE(oldBytes, newBytes);
                    const Bytes onDisk = readAll(app.writablePath(save.name));
                    const bool renamed = step == FileUtils::WriteStep::DirFsync;
                    EXPECT_EQ(onDisk, renamed ? newBytes : oldBytes);
                    for (const auto& e : std::filesystem::directory_iterator(app.writableDir()))
                        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
                    std::filesystem::copy(app.writableDir(), copy.path(),
                                          std::filesystem::copy_options::recursive |
                                              std::filesystem::copy_options::overwrite_existing);
                }
                // The next launch reads the file as it is on disk.
                AppHarness next(AppHarness::Options::unlaunched());
                std::filesystem::copy(copy.path(), next.writableDir(),
                                      std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing);
                next.launch();
                EXPECT_EQ(ex_bFirst, 0);
                const Bytes loaded = save.inMemory();
                EXPECT_TRUE(loaded == oldBytes || loaded == newBytes);
            }
        }
    }
}

int countOf(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

const std::string kCannotSaveToast = "doToastMessage \"cannot save: storage full or not writable\"";

// Gold the host granted must not be lost on a full disk; the host hears it
// once it is on disk (so what it keeps is what the next launch reads), and
// the player is told once that saving fails.
TEST_F(SaveRetryThreads, AGrantOnAFullDiskIsSavedAndReportedOnceTheDiskHasSpaceAgain) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> retry;  // what happens once the disk has space
    };
    const std::vector<Case> cases = {
        {"a short while later", [](AppHarness& app) { app.step(150); }},
        {"at the next change",
         [](AppHarness& app) {
             app.callback([] { setRewardAdGold(1); });
             testsupport::landSaves(app);  // the report follows the item file's write
         }},
        {"going to the background",
         [](AppHarness&) { AppDelegate::getInstance()->applicationDidEnterBackground(); }},
        {"at the end", [](AppHarness&) { app_native_end(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness app;
        const std::string item = app.writablePath("quilloraitem.dat");
        ex_flushSaveFiles();  // the launch's own saves are on disk
        FileUtils::injectWriteFault({FileUtils::WriteStep::Write, 1, ENOSPC, true});  // the disk is full
        app.callback([] { setChargeGold(500); });
        EXPECT_EQ(countOf(app.host().logLines(), "doGoldItemChanges 600 100 0"), 0);
        EXPECT_EQ(readAll(item), int32Pair(100, 100));
        EXPECT_TRUE(ex_itemSavePending());
        app.step(300);  // retried and failed again, the values stay in memory
        EXPECT_EQ(ex_nGold, 600);
        EXPECT_EQ(readAll(item), int32Pair(100, 100));
        EXPECT_TRUE(ex_itemSavePending());
        EXPECT_EQ(countOf(app.host().logLines(), "doGoldItemChanges 600 100 0"), 0);
        EXPECT_EQ(countOf(app.host().logLines(), kCannotSaveToast), 1);

        FileUtils::clearWriteFault();  // space again
        const int32_t expected = std::string(c.name) == "at the next change" ? 601 : 600;
        c.retry(app);
        EXPECT_EQ(readAll(item), int32Pair(expected, 100));
        EXPECT_FALSE(ex_itemSavePending());
        EXPECT_EQ(app.host().logLines().back(), "doGoldItemChanges " + std::to_string(expected) + " 100 0");
    }
}

// The toast comes after a few seconds of failing, once, and again only after
// a success and a new failure; in the player's language.
TEST_F(SaveRetryThreads, ThePlayerIsToldOnceWhileSavingKeepsFailing) {
    AppHarness::Options options;
    options.language = "de_DE";
    AppHarness app(options);
    app.step();  // the host's language has arrived
    const std::string toast = std::string("doToastMessage \"") + ex_getGameDesc(kMsgCannotSave) + "\"";
    EXPECT_EQ(toast, "doToastMessage \"Speichern nicht möglich: Speicher voll oder nicht beschreibbar\"");
    ex_flushSaveFiles();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        FileUtils::injectWriteFault({FileUtils::WriteStep::Rename, 1, EIO, true});
        ex_cInfo[1] = ex_cInfo[1] ? 0 : 1;
        ex_infowrite();
        app.step(60);  // a second of failing: not yet
        EXPECT_EQ(countOf(app.host().logLines(), toast), round - 1);
        app.step(600);  // ten more: told once
        EXPECT_EQ(countOf(app.host().logLines(), toast), round);
        FileUtils::clearWriteFault();
        app.step(120);  // the retry lands
        EXPECT_TRUE(SaveWriter::getInstance()->unsavedFiles().empty());
        EXPECT_EQ(countOf(app.host().logLines(), toast), round);
    }
}

TEST_F(SaveFaults, ALaunchSweepsTheTemporariesOfAKilledSave) {
    AppHarness app(AppHarness::Options::unlaunched());
    for (const char* name : {".quilloraitem.dat.tmp-Ab12Cd", ".1_400_001_1.tmp.tmp-x0x0x0"})
        writeAll(app.writablePath(name), {1, 2, 3});
    writeAll(app.writablePath("importimg_tmp_07.png"), {4, 5});  // an import the app did not live to end
    writeAll(app.writablePath("notes.txt"), {6});
    app.launch();
    EXPECT_FALSE(std::filesystem::exists(app.writablePath(".quilloraitem.dat.tmp-Ab12Cd")));
    EXPECT_FALSE(std::filesystem::exists(app.writablePath(".1_400_001_1.tmp.tmp-x0x0x0")));
    EXPECT_FALSE(std::filesystem::exists(app.writablePath("importimg_tmp_07.png")));
    EXPECT_TRUE(std::filesystem::exists(app.writablePath("notes.txt")));
}
