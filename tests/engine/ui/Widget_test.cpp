// Widgets: Button events and zoom, swallowing, ScrollView dragging and cancelling, PageView turns.
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::box;
using ui::TouchEventType;

namespace {

// Drives buttons, scroll views and page views with simulated touches, wheel turns and frames, and
// checks the events they report and where their content comes to rest. Buttons made by the base
// fixture write each touch event as a word into a log owned by the test, so a whole sequence can
// be compared at once; that log must outlive the last touch sent to its button. The scroll and
// page fixtures extend the base one, which lets the same buttons be placed inside moving content.
// A drag may leave inertia or a page turn running, so tests stop it or step frames before they
// rely on a resting position.
const char* name(TouchEventType t) {
    switch (t) {
        case TouchEventType::BEGAN:
            return "began";
        case TouchEventType::MOVED:
            return "moved";
        case TouchEventType::ENDED:
            return "ended";
        case TouchEventType::CANCELED:
            return "cancelled";
    }
    return "?";
}

}  // namespace

class WidgetTest : public scenetest::SceneTest {
protected:
    // A 100 x 100 button whose lower-left corner is at (x, y).
    ui::Button* makeButton(Node* parent, float x, float y, std::vector<std::string>* log) {
        // The button's children follow the order of these arguments: tests reach the pressed image
        // as child 1 and the disabled one as child 2.
        Node* normal = box(0, 0, 100, 100);
        Node* pressed = box(0, 0, 100, 100);
        Node* disabled = box(0, 0, 100, 100);
        ui::Button* b = ui::Button::createWithNodes(normal, pressed, disabled);
        b->setAnchorPoint(Vec2(0, 0));
        b->setPosition(x, y);
        b->addTouchEventListener([log](Ref*, TouchEventType t) { log->push_back(name(t)); });
        parent->addChild(b);
        return b;
    }
    // A listener covering the screen below everything, counting the touches it is offered.
    void listenBelow() {
        Node* n = box(0, 0, 720, 1280);
        // The low order puts this node beneath whatever a test adds at the default order, so its
        // listener is offered a touch only after the widgets.
        scene->addChild(n, -10);
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch*, Event*) {
            ++belowBegan;
            return true;
        };
        events()->addEventListenerWithSceneGraphPriority(l, n);
    }
    int belowBegan = 0;
};

TEST_F(WidgetTest, AButtonReportsBeganMovedEndedAndCancelsWhenReleasedOutside) {
    std::vector<std::string> log;
    ui::Button* b = makeButton(scene, 100, 100, &log);
    EXPECT_EQ(b->getContentSize(), Size(100, 100));
    down(Vec2(150, 150));
    EXPECT_TRUE(b->isHighlighted());
    move(Vec2(160, 160));
    up(Vec2(160, 160));
    EXPECT_EQ(log, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_FALSE(b->isHighlighted());

    log.clear();
    down(Vec2(150, 150));
    // Leaving the button still logs a move but drops the highlight. The release out here then
    // counts as cancelled, not ended, which is what keeps a caller from acting on it.
    move(Vec2(400, 400));
    EXPECT_FALSE(b->isHighlighted());
    up(Vec2(400, 400));
    EXPECT_EQ(log, (std::vector<std::string>{"began", "moved", "cancelled"}));

    log.clear();
    events()->dispatchTouch(TouchPhase::Began, 3, Vec2(150, 150));
    // A touch withdrawn by the system reports the same cancelled event as a release outside, even
    // though the finger never left the button.
    events()->dispatchTouch(TouchPhase::Cancelled, 3, Vec2(150, 150));
    EXPECT_EQ(log, (std::vector<std::string>{"began", "cancelled"}));

    log.clear();
    tap(Vec2(99, 150));  // outside
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetTest, PressedImagesAndZoomOnPress) {
    struct Case {
        const char* what;
        float zoom;
        bool pressedAction;
        // The scale expected of the pressed image while the finger is down: 1 + zoom when the
        // pressed action is on, so 1 + 0.1 = 1.1, and plain 1 when it is off, whatever the zoom.
        float pressedScale;
    };
    const Case cases[] = {{"default zoom", 0.1f, true, 1.1f},
                          {"zoom scale 0", 0.0f, true, 1.0f},
                          {"pressed action off", 0.1f, false, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        ui::Button* b = makeButton(scene, 100, 100, &log);
        b->setZoomScale(c.zoom);
        b->setPressedActionEnabled(c.pressedAction);
        Node* normal = b->getNormalImage();
        Node* pressed = b->getChildren()[1];
        down(Vec2(150, 150));
        EXPECT_TRUE(pressed->isVisible());
        EXPECT_FALSE(normal->isVisible());
        EXPECT_FLOAT_EQ(pressed->getScaleX(), c.pressedScale);
        EXPECT_EQ(b->getScale(), 1.0f);  // the hit area stays
        up(Vec2(150, 150));
        EXPECT_TRUE(normal->isVisible());
        EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
        EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));
        // The next case puts its button in the same place, and this button's callback points at a
        // log that ends with this pass of the loop, so the button has to leave the scene first.
        b->removeFromParent();
    }
}

TEST_F(WidgetTest, ADisabledButtonShowsItsDisabledImageAndIgnoresTouches) {
    listenBelow();
    std::vector<std::string> log;
    ui::Button* b = makeButton(scene, 100, 100, &log);
    b->setEnabled(false);
    EXPECT_TRUE(b->getChildren()[2]->isVisible());
    EXPECT_FALSE(b->getNormalImage()->isVisible());
    tap(Vec2(150, 150));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(belowBegan, 1);
    b->setEnabled(true);
    // Enabled again but hidden: visibility alone must also let the touch through, which brings the
    // lower count to 2.
    b->setVisible(false);
    tap(Vec2(150, 150));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(belowBegan, 2);
}

TEST_F(WidgetTest, SwallowingDecidesWhetherTouchesReachListenersBelow) {
    listenBelow();
    std::vector<std::string> log;
    ui::Button* b = makeButton(scene, 100, 100, &log);
    tap(Vec2(150, 150));
    EXPECT_EQ(belowBegan, 0);
    b->setSwallowTouches(false);
    // Now both get the touch: the button logs a second full press and the listener below counts
    // its first.
    tap(Vec2(150, 150));
    EXPECT_EQ(belowBegan, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended", "began", "ended"}));
}

TEST_F(WidgetTest, AButtonMayRemoveItselfFromItsCallback) {
    bool gone = false;
    auto* tracked = scenetest::TrackedNode::create(&gone);
    tracked->setContentSize(Size(100, 100));
    ui::Button* b = ui::Button::createWithNodes(tracked, nullptr, nullptr);
    b->setPosition(150, 150);
    scene->addChild(b);
    b->addTouchEventListener([b](Ref*, TouchEventType t) {
        // The button leaves its parent from inside its own callback, so the dispatch has to keep
        // it alive until the callback returns and then let it go. The gone flag, set through the
        // button's only image, shows that nothing holds on to it afterwards.
        if (t == TouchEventType::ENDED) b->removeFromParent();
    });
    tap(Vec2(150, 150));
    EXPECT_TRUE(gone);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// ---------------------------------------------------------------- ScrollView

class ScrollViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        view = ui::ScrollView::create();
        // Placed at y 108, the view covers y 108 to 977 on the screen, a small window on content
        // 9062 points high.
        view->setContentSize(Size(720, 869));
        view->setPosition(0, 108);
        view->setInnerContainerSize(Size(720, 9062));
        scene->addChild(view);
    }
    float innerY() const { return view->getInnerContainerPosition().y; }
    ui::ScrollView* view = nullptr;
    // The inner container's y when the top of the content meets the top of the view: 869 - 9062 =
    // -8193. At 0 the bottoms meet, so y runs from kTop to 0 and grows as the reader moves down
    // the list.
    static constexpr float kTop = 869 - 9062;
};

TEST_F(ScrollViewTest, StartsAtTheTopAndADragMovesTheContentWithTheFinger) {
    EXPECT_EQ(innerY(), kTop);
    EXPECT_EQ(view->getInnerContainerSize(), Size(720, 9062));
    drag(Vec2(360, 300), Vec2(360, 500), 20);
    EXPECT_FLOAT_EQ(innerY(), kTop + 200);
    // Dragging down at the top cannot pass the end.
    view->stopAutoScroll();
    // 400 points down against the 200 gained before would end at kTop - 200, so the position has
    // to be held at kTop.
    drag(Vec2(360, 700), Vec2(360, 300), 20);
    EXPECT_FLOAT_EQ(innerY(), kTop);
    // A small shake below the threshold does not scroll.
    drag(Vec2(360, 500), Vec2(360, 508), 4);
    EXPECT_FLOAT_EQ(innerY(), kTop);
}

TEST_F(ScrollViewTest, AFlickKeepsScrollingUntilItStopsOrIsStopped) {
    // At 60 points a frame the finger is still fast when it lifts, which is what starts the
    // inertia.
    drag(Vec2(360, 300), Vec2(360, 600), 5);  // 300 points in 5 frames
    const float released = innerY();
    EXPECT_TRUE(view->isAutoScrolling());
    step(5);
    EXPECT_GT(innerY(), released);
    view->stopAutoScroll();
    EXPECT_FALSE(view->isAutoScrolling());
    const float stopped = innerY();
    step(10);
    EXPECT_EQ(innerY(), stopped);

    // Left alone, the inertia decays to a stop.
    drag(Vec2(360, 300), Vec2(360, 600), 5);
    step(600);
    EXPECT_FALSE(view->isAutoScrolling());
    const float settled = innerY();
    step(10);
    EXPECT_EQ(innerY(), settled);
    // Inertia may carry the content as far as its lower end, but must not leave it beyond.
    EXPECT_LE(innerY(), 0);
}

TEST_F(ScrollViewTest, JumpsAndAnimatedScrollsToTheEnds) {
    view->jumpToBottom();
    EXPECT_EQ(innerY(), 0);
    view->jumpToTop();
    EXPECT_EQ(innerY(), kTop);
    view->scrollToBottom(0.5f, true);
    // Half of the 0.5 second scroll: the content has to be on its way, neither still at the top
    // nor already at the bottom. The next 15 frames finish it.
    step(15);
    EXPECT_GT(innerY(), kTop);
    EXPECT_LT(innerY(), 0);
    step(15);
    EXPECT_FLOAT_EQ(innerY(), 0);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, ADragStartingOnAChildButtonScrollsAndCancelsThePress) {
    std::vector<std::string> log;
    // Near the top of the content, which starts in view: inner y = 9062 - 400 is view y 469.
    ui::Button* b = makeButton(view, 300, 9062 - 400, &log);
    // makeButton adds through a Node pointer, yet the button has to end up in the inner container,
    // or it would not move with the content. The view's child count likewise speaks of the content
    // and not of the container.
    EXPECT_EQ(b->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1u);
    const Vec2 onButton = b->convertToWorldSpace(Vec2(50, 50));
    EXPECT_FLOAT_EQ(onButton.y, 108 + 469 + 50);

    drag(onButton, onButton + Vec2(0, 150), 10);
    EXPECT_FLOAT_EQ(innerY(), kTop + 150);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "began");
    // The content follows the finger by the same 150 points, so the finger is still over the
    // button when it lifts. Only the view taking over the drag turns this release into a cancel.
    EXPECT_EQ(log.back(), "cancelled");
    EXPECT_EQ(std::count(log.begin(), log.end(), "ended"), 0);
    EXPECT_FALSE(b->isHighlighted());

    // A tap on the button is an ordinary press.
    view->stopAutoScroll();
    log.clear();
    // The position is worked out anew because the button moved with the content: its centre went
    // from y 627 to 777.
    tap(b->convertToWorldSpace(Vec2(50, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ScrollViewTest, ANonSwallowingChildButtonDoesNotMakeTheViewScrollTwice) {
    std::vector<std::string> log;
    ui::Button* b = makeButton(view, 300, 9062 - 400, &log);
    b->setSwallowTouches(false);
    view->setSwallowTouches(false);
    const Vec2 onButton = b->convertToWorldSpace(Vec2(50, 50));
    drag(onButton, onButton + Vec2(0, 150), 10);
    // The movement must be applied once although neither widget swallows the touch; counted twice,
    // it would give kTop + 300.
    EXPECT_FLOAT_EQ(innerY(), kTop + 150);
    EXPECT_EQ(log.back(), "cancelled");
}

TEST_F(ScrollViewTest, ButtonsScrolledOutOfTheViewCannotBeTouched) {
    std::vector<std::string> log;
    // Content y 100: far below the visible part while the view shows its top.
    ui::Button* b = makeButton(view, 300, 100, &log);
    // With the content at its top this comes to 100 + 50 - 8193 + 108 = -7935. After the jump to
    // the bottom the inner y is 0 and the same button's centre is at 258, inside the view.
    const Vec2 where = b->convertToWorldSpace(Vec2(50, 50));
    EXPECT_LT(where.y, 108);  // below the view's lower edge
    tap(where);
    EXPECT_TRUE(log.empty());
    view->jumpToBottom();
    tap(b->convertToWorldSpace(Vec2(50, 50)));
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ScrollViewTest, ADisabledViewIgnoresDragsAndItsButtonsToo) {
    std::vector<std::string> log;
    ui::Button* b = makeButton(view, 300, 9062 - 400, &log);
    view->setEnabled(false);
    drag(Vec2(360, 300), Vec2(360, 600), 10);
    EXPECT_EQ(innerY(), kTop);
    // The button itself was never disabled; the state of the view around it is enough to keep the
    // touch away.
    tap(b->convertToWorldSpace(Vec2(50, 50)));
    EXPECT_TRUE(log.empty());
    view->setEnabled(true);
    drag(Vec2(360, 300), Vec2(360, 600), 10);
    EXPECT_FLOAT_EQ(innerY(), kTop + 300);
}

// The desktop's wheel: over the view it moves the content as a drag would,
// and the turn goes no further; elsewhere or when disabled it passes on.
TEST_F(ScrollViewTest, TheWheelOverTheViewScrollsItAndStopsTheTurn) {
    int reachedBelow = 0;
    Node* under = box(0, 0, 720, 1280);
    scene->addChild(under, -10);
    auto* below = EventListenerMouse::create();
    below->onScroll = [&](const Vec2&, float, Event*) { ++reachedBelow; };
    events()->addEventListenerWithSceneGraphPriority(below, under);

    // A turn of -2 moves the content 240 points, so one unit is worth 120. The 1.5 back up takes
    // off 180 and leaves 60, and the 10 after that would overshoot by far and is held at the top.
    events()->dispatchScroll(Vec2(360, 500), -2);  // turned down: further down the list
    EXPECT_FLOAT_EQ(innerY(), kTop + 240);
    EXPECT_EQ(reachedBelow, 0);
    events()->dispatchScroll(Vec2(360, 500), 1.5f);
    EXPECT_FLOAT_EQ(innerY(), kTop + 60);
    events()->dispatchScroll(Vec2(360, 500), 10);  // not past the top
    EXPECT_FLOAT_EQ(innerY(), kTop);

    // The view ends at y 977. This turn and the one sent while the view is disabled are the two
    // that the lower listener counts.
    events()->dispatchScroll(Vec2(360, 1000), -1);  // above the view
    view->setEnabled(false);
    events()->dispatchScroll(Vec2(360, 500), -1);
    EXPECT_FLOAT_EQ(innerY(), kTop);
    EXPECT_EQ(reachedBelow, 2);
}

// ---------------------------------------------------------------- PageView

class PageViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        pages = ui::PageView::create();
        pages->setContentSize(Size(720, 206));
        pages->setPosition(0, 22);
        for (int i = 0; i < 3; ++i) pages->addPage(ui::Layout::create());
        // The index is read inside the callback, so the tests also prove that it has already
        // changed when the turn is reported.
        pages->addEventListener(
            [this](Ref*, ui::PageView::EventType) { turns.push_back(pages->getCurrentPageIndex()); });
        scene->addChild(pages);
    }
    ui::PageView* pages = nullptr;
    std::vector<int> turns;
};

TEST_F(PageViewTest, DraggingPastAQuarterWidthTurnsThePage) {
    EXPECT_EQ(pages->getPageCount(), 3u);
    EXPECT_EQ(pages->getPage(1)->getPosition(), Vec2(720, 0));
    EXPECT_EQ(pages->getPage(1)->getContentSize(), Size(720, 206));

    drag(Vec2(600, 100), Vec2(400, 100), 20);  // 200 > 180 to the left: next page
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    // Checked before any further frame: the turn is reported when the finger lifts, while the page
    // is still sliding into place.
    EXPECT_EQ(turns, (std::vector<int>{1}));
    step(30);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -720);

    drag(Vec2(400, 100), Vec2(500, 100), 20);  // 100: snaps back
    step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    // Falling short of the 180 points brings the page back without a report, so listeners hear of
    // real changes only.
    EXPECT_EQ(turns.size(), 1u);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -720);

    drag(Vec2(200, 100), Vec2(600, 100), 20);  // to the right: previous page
    EXPECT_EQ(turns, (std::vector<int>{1, 0}));
    step(30);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, 0);

    drag(Vec2(200, 100), Vec2(600, 100), 20);  // nothing before the first page
    step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_EQ(turns.size(), 2u);
}

TEST_F(PageViewTest, JumpsAreSilentAndScrollsReportTheTurn) {
    pages->setCurrentPageIndex(2);
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
    // The jump takes effect at once, two widths to the left, with no frame in between. A scroll
    // instead reports right away and needs frames to arrive.
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, -1440);
    EXPECT_TRUE(turns.empty());
    pages->scrollToPage(0);
    EXPECT_EQ(turns, (std::vector<int>{0}));
    step(30);
    EXPECT_FLOAT_EQ(pages->getInnerContainerPosition().x, 0);
}

TEST_F(PageViewTest, ButtonsOnPagesTapAndADisabledPageViewTurnsNothing) {
    std::vector<std::string> log;
    makeButton(pages->getPage(0), 10, 10, &log);
    // The button's centre on the screen: 10 + 50 = 60 across, and 22 for the page view plus 60 up.
    tap(Vec2(60, 22 + 60));
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));

    pages->setEnabled(false);
    log.clear();
    tap(Vec2(60, 22 + 60));
    drag(Vec2(600, 100), Vec2(100, 100), 20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_TRUE(turns.empty());
}

TEST_F(WidgetTest, AButtonOfAnUnknownFrameIsNotMade) {
    std::vector<std::string> logged;
    setLogSink([&](LogLevel, const std::string&, const std::string& msg) { logged.push_back(msg); });
    EXPECT_EQ(ui::Button::create("no_such_frame.webp"), nullptr);
    // The sink writes to a local vector, so it has to be taken out before the test returns;
    // otherwise later messages would go to a dead object.
    setLogSink(nullptr);
    EXPECT_FALSE(logged.empty());
}
