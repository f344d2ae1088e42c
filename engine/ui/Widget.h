// Widgets: Button, Layout (a plain container), ScrollView and PageView.
//
// Widgets cascade their opacity to their children.
//
// A widget owns one touch listener (claims touches inside its visible,
// enabled, touch-enabled area; swallowing is a per-widget flag). Widgets
// inside a ScrollView or PageView report their touches to it: a drag of more
// than 10 points starting on a child button scrolls the container and
// cancels the button's press (the button gets a Cancelled event and no
// Ended). Hit tests are clipped to the enclosing scroll or page view.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/event/Event.h"
#include "engine/scene/Node.h"

namespace eng {

class Touch;
class EventListenerTouchOneByOne;

namespace ui {

enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

class Widget : public Node {
public:
    bool init() override;
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Touch-enabled widgets hold a listener while they run (buttons, scroll and page views are).
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return m_swallow; }
    void addTouchEventListener(TouchCallback cb) { m_touchCallback = std::move(cb); }
    bool isHighlighted() const { return m_highlighted; }
    // Hit test in world coordinates, honouring the clipping of enclosing scroll views.
    virtual bool hitTest(const Vec2& world) const;

    void onEnter() override;
    void onExit() override;

    // Called by a scroll/page view ancestor when a drag takes over the touch.
    void cancelTouch(Touch* touch);

protected:
    // Enabled, touch-enabled, visible with all ancestors, and no ancestor widget disabled.
    bool canReceiveTouch() const;
    void setHighlighted(bool on);
    void updateListener();
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    virtual void onPressStateChanged() {}
    void notify(TouchEventType type);
    class ScrollView* enclosingScrollView() const;

    bool m_enabled = true;
    bool m_touchEnabled = false;
    bool m_swallow = true;
    bool m_highlighted = false;
    bool m_touchActive = false;
    int m_activeTouchId = -1;
    TouchCallback m_touchCallback;
    RefPtr<EventListenerTouchOneByOne> m_listener;
};

// Image button. Images are sprites of atlas frames (names) or nodes given
// directly; an empty name means no image of that kind. The button takes the
// normal image's content size; images are centred in it. While pressed the
// pressed image shows (the normal one when there is none) and the images
// scale up by 1 + zoom scale (zoom scale 0 or pressed action off: no zoom);
// the hit area stays. Disabled: the disabled image shows (else the normal).
class Button : public Widget {
public:
    static Button* create(const std::string& normalFrame, const std::string& pressedFrame = "",
                          const std::string& disabledFrame = "");
    static Button* createWithNodes(Node* normal, Node* pressed, Node* disabled);
    bool initWithNodes(Node* normal, Node* pressed, Node* disabled);

    void setZoomScale(float scale) { m_zoomScale = scale; }
    float getZoomScale() const { return m_zoomScale; }
    void setPressedActionEnabled(bool on) { m_pressedAction = on; }
    void setEnabled(bool enabled) override;
    // The image nodes' tint follows the button's colour.
    void setColor(const Color3B& c) override;
    // The button's own opacity; like every widget it cascades to the images and other children.
    void setOpacity(uint8_t o) override;
    Node* getNormalImage() const { return m_normal; }

protected:
    void onPressStateChanged() override;
    void updateImages();
    Node* m_normal = nullptr;
    Node* m_pressed = nullptr;
    Node* m_disabled = nullptr;
    float m_zoomScale = 0.1f;
    bool m_pressedAction = true;
    float m_baseScaleX = 1, m_baseScaleY = 1;
};

// A plain container widget with a content size; a page of a PageView.
// Anchor (0, 0): placed by its lower-left corner. Not touch-enabled.
class Layout : public Widget {
public:
    static Layout* create();
    bool init() override;
};

// Vertical (or horizontal) scroll view: children added to it go into the
// inner container, which is dragged within the view's bounds. The view and
// its container have anchor (0, 0); the container is at least the view's
// size, and starts (and stays, when resized) aligned with the view's top. Releasing a
// drag keeps scrolling with inertia that decays (auto scroll) until it stops
// or stopAutoScroll() is called. The mouse wheel over the view scrolls it
// as a drag would (no inertia). Drawing is clipped to the view.
class ScrollView : public Layout {
public:
    enum class Direction { VERTICAL, HORIZONTAL };
    static ScrollView* create();
    bool init() override;

    void setDirection(Direction d) { m_direction = d; }
    Direction getDirection() const { return m_direction; }
    void setInnerContainerSize(const Size& s);
    const Size& getInnerContainerSize() const;
    Layout* getInnerContainer() const { return m_inner; }
    void setInnerContainerPosition(const Vec2& p);
    Vec2 getInnerContainerPosition() const;

    void addChild(Node* child, int localZOrder, int tag) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    // The inner container's children (what was added to the view).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const;
    Node* getChildByTag(int tag) const;
    void setContentSize(const Size& s) override;

    void jumpToTop();
    void jumpToBottom();
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void stopAutoScroll();
    bool isAutoScrolling() const { return m_autoScrolling; }
    void setBounceEnabled(bool on) { m_bounce = on; }
    void setScrollBarEnabled(bool) {}

    void update(float dt) override;
    bool needsFrames() const override { return m_autoScrolling; }
    void visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) override;
    void onEnter() override;
    void onExit() override;

    // Touch handling shared with children (see Widget).
    void interceptTouch(Widget* child, TouchPhase phase, Touch* touch);

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    virtual void handlePress(Touch* touch);
    virtual void handleMove(Touch* touch);
    virtual void handleRelease(Touch* touch);
    void clampInner();
    // A wheel turn over the view moves the content as a drag of the same length would.
    void onWheel(const Vec2& location, float lines, Event* event);

    Direction m_direction = Direction::VERTICAL;
    Layout* m_inner = nullptr;
    Vec2 innerMinPosition() const;  // most negative offsets allowed (content end)
    Vec2 clampedPosition(const Vec2& p) const;
    Vec2 axis() const;  // (0, 1) vertical, (1, 0) horizontal
    void startAutoScrollTo(const Vec2& target, float seconds, bool attenuated);
    bool m_dragging = false;
    int m_trackedTouch = -1;
    Vec2 m_touchStart, m_lastTouch;
    struct Sample {
        double time;
        Vec2 position;
    };
    std::vector<Sample> m_samples;  // recent finger positions, for the release velocity
    bool m_autoAttenuated = false;
    bool m_autoScrolling = false;
    bool m_bounce = false;
    Vec2 m_velocity;
    Vec2 m_autoTarget;
    float m_autoTime = 0, m_autoDuration = 0;
    Vec2 m_autoStart;
    bool m_autoToTarget = false;
    RefPtr<Widget> m_capturedChild;
    RefPtr<EventListenerMouse> m_wheelListener;
};

// Horizontal pages of the view's size. A drag moves the pages; releasing
// turns to the neighbouring page when moved more than a quarter of the width
// (or flicked), else snaps back. A change of page reports TURNING, at the
// moment the page index changes (when the drag is released, or when
// scrollToPage is called); the pages then glide into place.
class PageView : public ScrollView {
public:
    enum class EventType { TURNING };
    using PageCallback = std::function<void(Ref* sender, EventType type)>;
    static PageView* create();
    bool init() override;

    void addPage(Layout* page);
    void insertPage(Layout* page, int index);
    size_t getPageCount() const { return m_pages.size(); }
    Layout* getPage(size_t index) const;
    int getCurrentPageIndex() const { return m_currentPage; }
    void setCurrentPageIndex(int index);  // jumps without an event
    void scrollToPage(int index);         // animated, reports TURNING
    void addEventListener(PageCallback cb) { m_pageCallback = std::move(cb); }

    void update(float dt) override;
    void setContentSize(const Size& s) override;

protected:
    void handleRelease(Touch* touch) override;
    void layoutPages();

    std::vector<RefPtr<Layout>> m_pages;
    int m_currentPage = 0;
    PageCallback m_pageCallback;
};

}  // namespace ui
}  // namespace eng
