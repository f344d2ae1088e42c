// Widget and Layout: touch handling shared by the widgets (see Widget.h).
#include "engine/ui/Widget.h"

#include "engine/scene/Director.h"

namespace eng {
namespace ui {

// Gives each widget a touch listener and turns raw touches into highlight changes and BEGAN,
// MOVED, ENDED or CANCELED callbacks. The listener is registered only while the widget is touch
// enabled and running. One touch is followed at a time, through m_touchActive and m_activeTouchId.
// Accepted touches are also passed to the nearest enclosing ScrollView, which may take one over as
// a drag and call cancelTouch, after which the widget reports nothing more for it.
bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(m_swallow);
    m_listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    m_listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    m_listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    m_listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    return true;
}

void Widget::setEnabled(bool enabled) {
    m_enabled = enabled;
}

void Widget::setTouchEnabled(bool on) {
    m_touchEnabled = on;
    updateListener();
}

void Widget::setSwallowTouches(bool swallow) {
    m_swallow = swallow;
    if (m_listener) m_listener->setSwallowTouches(swallow);
}

void Widget::updateListener() {
    // Settings may be changed before init has made the listener. Otherwise the method compares the
    // wanted state with the present one, so repeated calls do nothing.
    if (!m_listener) return;
    const bool wanted = m_touchEnabled && isRunning();
    if (wanted && !m_listener->isRegistered())
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    else if (!wanted && m_listener->isRegistered())
        getEventDispatcher()->removeEventListener(m_listener.get());
}

void Widget::onEnter() {
    Node::onEnter();
    updateListener();
}

void Widget::onExit() {
    // Leaving the scene ends the press without a CANCELED callback. A flag left set would make
    // onTouchBegan refuse later touches.
    if (m_touchActive) {
        m_touchActive = false;
        setHighlighted(false);
    }
    Node::onExit();
    // updateListener reads isRunning, so it comes after Node::onExit; the listener is then removed
    // even though m_touchEnabled stays set.
    updateListener();
}

ScrollView* Widget::enclosingScrollView() const {
    for (Node* p = getParent(); p; p = p->getParent())
        if (auto* view = dynamic_cast<ScrollView*>(p)) return view;
    return nullptr;
}

bool Widget::hitTest(const Vec2& world) const {
    const Vec2 local = convertToNodeSpace(world);
    const Size& size = getContentSize();
    if (!Rect(0, 0, size.width, size.height).containsPoint(local)) return false;
    // Parts of the widget scrolled out of an enclosing view cannot be touched.
    for (Node* p = getParent(); p; p = p->getParent()) {
        if (auto* view = dynamic_cast<ScrollView*>(p)) {
            // The point has to lie inside every enclosing view, not just the nearest one, so
            // nested views each cut off what they have scrolled away.
            const Vec2 inView = view->convertToNodeSpace(world);
            const Size& vs = view->getContentSize();
            if (!Rect(0, 0, vs.width, vs.height).containsPoint(inView)) return false;
        }
    }
    return true;
}

bool Widget::canReceiveTouch() const {
    if (!m_enabled || !m_touchEnabled || !isVisibleInTree()) return false;
    // Disabling a widget also blocks the widgets inside it. Only the ancestors' enabled flag
    // counts, so a container that takes no touches itself does not block its children.
    for (Node* p = getParent(); p; p = p->getParent())
        if (auto* w = dynamic_cast<Widget*>(p); w && !w->isEnabled()) return false;
    return true;
}

void Widget::setHighlighted(bool on) {
    // Subclasses hear of real changes only, which keeps repeated moves inside the widget from
    // refreshing it each time.
    if (m_highlighted == on) return;
    m_highlighted = on;
    onPressStateChanged();
}

void Widget::notify(TouchEventType type) {
    if (!m_touchCallback) return;
    // The callback may drop the last other reference to the widget or replace m_touchCallback; the
    // reference and the copy keep both alive until it returns.
    RefPtr<Widget> keep(this);
    TouchCallback callback = m_touchCallback;
    callback(this, type);
}

bool Widget::onTouchBegan(Touch* touch) {
    if (m_touchActive || !canReceiveTouch() || !hitTest(touch->getLocation())) return false;
    RefPtr<Widget> keep(this);
    m_touchActive = true;
    m_activeTouchId = touch->getID();
    setHighlighted(true);
    if (RefPtr<ScrollView> view = enclosingScrollView()) view->interceptTouch(this, TouchPhase::Began, touch);
    notify(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    RefPtr<Widget> keep(this);
    // The view hears of the move before the m_touchActive test. If it starts a drag now,
    // cancelTouch clears the flag and no MOVED follows; later moves still get through to the view,
    // which needs them to go on scrolling.
    if (RefPtr<ScrollView> view = enclosingScrollView()) view->interceptTouch(this, TouchPhase::Moved, touch);
    if (!m_touchActive || touch->getID() != m_activeTouchId) return;
    setHighlighted(hitTest(touch->getLocation()));
    notify(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch) {
    RefPtr<Widget> keep(this);
    if (RefPtr<ScrollView> view = enclosingScrollView()) view->interceptTouch(this, TouchPhase::Ended, touch);
    if (!m_touchActive || touch->getID() != m_activeTouchId) return;
    m_touchActive = false;
    // The last highlight state decides between ENDED and CANCELED, so it has to be read before the
    // next line clears it.
    const bool inside = m_highlighted;
    setHighlighted(false);
    notify(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::onTouchCancelled(Touch* touch) {
    RefPtr<Widget> keep(this);
    if (RefPtr<ScrollView> view = enclosingScrollView())
        view->interceptTouch(this, TouchPhase::Cancelled, touch);
    if (!m_touchActive || touch->getID() != m_activeTouchId) return;
    m_touchActive = false;
    setHighlighted(false);
    notify(TouchEventType::CANCELED);
}

void Widget::cancelTouch(Touch* touch) {
    // A null touch cancels whichever touch is active; otherwise the id must match.
    if (!m_touchActive || (touch && touch->getID() != m_activeTouchId)) return;
    RefPtr<Widget> keep(this);
    m_touchActive = false;
    setHighlighted(false);
    notify(TouchEventType::CANCELED);
}

// ---------------------------------------------------------------- Layout

Layout* Layout::create() {
    return createRef<Layout>();
}

bool Layout::init() {
    if (!Widget::init()) return false;
    // Replaces the centre anchor set by Widget::init. PageView relies on this when it places page
    // i by its lower-left corner at i * width.
    setAnchorPoint(Vec2(0, 0));
    return true;
}

}  // namespace ui
}  // namespace eng
