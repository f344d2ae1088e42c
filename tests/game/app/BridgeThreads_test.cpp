// Host callbacks from several threads at once while frames run, and while
// the app is in the background: every effect lands exactly once, and
// ThreadSanitizer (these tests run again under it) sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Director.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LandSaves.h"

using testsupport::AppHarness;

TEST(BridgeThreads, CallbacksFromManyThreadsLandOnTheEngineThread) {
    AppHarness app;
    constexpr int kThreads = 4, kRounds = 25;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ready, &go] {
            ++ready;
            while (!go) std::this_thread::yield();
            const std::string lang = t % 2 ? "ko_KR" : "ja_JP", prices = "a|b|c|d|e|f", version = "9.9";
            for (int i = 0; i < kRounds; ++i) {
                setChargeGold(1);
                setRewardAdGold(2);
                const uint8_t message[2] = {'g', uint8_t(t)};
                setServiceMessage(message, 2);
                setChargePrices(apptest::u8(prices), int(prices.size()));
                setCountryLangVername(apptest::u8("KR"), 2, apptest::u8(lang), int(lang.size()),
                                      apptest::u8(version), int(version.size()));
                setSavedData(0, 0, 0);
                setRewardAdLoaded();
                galleryCancel();
            }
        });
    }
    while (ready < kThreads) std::this_thread::yield();
    go = true;

    // The engine thread keeps running frames and taking messages meanwhile.
    int taken = 0;
    std::vector<int> perThread(kThreads, 0);
    auto takeMessages = [&] {
        while (getMessageCount() > 0) {
            getMessage();
            ASSERT_EQ(ex_cServiceMsg[0], 'g');
            ++perThread.at(ex_cServiceMsg[1]);
            ++taken;
        }
    };
    // Frames stay within the logo's first second: the title would take
    // service messages itself. Slow threads (a sanitizer) are then waited for
    // without frames.
    for (int frame = 0; frame < 50 && taken < kThreads * kRounds; ++frame) {
        app.step(1);
        takeMessages();
        (void)ex_cImgproc.load(std::memory_order_acquire);
    }
    for (auto& th : threads) th.join();
    takeMessages();
    app.step(1);
    takeMessages();
    testsupport::landSaves(app);  // the last report follows the item file's last write

    EXPECT_EQ(ex_nGold, 100 + kThreads * kRounds * 3);
    EXPECT_EQ(taken, kThreads * kRounds);
    EXPECT_EQ(perThread, std::vector<int>(kThreads, kRounds));
    EXPECT_STREQ(ex_szChargeMoney[5], "f");
    EXPECT_STREQ(ex_szVername, "9.9");
    EXPECT_TRUE(ex_cLanguage == 0 || ex_cLanguage == 2);
    EXPECT_EQ(ex_cRewardAdLoad, 1);
    EXPECT_EQ(ex_cImgproc.load(std::memory_order_acquire), 100);
    const apptest::Bytes item = apptest::readAll(app.writablePath("quilloraitem.dat"));
    ASSERT_EQ(item.size(), 8u);
    EXPECT_EQ(item[0] | (item[1] << 8), ex_nGold);
    // Reports of one frame's changes come as one, after them, with what the item file holds.
    EXPECT_GE(app.host().callCount("doGoldItemChanges"), 1u);
    EXPECT_LE(app.host().callCount("doGoldItemChanges"), size_t(kThreads * kRounds * 2));
    std::string lastReport;
    for (const std::string& line : app.host().logLines())
        if (line.rfind("doGoldItemChanges ", 0) == 0) lastReport = line;
    EXPECT_EQ(lastReport, "doGoldItemChanges " + std::to_string(ex_nGold) + " " +
                              std::to_string(ex_nMagicItem) + " " + std::to_string(ex_cInfo[2]));
}

// A flood of purchases from eight threads while frames run and the app goes
// to the background: the background step returns while the flood goes on,
// and the next launch reads exactly the gold of every purchase.
TEST(BridgeThreads, AFloodOfPurchasesIsSavedWholeAndTheBackgroundStepReturnsDuringIt) {
    testsupport::TempDir copy;
    constexpr int kThreads = 8, kRounds = 1000;
    {
        AppHarness app;
        std::atomic<bool> go{false};
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                while (!go) std::this_thread::yield();
                for (int i = 0; i < kRounds; ++i) setChargeGold(1);
                ++done;
            });
        }
        go = true;
        app.step(2);
        AppDelegate::getInstance()->applicationDidEnterBackground();
        AppDelegate::getInstance()->applicationWillEnterForeground();
        while (done < kThreads) app.step(1);
        for (auto& th : threads) th.join();
        app.step(2);
        EXPECT_EQ(ex_nGold, 100 + kThreads * kRounds);
        app_native_end();
        std::filesystem::copy(
            app.writableDir(), copy.path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    AppHarness::Options options = AppHarness::Options::unlaunched();
    AppHarness next(options);
    std::filesystem::copy(
        copy.path(), next.writableDir(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    next.launch();
    EXPECT_EQ(ex_nGold, 100 + kThreads * kRounds);
}

// Purchases that complete while the app is paused (no frames run), then more
// while it runs again: the gold and the item file count every one at once,
// and the reports (one for each frame's changes, once they are on disk)
// follow once frames run.
TEST(BridgeThreads, PurchasesDuringPauseAndResumeCountExactlyWithoutWaitingForFrames) {
    AppHarness app;
    app.step(2);
    constexpr int kThreads = 8, kRounds = 25;
    auto callFrom8Threads = [&](const std::function<void()>& meanwhile) {
        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &running] {
                for (int i = 0; i < kRounds; ++i) {
                    if (i % 2) {
                        setRewardAdGold(2);
                    } else {
                        setChargeGold(t + 1);
                    }
                }
                --running;
            });
        }
        while (running > 0) meanwhile();
        for (auto& th : threads) th.join();
    };
    int perPhase = 0;
    for (int t = 0; t < kThreads; ++t) perPhase += (kRounds + 1) / 2 * (t + 1) + kRounds / 2 * 2;
    auto itemFileGold = [&] {
        ex_flushSaveFiles();
        const apptest::Bytes item = apptest::readAll(app.writablePath("quilloraitem.dat"));
        return item.size() == 8 ? int(item[0] | (item[1] << 8) | (item[2] << 16)) : -1;
    };

    // In the background no frame runs.
    eng::Director::getInstance()->stopAnimation();
    const unsigned frames = eng::Director::getInstance()->getTotalFrames();
    callFrom8Threads([] { std::this_thread::yield(); });
    EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), frames);
    EXPECT_EQ(ex_nGold, 100 + perPhase) << "counted at once, without a frame";
    EXPECT_EQ(itemFileGold(), 100 + perPhase);
    EXPECT_EQ(app.host().callCount("doGoldItemChanges"), 0u) << "reports go out from the engine thread";

    // Back in the foreground, with frames running meanwhile.
    eng::Director::getInstance()->startAnimation();
    callFrom8Threads([&] { app.step(1); });
    app.step(1);
    const int expected = 100 + 2 * perPhase;
    EXPECT_EQ(ex_nGold, expected);
    EXPECT_EQ(itemFileGold(), expected);
    std::vector<int> reported;
    for (const auto& call : app.host().calls())
        if (call.method == "doGoldItemChanges") reported.push_back(std::get<int32_t>(call.args.at(0)));
    ASSERT_FALSE(reported.empty());
    EXPECT_LE(reported.size(), size_t(2 * kThreads * kRounds));
    for (size_t i = 1; i < reported.size(); ++i) EXPECT_LT(reported[i - 1], reported[i]) << i;
    EXPECT_EQ(reported.back(), expected);
}
