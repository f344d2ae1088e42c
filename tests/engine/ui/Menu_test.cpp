// Menus: selection on touch down, activation on release inside, disabled and invisible states.
#include "engine/ui/Menu.h"

#include <gtest/gtest.h>

#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::box;

// Sends simulated touches to a menu with one item and checks which image shows, when the item's
// callback runs and which touches go on to what lies underneath. SetUp puts the menu at order 1
// and a box of 720 by 1280 at order 0, whose listener claims and counts the touches the menu
// leaves alone. A test then moves a finger or changes the item or menu, and reads the result from
// two records: the senders the callback received and the count kept by the lower listener.
class MenuTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        normal = box(0, 0, 100, 60);
        pressed = box(0, 0, 100, 60);
        disabled = box(0, 0, 100, 60);
        item = MenuItemSprite::create(normal, pressed, disabled,
                                      [this](Ref* sender) { activations.push_back(sender); });
        item->setPosition(200, 300);  // anchor (0.5, 0.5): covers (150..250, 270..330)
        item->setTag(4);
        menu = Menu::create({item});
        scene->addChild(menu, 1);
        // A listener under the menu sees what the menu does not claim.
        below = box(0, 0, 720, 1280);
        scene->addChild(below, 0);
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch*, Event*) {
            ++belowBegan;
            return true;
        };
        events()->addEventListenerWithSceneGraphPriority(l, below);
    }

    Node *normal, *pressed, *disabled, *below;
    MenuItemSprite* item;
    Menu* menu;
    std::vector<Ref*> activations;
    int belowBegan = 0;
};

TEST_F(MenuTest, AnItemIsPressedOnDownAndActivatedOnReleaseInside) {
    EXPECT_EQ(item->getContentSize(), Size(100, 60));
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_FALSE(disabled->isVisible());

    down(Vec2(160, 280));
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(pressed->isVisible());
    EXPECT_FALSE(normal->isVisible());
    EXPECT_EQ(menu->getSelectedItem(), item);
    EXPECT_TRUE(activations.empty());
    EXPECT_EQ(belowBegan, 0);  // the menu swallows what it claims

    move(Vec2(400, 400));  // off the item: unselected
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(normal->isVisible());
    // One point inside the item's upper right corner (250, 330), so a hit area even slightly too
    // small would fail here.
    move(Vec2(249, 329));  // back on
    EXPECT_TRUE(item->isSelected());
    up(Vec2(249, 329));
    EXPECT_FALSE(item->isSelected());
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0], item);
    EXPECT_EQ(static_cast<Node*>(activations[0])->getTag(), 4);
}

TEST_F(MenuTest, ReleasingOutsideTheItemDoesNotActivate) {
    down(Vec2(200, 300));
    up(Vec2(260, 300));
    EXPECT_TRUE(activations.empty());
    EXPECT_FALSE(item->isSelected());
    // A touch that begins outside every item is not claimed.
    down(Vec2(10, 10), 1);
    // The finger is over the item when it lifts, but its touch began elsewhere and belongs to the
    // listener below. The count of 1 is this second touch; the first began on the item and was
    // swallowed.
    up(Vec2(200, 300), 1);
    EXPECT_TRUE(activations.empty());
    EXPECT_EQ(belowBegan, 1);
}

TEST_F(MenuTest, DisabledItemsDisabledMenusAndInvisibleMenusIgnoreTouches) {
    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"item disabled", [this] { item->setEnabled(false); }},
        {"item hidden", [this] { item->setVisible(false); }},
        {"menu disabled", [this] { menu->setEnabled(false); }},
        {"menu hidden", [this] { menu->setVisible(false); }},
        {"menu's parent hidden",
         [this] {
             Node* holder = Node::create();
             scene->addChild(holder, 2);
             // The extra reference keeps the menu alive while it has no parent, between leaving
             // the scene and joining the holder. The menu itself stays visible, so this case rests
             // on its parent's state alone.
             RefPtr<Menu> keep(menu);
             menu->removeFromParentAndCleanup(false);
             holder->addChild(menu);
             holder->setVisible(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh scene, as the changes are not undone. The lambdas capture the
        // fixture and read item and menu only when called, so they act on the rebuilt objects and
        // not on those of the previous case.
        TearDown();
        SetUp();
        c.apply();
        // SetUp does not reset this counter, so it grows from case to case and only the difference
        // counts.
        const int before = belowBegan;
        tap(Vec2(200, 300));
        EXPECT_TRUE(activations.empty());
        EXPECT_FALSE(item->isSelected());
        EXPECT_EQ(belowBegan, before + 1);  // not claimed: it reaches the listener below
    }
}

TEST_F(MenuTest, TheDisabledImageShowsWhenDisabledAndTheNormalOneWithoutIt) {
    item->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(normal->isVisible());
    item->setEnabled(true);
    EXPECT_TRUE(normal->isVisible());

    Node* onlyNormal = box(0, 0, 50, 50);
    auto* plain = MenuItemSprite::create(onlyNormal, nullptr, [](Ref*) {});
    plain->setEnabled(false);
    EXPECT_TRUE(onlyNormal->isVisible());
    plain->selected();  // no pressed image: the normal one stays
    EXPECT_TRUE(onlyNormal->isVisible());
}

TEST_F(MenuTest, AMenuDisabledWhileAFingerIsDownDoesNotActivate) {
    down(Vec2(200, 300));
    // The press was claimed while the menu was still enabled; the release must check the state
    // again and not rely on the one at touch down.
    menu->setEnabled(false);
    up(Vec2(200, 300));
    EXPECT_TRUE(activations.empty());
}

TEST_F(MenuTest, AnItemCallbackMayRemoveTheMenu) {
    // The menu goes away while it is still handling the release, so it has to last until the
    // callback returns. Only the lower box is then left in the scene, and the extra frame checks
    // that nothing still needs the removed menu.
    item->setCallback([this](Ref*) { menu->removeFromParent(); });
    tap(Vec2(200, 300));
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    step();
}

TEST_F(MenuTest, TheTopmostOfOverlappingItemsWinsAndHitsFollowScaleAndMenuPosition) {
    Node* img = box(0, 0, 100, 60);
    int second = 0;
    auto* over = MenuItemSprite::create(img, nullptr, [&](Ref*) { ++second; });
    over->setPosition(220, 300);
    menu->addChild(over);
    tap(Vec2(240, 300));  // both items cover it; the later one is drawn on top
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(activations.empty());

    over->removeFromParent();
    item->setScale(2);  // now covers (100..300, 240..360)
    // Outside the unscaled item, which ends at x 250 and y 330, so only the doubled size makes
    // this a hit.
    tap(Vec2(290, 350));
    EXPECT_EQ(activations.size(), 1u);
    menu->setPosition(100, 0);  // the item moves with its menu: (200..400, 240..360)
    // This point was inside the item before the menu moved; now it lies 50 points left of it, so
    // the count stays at 1.
    tap(Vec2(150, 350));
    EXPECT_EQ(activations.size(), 1u);
    tap(Vec2(390, 350));
    EXPECT_EQ(activations.size(), 2u);
}
