// The launch with the agreement: a Korean device starts with the agreement
// scene and reaches the logo scene when the player agrees; other devices go
// straight to the logo scene. The whole app runs headless with the test host.
#include <gtest/gtest.h>

#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/agree/AgreeLayer.h"
#include "game/agree/AgreeManager.h"
#include "game/app/LogoLayer.h"
#include "tests/game/agree/AgreeTestWorld.h"
#include "tests/support/AppHarness.h"

namespace {

class AgreeLaunch : public ::testing::Test {
protected:
    AgreeLaunch() : app(unlaunched()) {
        writeAgreeArt(art.path());
        eng::FileUtils::getInstance()->addSearchPath(art.path());
    }
    ~AgreeLaunch() override { AgreeManager::closeInstance(); }

    static testsupport::AppHarness::Options unlaunched() {
        testsupport::AppHarness::Options o;
        o.launch = false;
        return o;
    }
    void tap(const eng::Node* node) {
        const eng::Size s = node->getContentSize();
        app.platform().tap(node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2)));
    }
    static eng::MenuItem* buttonOf(AgreeLayer* layer, int tag) {
        for (eng::Node* child : layer->getBoard()->getChildren()) {
            if (auto* menu = dynamic_cast<eng::Menu*>(child))
                return dynamic_cast<eng::MenuItem*>(menu->getChildByTag(tag));
        }
        return nullptr;
    }

    testsupport::TempDir art;
    testsupport::AppHarness app;
};

TEST_F(AgreeLaunch, KoreanDeviceAgreesThenSeesLogo) {
    app.host().setAnswer("agm_getLanguage", "ko_KR");
    app.launch();
    AgreeLayer* agree = app.layer<AgreeLayer>();
    ASSERT_NE(agree, nullptr);
    EXPECT_EQ(app.host().callCount("ump_consentRequest"), 0u);  // asked only once the player agrees

    tap(buttonOf(agree, AgreeLayer::kTagServiceBox));
    tap(buttonOf(agree, AgreeLayer::kTagPrivacyBox));
    tap(agree->getOkButton());
    app.step(1);
    EXPECT_NE(app.layer<LogoLayer>(), nullptr);
    EXPECT_EQ(app.host().callCount("ump_consentRequest"), 1u);
    EXPECT_EQ(eng::Settings::getInstance()->getIntegerForKey("POLICY_VER"), 20220101);
}

TEST_F(AgreeLaunch, OtherDevicesStartWithLogo) {
    app.host().setAnswer("agm_getLanguage", "en");
    app.launch();
    EXPECT_NE(app.layer<LogoLayer>(), nullptr);
    EXPECT_EQ(app.host().callCount("ump_consentRequest"), 1u);
    EXPECT_EQ(app.host().callCount("agm_getPackage"), 0u);
}

}  // namespace
