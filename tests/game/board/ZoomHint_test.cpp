// The zoom hint: a tap that cannot paint because the cells are too small
// says how to zoom, once per board opening, in a panel its text fits.
#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "game/app/Platform.h"
#include "tests/game/board/BoardFixture.h"

using namespace boardtest;
using eng::Color3B;

namespace {

TestPicture stripes(int N) {
    return makePicture(N, {Color3B(200, 40, 40), Color3B(40, 160, 60)}, [](int, int c) { return c % 2; });
}

eng::Label* hintLabel(eng::Node* hint) {
    for (eng::Node* child : hint->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) return label;
    return nullptr;
}

eng::Rect worldBox(eng::Node* node) {
    const eng::Size& s = node->getContentSize();
    const Vec2 a = node->convertToWorldSpace(Vec2(0, 0)),
               b = node->convertToWorldSpace(Vec2(s.width, s.height));
    return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

}  // namespace

class ZoomHintTest : public BoardTest {};

TEST_F(ZoomHintTest, OnlyTheFirstTapTooSmallToPaintOfAnOpeningShowsTheHint) {
    ASSERT_NE(openLoaded("hint", stripes(50)), nullptr);
    settle();
    // Off the picture (the board is 600 points wide at the smallest scale): no hint.
    platform.tap(Vec2(40, 693));
    platform.step();
    EXPECT_EQ(layer->m_pZoomHint, nullptr);
    // On the picture: nothing is painted, the hint shows and names zooming.
    platform.tap(cellPoint(10, 10));
    platform.step();
    EXPECT_EQ(state(10, 10), 33);
    ASSERT_NE(layer->m_pZoomHint, nullptr);
    ASSERT_NE(hintLabel(layer->m_pZoomHint), nullptr);
    EXPECT_EQ(hintLabel(layer->m_pZoomHint)->getString(), ex_getGameDesc(kHintZoomTouch));
    // It goes by itself and takes no touches meanwhile.
    platform.step(300);
    EXPECT_EQ(layer->m_pZoomHint, nullptr);
    platform.tap(cellPoint(20, 20));
    platform.step();
    EXPECT_EQ(layer->m_pZoomHint, nullptr) << "once per opening";

    // A new opening of the board shows it again.
    restart();
    ASSERT_NE(openLoaded("hint", stripes(50)), nullptr);
    settle();
    platform.tap(cellPoint(10, 10));
    platform.step();
    EXPECT_NE(layer->m_pZoomHint, nullptr);
}

TEST_F(ZoomHintTest, APaintableScaleShowsNoHintAndZoomingInTakesItAway) {
    ASSERT_NE(openLoaded("scales", stripes(50)), nullptr);
    settle();
    platform.tap(cellPoint(10, 10));
    platform.step();
    ASSERT_NE(layer->m_pZoomHint, nullptr);
    tapGameButton(6);  // zoom in to 0.5: cells 38 points wide
    platform.step();
    EXPECT_EQ(layer->m_pZoomHint, nullptr);

    restart();
    ASSERT_NE(openLoaded("scales", stripes(50)), nullptr);
    settle();
    tapGameButton(6);
    platform.step();
    platform.tap(cellPoint(24, 24));  // colour 0 on column 24: painted
    platform.step();
    EXPECT_EQ(state(24, 24), 0);
    platform.tap(cellPoint(24, 25));  // a wrong colour: painted wrong, still no hint
    platform.step();
    EXPECT_EQ(layer->m_pZoomHint, nullptr);
    EXPECT_FALSE(layer->m_bZoomHintShown);
}

TEST_F(ZoomHintTest, WithAMouseTheHintNamesTheWheel) {
    eng::Director::getInstance()->setMousePointer(true);
    ASSERT_NE(openLoaded("mouse", stripes(50)), nullptr);
    settle();
    platform.tap(cellPoint(10, 10));
    platform.step();
    ASSERT_NE(layer->m_pZoomHint, nullptr);
    EXPECT_EQ(hintLabel(layer->m_pZoomHint)->getString(), ex_getGameDesc(kHintZoomMouse));
}

TEST_F(ZoomHintTest, EveryLanguagesHintFitsItsPanelOnTheScreen) {
    ASSERT_NE(openLoaded("fit", stripes(50)), nullptr);
    settle();
    for (bool mouse : {false, true}) {
        eng::Director::getInstance()->setMousePointer(mouse);
        for (int language = 0; language < kLanguageCount; ++language) {
            SCOPED_TRACE(std::to_string(language) + (mouse ? " mouse" : " touch"));
            ex_setLanguage(language);
            layer->m_bZoomHintShown = false;
            layer->zoom_hint_tap(cellPoint(10, 10));
            ASSERT_NE(layer->m_pZoomHint, nullptr);
            eng::Label* label = hintLabel(layer->m_pZoomHint);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), ex_getGameDesc(mouse ? kHintZoomMouse : kHintZoomTouch));
            EXPECT_FALSE(label->getString().empty());
            const eng::Rect panel = worldBox(layer->m_pZoomHint);
            const eng::Rect text = worldBox(label);
            EXPECT_GE(text.getMinX(), panel.getMinX() + 8);
            EXPECT_LE(text.getMaxX(), panel.getMaxX() - 8);
            EXPECT_GE(text.getMinY(), panel.getMinY() + 8);
            EXPECT_LE(text.getMaxY(), panel.getMaxY() - 8);
            EXPECT_GE(panel.getMinX(), 0);
            EXPECT_LE(panel.getMaxX(), 720);
            // Over the item buttons, under the top bar.
            EXPECT_GE(panel.getMinY(), 306);
            EXPECT_LE(panel.getMaxY(), 1062);
            layer->zoom_hint_remove();
        }
    }
}
