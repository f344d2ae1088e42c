// The more-games screen built from a ready catalogue: positions in both
// layouts, background scales, the installed games' look, the pulse, the
// buttons' sounds and host calls, and the back key.
#include "game/more/MoreLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/event/Event.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "tests/game/more/MoreTestWorld.h"

namespace {

// Decoration sizes of the test art.
constexpr float kFrameW = 100, kFrameH = 120;
// These sizes go both into the PNGs that SetUp writes and into the expected boxes, so changing one
// here keeps the two in step.
constexpr float kIconW = 90, kIconH = 90;
constexpr float kCloseW = 64, kCloseH = 64;
constexpr float kMoreW = 150, kMoreH = 60;
constexpr float kStartW = 200, kStartH = 80;

// Fixture whose images and game list are in place before a test begins. A test first calls
// readyCatalogue to bring the manager to its ready state, then builds the screen, either with
// MoreLayer::create for looking at the layout or with runScreen when frames, touches or keys are
// needed.
class MoreLayerTest : public MoreTestWorld {
protected:
    void SetUp() override {
        MoreTestWorld::SetUp();
        // The recording audio backend only needs the effect file to exist.
        const std::string sound = m_assets.path() + "snd/button.mp3";
        std::filesystem::create_directories(m_assets.path() + "snd");
        ASSERT_TRUE(eng::FileUtils::writeFileAtomically(sound, "ID3", 3));
        // The search path lets the relative name snd/button.mp3 resolve inside the temporary
        // folder.
        eng::FileUtils::getInstance()->setSearchPaths({m_assets.path()});
        // The audio engine is shared between tests, so effects recorded earlier would otherwise
        // add to buttonSounds.
        eng::AudioEngine::getInstance()->clearPlayed();
        ex_resetGlobals();  // sound on

        // Images as an earlier run left them on disk, of known sizes.
        putFile("bg_row.png", pngBytes(1080, 1920));
        // This height differs from the screen's 1280 while the width matches, so the column layout
        // needs unequal scales: 1 across and 1280 / 1200 = 1.067 up.
        putFile("bg_col.png", pngBytes(720, 1200));
        putFile("gotit.png", pngBytes(60, 20));
        putFile("iconback.png", pngBytes(int(kFrameW), int(kFrameH)));
        putFile("more.png", pngBytes(int(kMoreW), int(kMoreH)));
        putFile("start.png", pngBytes(int(kStartW), int(kStartH)));
        putFile("x.png", pngBytes(int(kCloseW), int(kCloseH)));
        // Twelve games fill the grid of either layout, 6 by 2 or 3 by 4.
        m_games = games(12);
        for (const CatalogueGame& g : m_games) putFile(g.id + ".png", pngBytes(int(kIconW), int(kIconH)));
        serveCatalogue(m_games);
    }
    void TearDown() override {
        // The search paths sit in a shared singleton and name this fixture's own folder, so they
        // are emptied before the next test.
        eng::FileUtils::getInstance()->setSearchPaths({});
        MoreTestWorld::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it. The tests' own null
    // checks on the layer then stop them.
    void readyCatalogue(VANTREL_SCREEN screen) {
        start("kr", screen);
        pumpHttp();
        ASSERT_TRUE(MoreManager::getInstance()->isReady());
    }

    // Runs the screen in the director and steps one frame so that the scene is entered. Returns
    // null when no scene was built or it holds anything but a single child. The pointer is not
    // owned: a test that leaves the screen must hold a RefPtr to go on reading the layer.
    MoreLayer* runScreen() {
        eng::Scene* scene = MoreLayer::scene();
        if (!scene || scene->getChildrenCount() != 1) return nullptr;
        eng::Director::getInstance()->runWithScene(scene);
        frame();
        return dynamic_cast<MoreLayer*>(scene->getChildren()[0]);
    }

    static void frame() { eng::Director::getInstance()->mainLoop(1.0f / 60); }
    // The centre is taken in the node's own units and converted to world space, so scale and
    // anchor need no special care. Press and release fall on the same point, and the frame
    // afterwards lets the results of the tap take effect.
    static void tap(const eng::Node* node) {
        const eng::Size s = node->getContentSize();
        eng::Vec2 p = node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
        eng::EventDispatcher* d = eng::Director::getInstance()->getEventDispatcher();
        d->dispatchTouch(eng::TouchPhase::Began, 0, p);
        d->dispatchTouch(eng::TouchPhase::Ended, 0, p);
        frame();
    }
    // Counts the plays since SetUp cleared the record. Only the end of the path is compared,
    // because the search path may stand before it; the length test comes first so that the
    // unsigned subtraction cannot wrap.
    static int buttonSounds() {
        const auto& played = eng::AudioEngine::getInstance()->played();
        return int(std::count_if(played.begin(), played.end(), [](const eng::PlayedEffect& e) {
            const std::string tail = "snd/button.mp3";
            return e.path.size() >= tail.size() &&
                   e.path.compare(e.path.size() - tail.size(), tail.size(), tail) == 0;
        }));
    }
    static void expectNear(const eng::Vec2& a, const eng::Vec2& b) {
        EXPECT_NEAR(a.x, b.x, 1e-3);
        EXPECT_NEAR(a.y, b.y, 1e-3);
    }

    testsupport::TempDir m_assets;
    std::vector<CatalogueGame> m_games;
};

TEST_F(MoreLayerTest, LayoutsPlaceGridAndButtons) {
    struct Case {
        VANTREL_SCREEN screen;
        int columns, rows;
        // Positions and pitches are fractions of the 720 by 1280 screen, with y measured from the
        // bottom. In the row layout, column 1 starts at (0.03 + 0.159) * 720 = 136.08.
        float left, firstRow, columnPitch, rowPitch, buttonBottom;
        float scaleX, scaleY, uniform;  // background 1080 x 1920 (row) and 720 x 1200 (column)
    };
    // The uniform scale equals the background's horizontal scale in both layouts. Only the column
    // case tells the two axes apart, since the row background scales by 2/3 both ways.
    const Case cases[] = {
        {VANTREL_SCREEN_ROW, 6, 2, 0.03f, 0.25f, 0.159f, 0.285f, 0.027f, 720.f / 1080, 1280.f / 1920,
         720.f / 1080},
        {VANTREL_SCREEN_COL, 3, 4, 0.047f, 0.164f, 0.328f, 0.179f, 0.02f, 1.0f, 1280.f / 1200, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.screen));
        // The catalogue is started again for each layout, because the screen kind is given at its
        // start.
        readyCatalogue(c.screen);
        MoreLayer* layer = MoreLayer::create();
        ASSERT_NE(layer, nullptr);
        const float U = c.uniform;
        EXPECT_NEAR(layer->getBackground()->getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(layer->getBackground()->getScaleY(), c.scaleY, 1e-4);
        EXPECT_NEAR(layer->getUniformScale(), U, 1e-4);
        expectNear(layer->getBackground()->getPosition(), {360, 640});

        for (int i = 0; i < kMoreIconCount; ++i) {
            SCOPED_TRACE(i);
            // Icon 7 falls in row 1, column 1 with six columns, and in row 2, column 1 with three.
            const int r = i / c.columns, col = i % c.columns;
            eng::Sprite* frameSprite = layer->getIconFrame(i);
            eng::Rect box = frameSprite->getBoundingBox();
            // The bounding box's lower left corner is compared, so the check does not depend on
            // the frame sprite's anchor.
            expectNear(box.origin,
                       {c.left * 720 + col * c.columnPitch * 720, c.firstRow * 1280 + r * c.rowPitch * 1280});
            EXPECT_NEAR(box.size.width, kFrameW * U, 1e-3);
            // The icon hangs from the middle of the frame's top edge.
            eng::MenuItemSprite* button = layer->getIconButton(i);
            // This position is in the frame's unscaled units, (50, 120), so U does not appear in
            // it.
            expectNear(button->getPosition(), {kFrameW / 2, kFrameH});
            EXPECT_EQ(button->getAnchorPoint(), eng::Vec2(0.5f, 1));
            EXPECT_EQ(button->getTag(), i);
        }
        // Game 0 bottom left, the last game top right.
        eng::Rect first = layer->getIconFrame(0)->getBoundingBox();
        eng::Rect last = layer->getIconFrame(kMoreIconCount - 1)->getBoundingBox();
        EXPECT_LT(first.getMinX(), last.getMinX());
        EXPECT_LT(first.getMinY(), last.getMinY());
        // The icon after a full row, 6 or 3, must start a new row directly above icon 0.
        EXPECT_NEAR(layer->getIconFrame(c.columns)->getBoundingBox().getMinX(), first.getMinX(), 1e-3);

        eng::Rect close = layer->getCloseButton()->getBoundingBox();
        // The close button sits flush in the top right corner, without the margin the other
        // buttons have.
        EXPECT_NEAR(close.getMaxX(), 720, 1e-3);
        EXPECT_NEAR(close.getMaxY(), 1280, 1e-3);
        EXPECT_NEAR(close.size.width, kCloseW * U, 1e-3);
        eng::Rect more = layer->getMoreButton()->getBoundingBox();
        EXPECT_NEAR(more.getMinX(), c.left * 720, 1e-3);
        EXPECT_NEAR(more.getMinY(), c.buttonBottom * 1280, 1e-3);
        EXPECT_NEAR(more.size.height, kMoreH * U, 1e-3);
        eng::Rect startBox = layer->getStartButton()->getBoundingBox();
        // The left margin is mirrored: in the row layout the right edge lies at 720 - 21.6 =
        // 698.4.
        EXPECT_NEAR(startBox.getMaxX(), 720 - c.left * 720, 1e-3);
        EXPECT_NEAR(startBox.getMinY(), c.buttonBottom * 1280, 1e-3);
        EXPECT_NEAR(startBox.size.width, kStartW * U, 1e-3);
        // A centred anchor makes the pulse grow evenly on all sides, although the button is placed
        // by its right and bottom edges.
        EXPECT_EQ(layer->getStartButton()->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    }
}

TEST_F(MoreLayerTest, InstalledGamesAreFadedWithBadge) {
    MoreManager::getInstance()->setPackagename("com.vantrel.game3");
    readyCatalogue(VANTREL_SCREEN_ROW);
    MoreLayer* layer = MoreLayer::create();
    ASSERT_NE(layer, nullptr);
    int installed = 0;
    for (int i = 0; i < kMoreIconCount; ++i) {
        eng::MenuItemSprite* button = layer->getIconButton(i);
        std::vector<eng::Node*> extra;
        for (eng::Node* child : button->getChildren()) {
            // The item's state images are children of it as well, so they are skipped; what
            // remains is the badge.
            if (child != button->getNormalImage() && child != button->getSelectedImage() &&
                child != button->getDisabledImage()) {
                extra.push_back(child);
            }
        }
        if (layer->getIconInfo(i).strAppId == "com.vantrel.game3") {
            ++installed;
            EXPECT_EQ(layer->getIconInfo(i).nState, 1);
            EXPECT_EQ(button->getNormalImage()->getOpacity(), 75);
            ASSERT_EQ(extra.size(), 1u);
            EXPECT_EQ(extra[0]->getAnchorPoint(), eng::Vec2(0.5f, 0));
            // The badge stands on the icon's bottom edge at its middle, (45, 0), and its 60 by 20
            // size identifies it as gotit.png.
            expectNear(extra[0]->getPosition(), {kIconW / 2, 0});
            EXPECT_EQ(extra[0]->getContentSize(), eng::Size(60, 20));
        } else {
            EXPECT_EQ(button->getNormalImage()->getOpacity(), 255);
            EXPECT_TRUE(extra.empty());
        }
        EXPECT_EQ(button->getSelectedImage()->getColor(), eng::Color3B(125, 147, 185));
    }
    // Without this count the test would pass even if no icon had matched the package name.
    EXPECT_EQ(installed, 1);
}

TEST_F(MoreLayerTest, StartButtonPulsesForever) {
    readyCatalogue(VANTREL_SCREEN_ROW);
    MoreLayer* layer = runScreen();
    ASSERT_NE(layer, nullptr);
    eng::RefPtr<MoreLayer> keep(layer);  // leaving replaces the scene; the layer is looked at afterwards
    const float U = layer->getUniformScale();
    // Both starting values lie outside the range of the pulse, so the first frame replaces them.
    float highest = 0, lowest = 10;
    int peaks = 0;
    bool rising = true;
    float previous = layer->getStartButton()->getScale();
    // One cycle of 0.71 s takes about 43 frames at 60 a second, so the loop covers 172 frames.
    for (int f = 0; f < 4 * 43; ++f) {  // about four cycles of 0.71 s
        frame();
        float s = layer->getStartButton()->getScale();
        highest = std::max(highest, s);
        lowest = std::min(lowest, s);
        // A peak is counted on the first frame where the scale falls. Clearing the flag keeps the
        // rest of that fall from counting again.
        if (rising && s < previous) {
            ++peaks;
            rising = false;
        } else if (!rising && s > previous) {
            rising = true;
        }
        previous = s;
    }
    // For the row layout U is 2/3, so the top of the pulse is about 0.687.
    EXPECT_NEAR(highest, 1.03f * U, 1e-4);
    EXPECT_GE(lowest, U - 1e-4);
    // The low point may fall between two frames, so a tenth of the pulse's 0.03 U height is
    // allowed above it.
    EXPECT_LT(lowest, U + 0.003f * U);
    // Three peaks are enough for about four cycles, since the last one may not have begun to fall
    // when the loop ends.
    EXPECT_GE(peaks, 3);
}

TEST_F(MoreLayerTest, ButtonsPlaySoundAndCallHost) {
    readyCatalogue(VANTREL_SCREEN_COL);
    MoreLayer* layer = runScreen();
    ASSERT_NE(layer, nullptr);
    eng::RefPtr<MoreLayer> keep(layer);  // leaving replaces the scene; the layer is looked at afterwards
    // Front must not be called on an empty list, so this check has to stop the test first.
    ASSERT_FALSE(hostCalls().empty());
    EXPECT_EQ(hostCalls().front(), "doAllAdOff");

    tap(layer->getIconButton(5));
    // The newest host call is at the back, while the sound count runs on through the whole test:
    // 1, 2, then 3.
    EXPECT_EQ(hostCalls().back(), "doGameCall " + layer->getIconInfo(5).strAppId);
    EXPECT_EQ(buttonSounds(), 1);

    tap(layer->getMoreButton());
    EXPECT_EQ(hostCalls().back(), "doHomepageCall");
    EXPECT_EQ(buttonSounds(), 2);
    EXPECT_NE(layer->getKeyListener(), nullptr);  // the screen stays

    tap(layer->getStartButton());
    EXPECT_EQ(buttonSounds(), 3);
    // A null key listener is the sign that the screen was left; it can be read only because keep
    // still holds the layer.
    EXPECT_EQ(layer->getKeyListener(), nullptr);
}

TEST_F(MoreLayerTest, CloseButtonPlaysSound) {
    readyCatalogue(VANTREL_SCREEN_ROW);
    MoreLayer* layer = runScreen();
    ASSERT_NE(layer, nullptr);
    eng::RefPtr<MoreLayer> keep(layer);  // leaving replaces the scene; the layer is looked at afterwards
    tap(layer->getCloseButton());
    EXPECT_EQ(buttonSounds(), 1);
    EXPECT_EQ(layer->getKeyListener(), nullptr);
}

TEST_F(MoreLayerTest, BackKeyLeavesSilently) {
    readyCatalogue(VANTREL_SCREEN_ROW);
    MoreLayer* layer = runScreen();
    ASSERT_NE(layer, nullptr);
    eng::RefPtr<MoreLayer> keep(layer);  // leaving replaces the scene; the layer is looked at afterwards
    eng::Director::getInstance()->getEventDispatcher()->dispatchKey(eng::KeyCode::Back, false);
    frame();
    EXPECT_EQ(layer->getKeyListener(), nullptr);
    // The back key leaves the screen just as the close button does, but no effect may be recorded
    // for it.
    EXPECT_EQ(buttonSounds(), 0);
}

TEST_F(MoreLayerTest, NotReadyCatalogueBuildsNoScreen) {
    // SetUp only serves the catalogue; without readyCatalogue nothing has started it, and create
    // must return null instead of a partly built layer.
    EXPECT_EQ(MoreLayer::create(), nullptr);
}

}  // namespace
