// The agreement scene: its layout, the check boxes and the OK button, the
// policy links and the back key, driven by touches and keys through the engine.
#include "game/agree/AgreeLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/event/Event.h"
#include "engine/image/Image.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/app/LogoLayer.h"
#include "tests/game/agree/AgreeTestWorld.h"

namespace {

// Runs the agreement scene without a display and uses it as a player would, through touches and
// the back key. The fixture writes images of known sizes into a temporary directory and makes it
// the only search path, so the expected positions can be calculated. Each test starts the scene,
// finds controls by tag in the board's menu and taps them through the event dispatcher, running a
// frame after each tap so that its effects can take place. Results are then read from the layer,
// the running scene, the stored settings and the requests the host received.
constexpr float kBoardW = kArtBoardW, kBoardH = kArtBoardH;
constexpr float kBoxW = kArtBoxW;

class AgreeLayerTest : public AgreeTestWorld {
protected:
    void SetUp() override {
        AgreeTestWorld::SetUp();
        // Art of known sizes, so that every position can be stated.
        const std::string dir = m_art.path();
        writeAgreeArt(dir);
        eng::FileUtils::getInstance()->setSearchPaths({dir});
        // The audio engine is shared by all tests, so sounds recorded earlier would spoil a check
        // that nothing was played.
        eng::AudioEngine::getInstance()->clearPlayed();
        AgreeManager::setCdnAddress("");  // offline launch unless a test says otherwise
        setLanguage("ko");
    }
    void TearDown() override {
        // The search path names this test's temporary directory and is held by a shared object, so
        // it must not carry over into the next test.
        eng::FileUtils::getInstance()->setSearchPaths({});
        AgreeTestWorld::TearDown();
    }

    // Returns null when the scene was not made, does not have exactly one child or holds another
    // kind of layer; callers assert on that before they go on. The frame run here means that the
    // tests get a scene already taken up by the main loop.
    AgreeLayer* startScene() {
        EXPECT_TRUE(AgreeManager::getInstance()->is_AgreeSceneView());
        eng::Scene* scene = AgreeLayer::scene();
        if (!scene || scene->getChildrenCount() != 1) return nullptr;
        eng::Director::getInstance()->runWithScene(scene);
        frame();
        return dynamic_cast<AgreeLayer*>(scene->getChildren()[0]);
    }
    static void frame() { eng::Director::getInstance()->mainLoop(1.0f / 60); }
    static void tap(const eng::Node* node) {
        const eng::Size s = node->getContentSize();
        // Half the content size is the centre in the node's own, unscaled space. The conversion to
        // world space then brings in the board's scale and position, so the tap still lands when
        // the board is scaled by 1.2.
        eng::Vec2 p = node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
        eng::EventDispatcher* d = eng::Director::getInstance()->getEventDispatcher();
        d->dispatchTouch(eng::TouchPhase::Began, 0, p);
        d->dispatchTouch(eng::TouchPhase::Ended, 0, p);
        frame();
    }
    // Only the first menu among the board's children is searched. The result is null if there is
    // no menu, if that menu lacks the tag, or if the tagged child is not a menu item.
    static eng::MenuItem* buttonOf(AgreeLayer* layer, int tag) {
        for (eng::Node* child : layer->getBoard()->getChildren()) {
            if (auto* menu = dynamic_cast<eng::Menu*>(child)) {
                return dynamic_cast<eng::MenuItem*>(menu->getChildByTag(tag));
            }
        }
        return nullptr;
    }

    testsupport::TempDir m_art;
};

TEST_F(AgreeLayerTest, LayoutFitsBoardAndPlacesControlsOnIt) {
    AgreeLayer* layer = startScene();
    ASSERT_NE(layer, nullptr);
    eng::Sprite* board = layer->getBoard();
    EXPECT_FLOAT_EQ(board->getScaleX(), 1.2f);  // min(720 / 600, 1280 / 1000)
    EXPECT_FLOAT_EQ(board->getScaleY(), 1.2f);
    EXPECT_EQ(board->getPosition(), eng::Vec2(360, 640));

    // L is the left edge of a box centred on the board, and R its right edge less a margin of 20.
    // Check boxes hang from L by their left middle and links from R by their right middle, so the
    // width of their images does not shift these edges. On a board 1000 high the two rows lie at
    // 575 and 485.
    const float L = (kBoardW - kBoxW) / 2;
    const float R = (kBoardW + kBoxW) / 2 - 20;
    const float yService = kBoardH / 2 + 75;
    const float yPrivacy = kBoardH / 2 - 15;
    struct Expect {
        int tag;
        eng::Vec2 position;
        eng::Vec2 anchor;
    };
    const Expect expects[] = {
        {AgreeLayer::kTagServiceBox, {L, yService}, {0, 0.5f}},
        {AgreeLayer::kTagPrivacyBox, {L, yPrivacy}, {0, 0.5f}},
        {AgreeLayer::kTagServiceLink, {R, yService}, {1, 0.5f}},
        {AgreeLayer::kTagPrivacyLink, {R, yPrivacy}, {1, 0.5f}},
        {AgreeLayer::kTagOk, {kBoardW / 2, 10}, {0.5f, 0}},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.tag);
        eng::MenuItem* item = buttonOf(layer, e.tag);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getPosition(), e.position);
        EXPECT_EQ(item->getAnchorPoint(), e.anchor);
    }
    EXPECT_EQ(buttonOf(layer, AgreeLayer::kTagServiceBox)->getContentSize(), eng::Size(200, 70));
    EXPECT_FALSE(layer->getOkButton()->isEnabled());
    EXPECT_EQ(layer->getServiceCheck()->getPosition(), eng::Vec2(L + 30, yService));
    EXPECT_EQ(layer->getPrivacyCheck()->getPosition(), eng::Vec2(L + 30, yPrivacy));
    EXPECT_FALSE(layer->getServiceCheck()->isVisible());
    EXPECT_FALSE(layer->getPrivacyCheck()->isVisible());
    EXPECT_EQ(layer->getServiceCheck()->getTexture(), layer->getPrivacyCheck()->getTexture());
}

TEST_F(AgreeLayerTest, OkIsEnabledExactlyWhileBothBoxesAreTicked) {
    AgreeLayer* layer = startScene();
    ASSERT_NE(layer, nullptr);
    eng::MenuItem* service = buttonOf(layer, AgreeLayer::kTagServiceBox);
    eng::MenuItem* privacy = buttonOf(layer, AgreeLayer::kTagPrivacyBox);

    tap(service);
    EXPECT_TRUE(layer->getServiceCheck()->isVisible());
    EXPECT_FALSE(layer->getOkButton()->isEnabled());

    // The touch goes through the real dispatch, so this covers more than the flag: 0 is what a key
    // that was never stored reads as.
    tap(layer->getOkButton());  // disabled: nothing is stored
    EXPECT_EQ(eng::Settings::getInstance()->getIntegerForKey("POLICY_VER"), 0);

    tap(privacy);
    EXPECT_TRUE(layer->getPrivacyCheck()->isVisible());
    EXPECT_TRUE(layer->getOkButton()->isEnabled());

    // The privacy box stays ticked, which shows that OK is worked out from both boxes on each
    // change and not merely switched on once.
    tap(service);  // unticking disables OK again
    EXPECT_FALSE(layer->getServiceCheck()->isVisible());
    EXPECT_FALSE(layer->isServiceAccepted());
    EXPECT_FALSE(layer->getOkButton()->isEnabled());
    EXPECT_TRUE(eng::AudioEngine::getInstance()->played().empty());
}

TEST_F(AgreeLayerTest, OkStoresAgreementAndAsksForConsent) {
    // A fixed clock makes the saved time a known value, compared as text below.
    setNow(1700000000);
    AgreeLayer* layer = startScene();
    ASSERT_NE(layer, nullptr);
    eng::RefPtr<AgreeLayer> keep(layer);  // OK replaces the scene; the layer is looked at afterwards
    tap(buttonOf(layer, AgreeLayer::kTagServiceBox));
    tap(buttonOf(layer, AgreeLayer::kTagPrivacyBox));
    tap(layer->getOkButton());

    // With OK disabled and the key listener gone, the layer can neither send a second agreement
    // nor react to the back key while it is being replaced.
    EXPECT_FALSE(layer->getOkButton()->isEnabled());
    EXPECT_EQ(layer->getKeyListener(), nullptr);
    EXPECT_EQ(hostCalls("ump_consentRequest"), 1);
    EXPECT_NE(dynamic_cast<LogoLayer*>(eng::Director::getInstance()->getRunningScene()->getChildren().at(0)),
              nullptr);
    // Dropping the settings object makes the next read load from storage, so the values below
    // prove that the agreement was written out and not just held in memory.
    eng::Settings::destroyInstance();
    EXPECT_EQ(eng::Settings::getInstance()->getIntegerForKey("POLICY_VER"), 20220101);
    EXPECT_EQ(eng::Settings::getInstance()->getIntegerForKey("CDN_CHKDAY"), 7);
    EXPECT_EQ(eng::Settings::getInstance()->getStringForKey("AGREE_SAVETIME"), "1700000000");

    // The back key no longer ends the app.
    eng::Director::getInstance()->getEventDispatcher()->dispatchKey(eng::KeyCode::Back, false);
    frame();
    EXPECT_FALSE(eng::Director::getInstance()->isEnded());
}

TEST_F(AgreeLayerTest, LinksOpenPolicyPagesAndSceneStays) {
    AgreeLayer* layer = startScene();
    ASSERT_NE(layer, nullptr);
    tap(buttonOf(layer, AgreeLayer::kTagServiceLink));
    tap(buttonOf(layer, AgreeLayer::kTagPrivacyLink));
    ASSERT_EQ(openedUrls().size(), 2u);
    EXPECT_EQ(openedUrls()[0], "https://policy.example.com/terms?game=com.vantrel.quillora&lang=ko&os=aos");
    EXPECT_EQ(openedUrls()[1],
              "https://policy.example.com/personal?game=com.vantrel.quillora&lang=ko&os=aos");
    // Reading a policy does not count as accepting it: the box stays unticked and the layer's
    // scene is still the running one.
    EXPECT_FALSE(layer->isServiceAccepted());
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), layer->getParent());
}

TEST_F(AgreeLayerTest, BackKeyEndsAppWithoutStoringAgreement) {
    AgreeLayer* layer = startScene();
    ASSERT_NE(layer, nullptr);
    // One box is ticked first, so that leaving with a half-given answer is shown to store nothing
    // either.
    tap(buttonOf(layer, AgreeLayer::kTagServiceBox));
    eng::Director::getInstance()->getEventDispatcher()->dispatchKey(eng::KeyCode::Back, false);
    frame();
    EXPECT_TRUE(eng::Director::getInstance()->isEnded());
    eng::Settings::destroyInstance();
    EXPECT_EQ(eng::Settings::getInstance()->getIntegerForKey("POLICY_VER"), 0);
    EXPECT_EQ(eng::Settings::getInstance()->getStringForKey("AGREE_SAVETIME"), "");
}

TEST_F(AgreeLayerTest, MissingArtFailsConstruction) {
    // The image has to go before the layer is built. A single missing file makes create return
    // null, so callers get no half-built scene.
    std::filesystem::remove(m_art.path() + "agree/OkButton.png");
    EXPECT_EQ(AgreeLayer::create(), nullptr);
}

// The packaged art has every image the scene loads.
TEST_F(AgreeLayerTest, BuildsFromContentPack) {
    eng::FileUtils::getInstance()->setSearchPaths({testsupport::contentDir()});
    AgreeLayer* layer = AgreeLayer::create();
    ASSERT_NE(layer, nullptr) << "content pack: " << testsupport::contentDir();
    const eng::Size board = layer->getBoard()->getContentSize();
    // The real board's size is not fixed here, so the expected scale is derived from the loaded
    // image by the same rule as in the layout test: the largest that fits 720 by 1280.
    EXPECT_FLOAT_EQ(layer->getBoard()->getScale(), std::min(720 / board.width, 1280 / board.height));
}

}  // namespace
