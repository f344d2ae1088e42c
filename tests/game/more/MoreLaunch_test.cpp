// The catalogue within the whole app: the host starts it from its own
// thread, the logo scene opens the more-games screen once it is ready (not on
// the first launch), and the app's end closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/app/AppDelegate.h"
#include "game/app/LogoLayer.h"
#include "game/more/MoreLayer.h"
#include "game/title/TitleLayer.h"
#include "tests/game/more/MoreTestWorld.h"
#include "tests/support/AppHarness.h"

namespace {

class MoreLaunchThreads : public ::testing::Test, public CatalogueServer {
protected:
    MoreLaunchThreads() : app(unlaunched()) { MoreManager::setCdnAddress(m_server.url("")); }
    ~MoreLaunchThreads() override { MoreManager::setCdnAddress(""); }

    static testsupport::AppHarness::Options unlaunched() {
        testsupport::AppHarness::Options o;
        o.launch = false;
        return o;
    }
    // Launches with the consent flow still running, starts the catalogue from
    // the host thread and steps frames until it is ready; then the flow ends.
    void launchWithCatalogue(bool firstLaunch) {
        serveCatalogue(games(12));
        if (!firstLaunch) {
            const uint8_t info[6] = {0, 1, 0, 0, 0, 0};
            ASSERT_TRUE(eng::FileUtils::writeFileAtomically(app.writablePath("quillorainfo.dat"), info, 6));
        }
        app.host().setAnswer("ump_getConsentProcessEnd", false);
        app.launch();
        app.callback([] {
            NativeMoreSet("AOS_PACKAGE", "png", "KR", kOwnAppId, "", 1, 0);
            NativeInstallPackage("com.vantrel.game4");
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!MoreManager::getInstance()->isReady() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            app.step(1);
        }
        ASSERT_TRUE(MoreManager::getInstance()->isReady());
        app.host().setAnswer("ump_getConsentProcessEnd", true);
        app.step(61);  // the logo's tenth tick at the least
    }

    testsupport::AppHarness app;
};

TEST_F(MoreLaunchThreads, LogoOpensMoreGamesWhenCatalogueIsReady) {
    launchWithCatalogue(false);
    MoreLayer* more = app.layer<MoreLayer>();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(MoreManager::getInstance()->getScreen(), VANTREL_SCREEN_COL);
    EXPECT_EQ(app.host().callCount("doAllAdOff"), 1u);
    int installed = 0;
    for (int i = 0; i < kMoreIconCount; ++i) installed += more->getIconInfo(i).nState;
    EXPECT_EQ(installed, 1);
}

TEST_F(MoreLaunchThreads, FirstLaunchNeverShowsMoreGames) {
    launchWithCatalogue(true);
    EXPECT_EQ(app.layer<MoreLayer>(), nullptr);
    EXPECT_NE(app.layer<TitleLayer>(), nullptr);
    // The logo used the launch's chance; later questions follow readiness.
    EXPECT_TRUE(MoreManager::getInstance()->isMoreViewOk());
}

TEST_F(MoreLaunchThreads, AppEndClosesCatalogue) {
    app.launch();
    MoreManager::getInstance();
    ASSERT_NE(MoreManager::m_Instance, nullptr);
    app_native_end();
    EXPECT_EQ(MoreManager::m_Instance, nullptr);
}

}  // namespace
