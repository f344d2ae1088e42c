// The simple dialogs: panels, buttons and messages in the current language.
#include <gtest/gtest.h>

#include "game/app/Platform.h"
#include "game/popup/EmptyPopup.h"
#include "game/popup/ExitPopup.h"
#include "game/popup/GameExitPopup.h"
#include "game/popup/InitPopup.h"
#include "game/popup/ReviewPopup.h"
#include "game/popup/RewardPopup.h"
#include "tests/game/popup/PopupTestScreen.h"

using namespace eng;
using popuptest::panelOf;
using popuptest::PopupTest;

namespace {

// Checks the plain dialogs against one table, then against their texts. Each row from dialogs()
// pairs a factory with the expected kind, panel, buttons and message number. The first two tests
// walk the rows, one comparing layout and colours, the other reading the messages in three
// languages. The remaining tests cover the exact English wording, the reward amount and the order
// in which button tags reach the screen. The loops clear the popup stack after each dialog,
// because the next one would otherwise open on top of it.
struct Button {
    int tag;
    Vec2 position;  // in the panel, for a 600-wide panel
};

// One row of expected values. The popup is given as a factory because the stack runs the creation
// itself, and because each walk over the table needs a fresh popup.
struct Dialog {
    const char* name;
    std::function<BasePopup*()> make;
    int kind;
    Size panel;
    float panelY;  // the panel's centre above the bottom of the visible area
    std::vector<Button> buttons;
    // Counts within one language's block of ex_cLangDesc, so the same number serves every
    // language.
    int message;  // -1: none
    // Read only when message is 0 or more; the RewardPopup row fills it with an empty Vec2.
    Vec2 label;
};

// The static table is built on the first call, and later calls return the same rows. The factories
// run only when a test opens a dialog, so building the table creates no popup.
const std::vector<Dialog>& dialogs() {
    static const std::vector<Dialog> table = {
        {"ExitPopup",
         [] { return ExitPopup::createPopup(); },
         1,
         Size(600, 300),
         300,
         {{1, Vec2(500, 60)}, {2, Vec2(100, 60)}, {4, Vec2(300, 60)}},
         0,
         Vec2(300, 200)},
        {"InitPopup",
         [] { return InitPopup::createPopup(); },
         3,
         Size(600, 300),
         640,
         {{1, Vec2(500, 60)}, {2, Vec2(100, 60)}},
         14,
         Vec2(300, 200)},
        {"RewardPopup",
         [] { return RewardPopup::createPopup(); },
         4,
         Size(600, 400),
         640,
         {{3, Vec2(300, 60)}},
         -1,
         Vec2()},
        {"GameExitPopup",
         [] { return GameExitPopup::createPopup(); },
         5,
         Size(600, 300),
         300,
         {{1, Vec2(500, 60)}, {2, Vec2(100, 60)}, {17, Vec2(300, 60)}},
         1,
         Vec2(300, 200)},
        {"ReviewPopup",
         [] { return ReviewPopup::createPopup(); },
         7,
         Size(600, 400),
         640,
         {{3, Vec2(300, 60)}, {2, Vec2(562, 360)}},
         2,
         Vec2(300, 250)},
        {"EmptyPopup",
         [] { return EmptyPopup::createPopup(); },
         9,
         Size(600, 300),
         640,
         {{1, Vec2(500, 60)}, {2, Vec2(100, 60)}},
         3,
         Vec2(300, 200)},
    };
    return table;
}

}  // namespace

TEST_F(PopupTest, EachDialogHasItsPanelButtonsAndMessagePlace) {
    for (const Dialog& d : dialogs()) {
        SCOPED_TRACE(d.name);
        BasePopup* popup = screen->stack->open(d.make);
        // An assertion that ends the test, since the lines below dereference the popup.
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->m_cPopupKind, d.kind);
        Node* panel = panelOf(popup);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getContentSize(), d.panel);
        // 360 is half of the 720-wide visible area, so every panel is centred horizontally and
        // only its height varies.
        EXPECT_EQ(panel->getPosition(), Vec2(360, d.panelY));

        std::vector<int> tags;
        for (Node* child : popup->m_pMenu->getChildren()) tags.push_back(child->getTag());
        // Equal counts plus a successful lookup of each expected tag rule out extra buttons,
        // because the tags within a row are distinct. For GameExitPopup, three children and hits
        // for 1, 2 and 17 leave no room for a fourth.
        ASSERT_EQ(tags.size(), d.buttons.size());
        for (const Button& b : d.buttons) {
            SCOPED_TRACE(b.tag);
            Node* item = popup->m_pMenu->getChildByTag(b.tag);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->getPosition(), b.position);
            // Pressed, a button shows its own frame tinted gray.
            auto* sprite = static_cast<MenuItemSprite*>(item);
            ASSERT_NE(sprite->getSelectedImage(), nullptr);
            EXPECT_EQ(sprite->getSelectedImage()->getColor(), kGray3B);
            EXPECT_EQ(static_cast<Sprite*>(sprite->getSelectedImage())->getTextureRect(),
                      static_cast<Sprite*>(sprite->getNormalImage())->getTextureRect());
        }
        // RewardPopup has no message; its amount label has a test of its own below.
        if (d.message >= 0) {
            ASSERT_NE(popup->m_pLabel, nullptr);
            EXPECT_EQ(popup->m_pLabel->getParent(), panel);
            EXPECT_EQ(popup->m_pLabel->getPosition(), d.label);
            EXPECT_EQ(popup->m_pLabel->getSystemFontSize(), 32);
            EXPECT_EQ(popup->m_pLabel->getColor(), kBlack3B);
        }
        PopupStack::clearAll();
    }
}

TEST_F(PopupTest, EveryDialogShowsItsMessageInTheCurrentLanguage) {
    struct Language {
        int index;
        char32_t lo, hi;  // a script block the text must use
    };
    // The ranges are the Hangul syllables, the basic Latin letters and the Thai block. They check
    // the script independently of ex_cLangDesc: comparing with the table alone would still pass if
    // the table held another language at that place.
    const Language languages[] = {{0, 0xAC00, 0xD7A3}, {1, 'A', 'z'}, {11, 0x0E00, 0x0E7F}};
    for (const Language& lang : languages) {
        // Set before the dialog opens, so that its message is picked in this language.
        ex_cLanguage = static_cast<signed char>(lang.index);
        for (const Dialog& d : dialogs()) {
            if (d.message < 0) continue;
            SCOPED_TRACE(std::string(d.name) + " in language " + std::to_string(lang.index));
            BasePopup* popup = screen->stack->open(d.make);
            ASSERT_NE(popup, nullptr);
            const std::string shown = popup->m_pLabel->getString();
            // The table is flat, with kMessageCount entries for each language. EmptyPopup in
            // language 11 is expected at 11 * kMessageCount + 3.
            EXPECT_EQ(shown, ex_cLangDesc[lang.index * kMessageCount + d.message]);
            EXPECT_TRUE(popuptest::hasCodePointIn(shown, lang.lo, lang.hi)) << shown;
            PopupStack::clearAll();
        }
    }
}

TEST_F(PopupTest, TheEnglishMessagesAreTheGameTexts) {
    ex_cLanguage = 1;
    // The line breaks belong to the expected texts, so a changed wrap fails as well as a changed
    // word.
    const std::pair<std::function<BasePopup*()>, const char*> cases[] = {
        {[] { return ExitPopup::createPopup(); }, "Are you sure you want\nto close the game?"},
        {[] { return InitPopup::createPopup(); }, "Do you want to reset?"},
        {[] { return GameExitPopup::createPopup(); }, "Do you want to save data\nand exit the game?"},
        {[] { return ReviewPopup::createPopup(); },
         "Did you enjoy the game?\nPlease review if you liked the game"},
        {[] { return EmptyPopup::createPopup(); },
         "Not enough gold.\nWould you like to go\nand purchase gold?"},
    };
    for (const auto& [make, text] : cases) {
        BasePopup* popup = screen->stack->open(make);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->m_pLabel->getString(), text);
        PopupStack::clearAll();
    }
}

TEST_F(PopupTest, TheRewardShowsThePlainAmount) {
    auto* popup = static_cast<RewardPopup*>(screen->stack->open([] {
        RewardPopup* p = RewardPopup::createPopup();
        // A failed creation passes through as null, which the assertion after open() then reports.
        if (p) p->setReward(1500);
        return p;
    }));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->m_pRewardLabel, nullptr);
    // No grouping separator: 1500 must not become "1,500".
    EXPECT_EQ(popup->m_pRewardLabel->getString(), "1500");
    EXPECT_EQ(popup->m_pRewardLabel->getSystemFontSize(), 30);
    EXPECT_EQ(popup->m_pRewardLabel->getColor(), Color3B(88, 89, 91));
    EXPECT_EQ(popup->m_pRewardLabel->getPosition(), Vec2(300, 165));
    // The largest 32-bit signed value, ten digits long. Calling setReward a second time also shows
    // that it replaces the text instead of adding to it.
    popup->setReward(2147483647);  // the widest amount still fits
    EXPECT_EQ(popup->m_pRewardLabel->getString(), "2147483647");
}

TEST_F(PopupTest, DialogButtonsReportTheirTagsToTheScreen) {
    GameExitPopup* popup = open<GameExitPopup>();
    ASSERT_NE(popup, nullptr);
    // The screen's usual handler closes the top popup on tag 2, which would take the dialog away
    // before tag 1 is tapped.
    screen->onButton = [](Ref*) {};  // keep the popup open
    for (int tag : {17, 2, 1}) tapButton(popup, tag);
    platform().step(1);
    EXPECT_EQ(screen->tags, std::vector<int>({17, 2, 1}));
}
