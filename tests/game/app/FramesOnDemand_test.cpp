// Frames on demand: after each frame the engine says when it needs the next
// one (at once, after the soonest timer, or only after input or posted
// work), for every kind of screen and state a player meets; and a callback
// or posted work wakes a backend that sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "engine/action/Action.h"
#include "engine/io/SaveWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/board/GameLayer.h"
#include "game/popup/PopupProtocol.h"
#include "game/title/CategoryInfo.h"
#include "game/title/TitleLayer.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LandSaves.h"

using eng::Director;
using testsupport::AppHarness;

namespace {

double nextFrame() {
    return Director::getInstance()->secondsUntilNextFrame();
}

// Steps frames until the engine needs none at once. Images decode ahead on
// workers in real time, so each busy frame also lets a little real time pass
// (at most about 10 s in all, or `limit` frames).
int stepWhileBusy(AppHarness& app, int limit = 5000) {
    int frames = 0;
    for (;;) {
        while (nextFrame() == 0 && frames < limit) {
            app.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++frames;
        }
        // The save writer's answers are posted work too: busy until they have run.
        eng::SaveWriter::getInstance()->flush();
        if (nextFrame() != 0 || frames >= limit) return frames;
    }
}

}  // namespace

TEST(FramesOnDemand, EachScreenAndStateSaysWhenItNeedsTheNextFrame) {
    AppHarness::Options options;
    options.withGL = true;
    options.launch = false;
    AppHarness app(options);
    app.host().setAnswer("ump_getConsentProcessEnd", false);
    app.launch();
    GameLayer* board = nullptr;

    enum Kind { Now, Timer, Never, NotNow };  // NotNow: a timer or never
    struct Case {
        const char* state;
        std::function<void()> reach;
        Kind kind;
        double atMost = 0;  // for Timer: the answer lies in (0, atMost]
    };
    const Case cases[] = {
        // Once the title's atlases, decoded ahead on workers, are textures;
        // the consent flow runs on meanwhile, so the logo stays.
        {"the logo polls the consent flow every 0.1 s",
         [&] {
             for (int i = 0; i < 4000 && nextFrame() == 0; ++i) {
                 app.step();
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             }
             app.host().setAnswer("ump_getConsentProcessEnd", true);
         },
         Timer, 0.1},
        {"the title screen loads its thumbnails",
         [&] {
             for (int i = 0; i < 200 && !app.layer<TitleLayer>(); ++i) app.step();
             ASSERT_NE(app.layer<TitleLayer>(), nullptr);
         },
         Now},
        {"the title screen, idle",
         [&] {
             stepWhileBusy(app);
             app.step(150);  // the first launch's saves have landed
             stepWhileBusy(app);
         },
         Never},
        {"a board being built",
         [&] {
             ex_cGameType = 0;
             std::snprintf(ex_szGamefile, sizeof ex_szGamefile, "%s", ex_szCategoryInfo[0][0][1]);
             Director::getInstance()->replaceScene(GameLayer::createScene());
             app.step(2);
             board = app.layer<GameLayer>();
             ASSERT_NE(board, nullptr);
             ASSERT_TRUE(board->m_bLoading);
         },
         Now},
        {"the board, idle (its tutorial open)", [&] { stepWhileBusy(app); }, NotNow},
        {"an item animation runs", [&] { board->item_animation("brush"); }, Now},
        {"the board after the animation",
         [&] {
             stepWhileBusy(app);
             app.step(150);
             stepWhileBusy(app);
         },
         Never},
        // Popups open at once, by input, which brings its own frame.
        {"the shop popup opened over the tutorial",
         [&] {
             ASSERT_NE(board->create_popup(kPopupShop), nullptr);
             app.step();
         },
         Never},
        {"a toast shows for two seconds (as the desktop host's)",
         [&] {
             eng::Node* toast = eng::Node::create();
             toast->runAction(eng::Sequence::create({eng::DelayTime::create(2), eng::RemoveSelf::create()}));
             Director::getInstance()->setNotificationNode(toast);
         },
         Now},
        {"a purchase waits for its report to the host", [&] { setChargeGold(10); }, Now},
        // No look at the saves follows a save that landed: the writer's answer said so.
        {"the report went out; nothing is due",
         [&] {
             app.step();
             testsupport::landSaves(app);  // the report follows the item file's write
             Director::getInstance()->setNotificationNode(nullptr);
         },
         Never},
        {"in the background nothing is due", [&] { Director::getInstance()->stopAnimation(); }, Never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.reach();
        if (HasFatalFailure()) return;
        const double next = nextFrame();
        switch (c.kind) {
            case Now:
                EXPECT_EQ(next, 0);
                break;
            case Timer:
                EXPECT_GT(next, 0);
                EXPECT_LE(next, c.atMost + 1e-6);
                break;
            case Never:
                EXPECT_EQ(next, Director::kNoFrame);
                break;
            case NotNow:
                EXPECT_GT(next, 0);
                break;
        }
    }
    Director::getInstance()->startAnimation();
}

TEST(FramesOnDemand, ACallbackOrPostedWorkWakesTheBackendAndIsDueAtOnce) {
    AppHarness app;
    std::atomic<int> wakes{0};
    Director::getInstance()->setWakeHandler([&] { ++wakes; });
    Director::getInstance()->stopAnimation();  // nothing else asks for frames
    testsupport::landSaves(app);               // what the launch posted, and its saves' answers
    ASSERT_EQ(nextFrame(), Director::kNoFrame);

    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"a purchase", [] { setChargeGold(5); }},
        {"restored saved data", [] { setSavedData(0, 500, 0); }},
        {"a sign-in message",
         [] {
             const uint8_t message[2] = {'g', 1};
             setServiceMessage(message, 2);
         }},
        {"prices", [] { setChargePrices(reinterpret_cast<const uint8_t*>("a|b"), 3); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        const int before = wakes;
        app.host().thread().runAndWait(c.call);
        EXPECT_GT(wakes, before);
    }
    EXPECT_EQ(nextFrame(), 0) << "posted work is due at once, also in the background";
    app.step();
    // The purchase's report follows the item file's write: its answer is posted work too.
    testsupport::landSaves(app);
    EXPECT_EQ(nextFrame(), Director::kNoFrame);
    Director::getInstance()->setWakeHandler({});
    Director::getInstance()->startAnimation();
}
