// ScrollView: a dragged inner container with inertia, clipped drawing (see Widget.h).
//
// The view follows one finger at a time. Touches reach it through its own
// listener and, for touches that begin on a child widget, through
// interceptTouch; both paths may report the same touch, so moves are applied
// as the change from the last position seen, which makes a repeat a no-op.
#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/ui/Widget.h"

namespace eng {
namespace ui {

namespace {

// Keeps the children in an inner Layout and moves that container behind a clip rectangle. The
// child methods forward to the container, so callers use the view itself as the parent. A press
// stops any motion, moves past a threshold shift the container, and the release chooses between
// springing back and inertia, which update then carries out frame by frame. m_trackedTouch is -1
// when no finger is followed; it gates these steps and keeps the wheel out during a touch. Resting
// positions run from innerMinPosition up to 0 on both axes.
constexpr float kDragThreshold = 10.0f;    // points a finger moves before the view takes the touch
constexpr double kVelocityWindow = 0.1;    // seconds of finger samples used for the release speed
constexpr float kMinInertiaSpeed = 50.0f;  // points per second
constexpr float kStopSpeed = 10.0f;        // inertia ends below this speed
// update multiplies the speed by this value to the power dt, so 1000 points per second drop to 50
// after one second whatever the frame length.
constexpr float kInertiaKeptPerSecond = 0.05f;
constexpr float kBounceBackSeconds = 0.2f;
constexpr float kWheelPoints = 120.0f;  // content moved by one wheel line

double now() {
    return Director::getInstance()->getTotalTime();
}

}  // namespace

ScrollView* ScrollView::create() {
    return createRef<ScrollView>();
}

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setTouchEnabled(true);
    m_inner = Layout::create();
    m_inner->setAnchorPoint(Vec2(0, 0));
    m_inner->setPosition(Vec2(0, 0));
    // The call names Node because this class's own addChild would try to add the container to
    // itself.
    Node::addChild(m_inner, 0, -1);
    scheduleUpdate();
    m_wheelListener = EventListenerMouse::create();
    m_wheelListener->onScroll = [this](const Vec2& location, float lines, Event* event) {
        onWheel(location, lines, event);
    };
    return true;
}

void ScrollView::onEnter() {
    Layout::onEnter();
    if (m_wheelListener && !m_wheelListener->isRegistered())
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_wheelListener.get(), this);
}

void ScrollView::onExit() {
    if (m_wheelListener && m_wheelListener->isRegistered())
        getEventDispatcher()->removeEventListener(m_wheelListener.get());
    Layout::onExit();
}

Vec2 ScrollView::axis() const {
    // Movement is multiplied by this vector component by component, which removes the part across
    // the scroll direction.
    return m_direction == Direction::VERTICAL ? Vec2(0, 1) : Vec2(1, 0);
}

Vec2 ScrollView::innerMinPosition() const {
    const Size& view = getContentSize();
    const Size& inner = m_inner->getContentSize();
    // A view 300 high over content 1000 high gives -700, where the content's top meets the view's
    // top; at 0 the bottoms meet. The limit of 0 keeps the lower bound from exceeding the upper
    // one, as std::clamp requires.
    return Vec2(std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height));
}

Vec2 ScrollView::clampedPosition(const Vec2& p) const {
    const Vec2 lo = innerMinPosition();
    return Vec2(std::clamp(p.x, lo.x, 0.0f), std::clamp(p.y, lo.y, 0.0f));
}

void ScrollView::setContentSize(const Size& s) {
    if (!m_inner) {
        Layout::setContentSize(s);
        return;
    }
    // Keep the content's top where it was relative to the view's top.
    const float oldTopGap =
        getContentSize().height - (m_inner->getPositionY() + m_inner->getContentSize().height);
    // The gap above is measured with the old height, so it has to be computed before this call.
    Layout::setContentSize(s);
    const Size& inner = m_inner->getContentSize();
    // The container is never smaller than the view, but it does not shrink when the view does.
    const Size fitted(std::max(inner.width, s.width), std::max(inner.height, s.height));
    m_inner->setContentSize(fitted);
    // A view growing from 300 to 400 over content 1000 high at y = -700 has a gap of 300 - (-700 +
    // 1000) = 0, so the new y is 400 - 1000 - 0 = -600 and the top stays in place.
    m_inner->setPosition(
        clampedPosition(Vec2(m_inner->getPositionX(), s.height - fitted.height - oldTopGap)));
}

void ScrollView::setInnerContainerSize(const Size& s) {
    const Size& view = getContentSize();
    const float oldTopGap = view.height - (m_inner->getPositionY() + m_inner->getContentSize().height);
    // Growing the content from 300 to 1000 in a view 300 high moves y from 0 to -700, so the added
    // length appears below and the top stays in view.
    const Size fitted(std::max(s.width, view.width), std::max(s.height, view.height));
    m_inner->setContentSize(fitted);
    m_inner->setPosition(
        clampedPosition(Vec2(m_inner->getPositionX(), view.height - fitted.height - oldTopGap)));
}

const Size& ScrollView::getInnerContainerSize() const {
    return m_inner->getContentSize();
}

// Sets the position as given, without clamping it or stopping a running scroll. Unless
// stopAutoScroll is called as well, the next update moves the container again.
void ScrollView::setInnerContainerPosition(const Vec2& p) {
    m_inner->setPosition(p);
}

Vec2 ScrollView::getInnerContainerPosition() const {
    return m_inner->getPosition();
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    m_inner->addChild(child, localZOrder, tag);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // Nodes outside the container, such as the container itself, go to the base class.
    if (child && child->getParent() == m_inner)
        m_inner->removeChild(child, cleanup);
    else
        Layout::removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() {
    // Empties the container but keeps it, since most methods here use m_inner without a null
    // check.
    m_inner->removeAllChildren();
}

const std::vector<Node*>& ScrollView::getChildren() const {
    return m_inner->getChildren();
}

size_t ScrollView::getChildrenCount() const {
    return m_inner->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const {
    return m_inner->getChildByTag(tag);
}

void ScrollView::jumpToTop() {
    stopAutoScroll();
    m_inner->setPosition(Vec2(m_inner->getPositionX(), innerMinPosition().y));
}

void ScrollView::jumpToBottom() {
    stopAutoScroll();
    m_inner->setPosition(Vec2(m_inner->getPositionX(), 0));
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScrollTo(Vec2(m_inner->getPositionX(), innerMinPosition().y), seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScrollTo(Vec2(m_inner->getPositionX(), 0), seconds, attenuated);
}

void ScrollView::startAutoScrollTo(const Vec2& target, float seconds, bool attenuated) {
    m_autoScrolling = true;
    m_autoToTarget = true;
    m_autoStart = m_inner->getPosition();
    m_autoTarget = target;
    m_autoTime = 0;
    // A duration of zero or less puts the container on the target at the next update.
    m_autoDuration = std::max(0.0f, seconds);
    m_autoAttenuated = attenuated;
}

void ScrollView::stopAutoScroll() {
    m_autoScrolling = false;
    m_autoToTarget = false;
    m_velocity = Vec2();
}

void ScrollView::update(float dt) {
    if (!m_autoScrolling) return;
    if (m_autoToTarget) {
        m_autoTime += dt;
        const float p = m_autoDuration > 0 ? std::min(1.0f, m_autoTime / m_autoDuration) : 1.0f;
        // Cubic ease-out: halfway through the time, p = 0.5 gives 1 - 0.125 = 0.875 of the
        // distance, so the motion starts fast and settles slowly.
        const float eased = m_autoAttenuated ? 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p) : p;
        m_inner->setPosition(m_autoStart + (m_autoTarget - m_autoStart) * eased);
        if (p >= 1.0f) stopAutoScroll();
        return;
    }
    const Vec2 wanted = m_inner->getPosition() + m_velocity * dt;
    const Vec2 allowed = clampedPosition(wanted);
    m_inner->setPosition(allowed);
    m_velocity = m_velocity * std::pow(kInertiaKeptPerSecond, dt);
    // Inertia stops dead at an end of the content; springing back happens only after a drag that
    // was released past an end.
    if (allowed != wanted || m_velocity.length() < kStopSpeed) stopAutoScroll();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) {
    if (!isVisible()) return;
    const AffineTransform world = parentWorld * getNodeToParentTransform();
    const Size& size = getContentSize();
    // The clip is an upright rectangle, so it is taken as the bounds of all four transformed
    // corners. For a rotated view it is therefore larger than the view itself.
    const Vec2 corners[4] = {world.apply({0, 0}), world.apply({size.width, 0}), world.apply({0, size.height}),
                             world.apply({size.width, size.height})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    renderer.pushClip(Rect(minX, minY, maxX - minX, maxY - minY));
    // Receives the parent's transform and not the one computed above, which serves only the clip.
    // The push and pop must enclose this call so that the clip covers the content and nothing
    // drawn later.
    Layout::visit(renderer, parentWorld, parentOpacity);
    renderer.popClip();
}

// ---------------------------------------------------------------- touches

void ScrollView::interceptTouch(Widget* child, TouchPhase phase, Touch* touch) {
    RefPtr<ScrollView> keep(this);
    switch (phase) {
        case TouchPhase::Began:
            // A second finger is ignored while one is being followed.
            if (m_trackedTouch >= 0 || !canReceiveTouch()) return;
            handlePress(touch);
            m_capturedChild = child;
            break;
        case TouchPhase::Moved:
            if (touch->getID() != m_trackedTouch) return;
            handleMove(touch);
            // Once the drag begins, the child loses its press and reports CANCELED instead of a
            // click. The member is emptied before the call so that a repeated report cannot cancel
            // twice, and the local reference keeps the child alive while its callback runs.
            if (m_dragging && m_capturedChild) {
                RefPtr<Widget> pressed = m_capturedChild;
                m_capturedChild.reset();
                pressed->cancelTouch(touch);
            }
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (touch->getID() != m_trackedTouch) return;
            m_capturedChild.reset();
            handleRelease(touch);
            break;
    }
}

bool ScrollView::onTouchBegan(Touch* touch) {
    if (!canReceiveTouch() || !hitTest(touch->getLocation())) return false;
    // The same touch may already have come in through interceptTouch. It is accepted here without
    // a second handlePress, which would reset the start point and the samples.
    if (m_trackedTouch >= 0 && m_trackedTouch != touch->getID()) return false;
    if (m_trackedTouch < 0) handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    handleMove(touch);
}

void ScrollView::onTouchEnded(Touch* touch) {
    m_capturedChild.reset();
    handleRelease(touch);
}

void ScrollView::onTouchCancelled(Touch* touch) {
    m_capturedChild.reset();
    handleRelease(touch);
}

void ScrollView::handlePress(Touch* touch) {
    stopAutoScroll();
    m_trackedTouch = touch->getID();
    m_touchStart = m_lastTouch = touch->getLocation();
    m_dragging = false;
    m_samples.clear();
    m_samples.push_back({now(), m_touchStart});
}

void ScrollView::handleMove(Touch* touch) {
    if (touch->getID() != m_trackedTouch) return;
    const Vec2 location = touch->getLocation();
    if (!m_dragging) {
        if (location.distance(m_touchStart) <= kDragThreshold) return;
        // The content follows the finger from where it went down.
        m_dragging = true;
        m_lastTouch = m_touchStart;
    }
    // The first move past the threshold covers the whole way: a finger going from y = 100 to 112
    // gives 12, not 2.
    const Vec2 delta = location - m_lastTouch;
    m_lastTouch = location;
    const Vec2 dir = axis();
    const Vec2 step(delta.x * dir.x, delta.y * dir.y);
    if (step.x == 0 && step.y == 0) return;
    const Vec2 current = m_inner->getPosition();
    // The full step is tried first, and if it would leave the range the whole step is halved: from
    // y = -5 a step of 20 would reach 15, so the container goes to 5.
    Vec2 next = current + step;
    if (m_bounce) {
        // Past an end the content follows the finger at half speed and springs back on release.
        if (clampedPosition(next) != next) next = current + step * 0.5f;
    } else {
        next = clampedPosition(next);
    }
    m_inner->setPosition(next);
    const double t = now();
    // Samples hold finger positions, not container positions, so the release speed is not affected
    // by the halving. At least two are kept, however old, because a speed needs two points.
    m_samples.push_back({t, location});
    while (m_samples.size() > 2 && m_samples.front().time < t - kVelocityWindow)
        m_samples.erase(m_samples.begin());
}

void ScrollView::handleRelease(Touch* touch) {
    if (touch->getID() != m_trackedTouch) return;
    // Applies the final position before m_dragging is read, as this last move may be the one that
    // crosses the threshold.
    handleMove(touch);
    const bool dragged = m_dragging;
    Vec2 velocity;
    if (m_samples.size() >= 2) {
        const Sample& first = m_samples.front();
        const Sample& last = m_samples.back();
        const double span = last.time - first.time;
        // Average speed over the kept samples: 50 points in 0.1 seconds give 500 points per
        // second. Samples with no time between them leave the speed at zero.
        if (span > 0) velocity = (last.position - first.position) * float(1.0 / span);
    }
    m_trackedTouch = -1;
    m_dragging = false;
    m_samples.clear();
    if (!dragged) return;
    const Vec2 position = m_inner->getPosition();
    // Springing back comes before inertia: content past an end returns to the nearest limit
    // whatever the finger's speed.
    if (clampedPosition(position) != position) {
        startAutoScrollTo(clampedPosition(position), kBounceBackSeconds, true);
        return;
    }
    const Vec2 dir = axis();
    velocity = Vec2(velocity.x * dir.x, velocity.y * dir.y);
    if (velocity.length() < kMinInertiaSpeed) return;
    m_autoScrolling = true;
    m_autoToTarget = false;
    m_velocity = velocity;
}

void ScrollView::onWheel(const Vec2& location, float lines, Event* event) {
    if (m_direction != Direction::VERTICAL || !canReceiveTouch() || m_trackedTouch >= 0 || !hitTest(location))
        return;  // pages turn by drags only
    // The event is claimed only after the tests above, so a wheel turn this view does not use
    // stays available to other listeners.
    event->stopPropagation();
    stopAutoScroll();
    // Turning the wheel down shows what lies below, as dragging the content up does.
    const Vec2 dir = axis();
    // A value of -1 for lines gives +120, which lifts the content. The result is clamped, so the
    // wheel cannot pull the content past an end.
    const float points = -lines * kWheelPoints;
    m_inner->setPosition(clampedPosition(m_inner->getPosition() + Vec2(dir.x * points, dir.y * points)));
}

void ScrollView::clampInner() {
    m_inner->setPosition(clampedPosition(m_inner->getPosition()));
}

}  // namespace ui
}  // namespace eng
