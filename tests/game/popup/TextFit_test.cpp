// Every message of every language fits the panel it is shown on: the yes/no
// dialogs, the review and reward popups, the brush and spray popups, the four
// tutorial pages and the colour-change captions, in all 16 languages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/Label.h"
#include "game/app/Platform.h"
#include "game/board/BrushPopup.h"
#include "game/board/SprayPopup.h"
#include "game/board/TutPopup.h"
#include "game/import/ColorChgPopup.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/ExitPopup.h"
#include "game/popup/GameExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/ReviewPopup.h"
#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::PopupTest;

namespace {

constexpr float kMargin = 20;  // points of panel kept free on each side of a text

// Every label with text under `node`.
void collectLabels(Node* node, std::vector<Label*>& out) {
    // The walk goes on below a label too, so labels nested in other labels are found. Empty ones
    // are left out because they have no text to fit.
    if (auto* label = dynamic_cast<Label*>(node)) {
        if (!label->getString().empty()) out.push_back(label);
    }
    for (Node* child : node->getChildren()) collectLabels(child, out);
}

// Converts two opposite corners, so position and scale of the parents are included. Taking the
// minimum and the absolute difference keeps the size positive when an axis is flipped: corners
// (300, 80) and (100, 40) give origin (100, 40) and size 200 by 40. A rotated node would need all
// four corners.
Rect worldBox(Node* node) {
    const Size& s = node->getContentSize();
    const Vec2 a = node->convertToWorldSpace(Vec2(0, 0)),
               b = node->convertToWorldSpace(Vec2(s.width, s.height));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

}  // namespace

class TextFitTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function. Without this check a build
        // that has no content pack would go on to the assertion below and fail instead of being
        // skipped.
        if (IsSkipped()) return;
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/ingame.plist"));
    }

    // Each text label of the open popup lies inside its panel, kMargin from the sides.
    void expectTextsInside(BasePopup* popup, const std::string& what) {
        Node* panel = popuptest::panelOf(popup);
        ASSERT_NE(panel, nullptr) << what;
        const Rect box = worldBox(panel);
        std::vector<Label*> labels;
        collectLabels(panel, labels);
        // A panel without any text counts as a failure; otherwise the loop below would run zero
        // times and the popup would pass unchecked.
        ASSERT_FALSE(labels.empty()) << what;
        for (Label* label : labels) {
            const Rect text = worldBox(label);
            // Left and right edges are compared in scene coordinates. A panel from x = 60 to 660,
            // for example, leaves 80 to 640 for the text.
            EXPECT_GE(text.getMinX(), box.getMinX() + kMargin)
                << what << ": \"" << label->getString() << "\"";
            EXPECT_LE(text.getMaxX(), box.getMaxX() - kMargin)
                << what << ": \"" << label->getString() << "\"";
        }
    }
};

TEST_F(TextFitTest, EveryMessageFitsItsPanelInEveryLanguage) {
    struct Case {
        const char* name;
        // A factory and not a finished popup, because each popup has to be created anew after the
        // language has been set.
        std::function<BasePopup*()> make;
    };
    const std::vector<Case> popups = {
        {"exit", [] { return ExitPopup::createPopup(); }},
        {"save and exit", [] { return GameExitPopup::createPopup(); }},
        {"review", [] { return ReviewPopup::createPopup(); }},
        {"not enough gold", [] { return EmptyPopup::createPopup(); }},
        {"reset", [] { return InitPopup::createPopup(); }},
        {"brush", [] { return BrushPopup::createPopup(); }},
        {"spray",
         [] {
             SprayPopup* p = SprayPopup::createPopup();
             if (p) p->setSprayInfo(Color3B(200, 40, 40), 0, 12345);
             return p;
         }},
        {"colour change",
         [] {
             ColorChgPopup* p = ColorChgPopup::createPopup();
             // The popup is given its colours before it is measured, so the check covers the state
             // it has after this call.
             if (p) p->setCurrentColor(Color3B(200, 40, 40), Color3B(200, 40, 40));
             return p;
         }},
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        // Must come before the popups are opened below, since they are built for the language set
        // at that moment.
        ex_cLanguage = static_cast<signed char>(language);
        for (const Case& c : popups) {
            const std::string what = std::string(c.name) + " in language " + std::to_string(language);
            BasePopup* popup = screen->stack->open(c.make);
            ASSERT_NE(popup, nullptr) << what;
            expectTextsInside(popup, what);
            // Empties the stack so that the next popup is opened with none beneath it. `popup`
            // must not be used after this.
            PopupStack::clearAll();
        }
        // The tutorial, page by page.
        auto* tutorial = static_cast<TutPopup*>(screen->stack->open([] { return TutPopup::createPopup(); }));
        ASSERT_NE(tutorial, nullptr);
        for (int page = 0; page < TutPopup::kPageCount; ++page) {
            expectTextsInside(tutorial, "tutorial page " + std::to_string(page) + " in language " +
                                            std::to_string(language));
            // The last page has no next one to go to, so four pages take three taps.
            if (page + 1 < TutPopup::kPageCount) {
                tapButton(tutorial, 19);
                platform().step(1);
                // A tap that missed would leave the same page on show and have it measured twice,
                // so the page number is checked before going on.
                ASSERT_EQ(tutorial->m_cPage, page + 1);
            }
        }
        PopupStack::clearAll();
        platform().step(1);
    }
}
