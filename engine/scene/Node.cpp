// Node: tree, geometry, life cycle and the action/timer wrappers (see Node.h).
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Action.h"
#include "engine/event/Event.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace eng {

namespace {

// Insertion counter shared by all nodes, so that equal z-orders keep the order of addition.
unsigned g_nextArrival = 0;

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

Node::Node() = default;

// Children may outlive this node if someone else retains them, so each one's parent pointer is
// cleared before the release that undoes addChild()'s retain.
Node::~Node() {
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->release();
    }
    m_children.clear();
    // Nodes can be destroyed after the director is gone; getInstance() would then make a new one
    // just to remove entries it never had.
    if (Director::hasInstance()) {
        Director* director = Director::getInstance();
        director->getScheduler()->unscheduleAllForTarget(this);
        director->getActionManager()->removeAllActionsFromTarget(this);
        director->getEventDispatcher()->nodeDestroyed(this);
    }
}

Node* Node::create() {
    return createRef<Node>();
}

bool Node::init() {
    return true;
}

// ---------------------------------------------------------------- tree

void Node::addChild(Node* child) {
    // The shorter overloads pass on the z-order and tag the child already carries, so values set
    // before it had a parent are kept. The three-argument overload does the work.
    if (child) addChild(child, child->m_localZOrder, child->m_tag);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->m_tag);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // A child that already has a parent is refused without a message; take it out of the old
    // parent first. This keeps one retain and one list entry per child.
    if (!child || child == this || child->m_parent) return;
    child->retain();
    child->m_parent = this;
    child->m_localZOrder = localZOrder;
    child->m_tag = tag;
    child->m_orderOfArrival = ++g_nextArrival;
    m_children.push_back(child);
    m_childrenDirty = true;
    // Comes last, so that the child's onEnter() already sees its parent, z-order and tag, and may
    // even remove the child again.
    if (m_running) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->m_parent != this) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // The child stays alive until the end of this function even if exit handlers release it.
    RefPtr<Node> keep(child);
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    // onExit may have changed the children; look the child up again.
    it = std::find(m_children.begin(), m_children.end(), child);
    // If a handler has already removed the child, that nested call also did the release; going on
    // would release it twice.
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->m_parent = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    // The list is emptied before any handler runs. A removeChild() call from a handler then finds
    // no entry and returns, so each child is released once here, and children added by a handler
    // go into the new list and stay.
    children.swap(m_children);
    for (Node* child : children) {
        if (child->m_running) child->onExit();
        if (cleanup) child->cleanup();
        child->m_parent = nullptr;
        child->release();
    }
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

// Looks at direct children only and returns the first match in the list's present order, which may
// not be sorted yet; with duplicate tags the result can therefore change after a sort.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : m_children)
        if (child->m_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : m_children)
        if (child->m_name == name) return child;
    return nullptr;
}

// The reference is to the live list: adding or removing a child while walking it invalidates the
// iterators, so copy it first if the loop can do that.
const std::vector<Node*>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return m_children;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->m_parent != this) return;
    child->m_localZOrder = localZOrder;
    // A new arrival number puts the child after its siblings of equal z-order, even if its own
    // z-order did not change: with A and B both at 0, reorderChild(A, 0) gives B, A.
    child->m_orderOfArrival = ++g_nextArrival;
    m_childrenDirty = true;
}

void Node::setLocalZOrder(int z) {
    // The parent must hear of the change to mark its list unsorted; without a parent the value
    // just waits for addChild().
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_localZOrder = z;
}

// Sorting is put off until the order is needed, so adding many children costs one sort. It works
// on mutable members because const readers such as getChildren() trigger it.
void Node::sortChildrenIfNeeded() const {
    if (!m_childrenDirty) return;
    std::stable_sort(m_children.begin(), m_children.end(), [](const Node* a, const Node* b) {
        if (a->m_localZOrder != b->m_localZOrder) return a->m_localZOrder < b->m_localZOrder;
        return a->m_orderOfArrival < b->m_orderOfArrival;
    });
    m_childrenDirty = false;
}

// ---------------------------------------------------------------- geometry

void Node::setPosition(const Vec2& p) {
    m_position = p;
}
void Node::setAnchorPoint(const Vec2& a) {
    m_anchor = a;
}
void Node::setContentSize(const Size& s) {
    m_contentSize = s;
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    m_ignoreAnchor = ignore;
}
// Goes through the virtual per-axis setters, so a subclass that overrides those also sees uniform
// scaling.
void Node::setScale(float s) {
    setScaleX(s);
    setScaleY(s);
}
void Node::setScaleX(float s) {
    m_scaleX = s;
}
void Node::setScaleY(float s) {
    m_scaleY = s;
}
void Node::setRotation(float degrees) {
    m_rotation = degrees;
}

// Scales, then rotates about the anchor, then places the anchor at the position. The flip flag
// plays no part here.
AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 anchorPts(m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height);
    // With the anchor ignored, the position is the lower-left corner; the
    // anchor stays the pivot of rotation and scale.
    Vec2 pos = m_position;
    if (m_ignoreAnchor) pos = pos + anchorPts;
    // Clockwise rotation in a y-up space.
    const float rad = m_rotation * kPi / 180.0f;
    // At 90 degrees cs is 0 and sn is 1, so at scale 1 the point (1, 0) maps to (0, -1): a
    // clockwise turn with y up.
    const float cs = std::cos(rad), sn = std::sin(rad);
    AffineTransform t;
    t.a = cs * m_scaleX;
    t.b = -sn * m_scaleX;
    t.c = sn * m_scaleY;
    t.d = cs * m_scaleY;
    // The translation is what remains after the turned and scaled anchor is taken from the
    // position. A 100 x 50 node with anchor (0.5, 0.5) at (200, 100), unscaled and unrotated, gets
    // (150, 75); with the anchor ignored it gets (200, 100).
    t.tx = pos.x - (t.a * anchorPts.x + t.c * anchorPts.y);
    t.ty = pos.y - (t.b * anchorPts.x + t.d * anchorPts.y);
    return t;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied in on the left, so the node's own transform is applied to a
    // point first and the root's last. Nothing is cached: every call walks up to the root.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
    return getWorldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    return getNodeToWorldTransform().apply(local);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

// All four corners are needed because rotation can make any of them the extreme one. A 100 x 50
// node at (0, 0) with anchor (0, 0), turned 90 degrees, gives about x 0, y -100, width 50, height
// 100. Children are not counted.
Rect Node::getBoundingBox() const {
    const AffineTransform t = getNodeToParentTransform();
    const float w = m_contentSize.width, h = m_contentSize.height;
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({w, 0}), t.apply({0, h}), t.apply({w, h})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------- appearance

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_visible) return false;
    return true;
}

// ---------------------------------------------------------------- life cycle

void Node::onEnter() {
    // Set before the children are walked, so that a child added by a sibling's onEnter() is
    // entered by addChild() itself; the loop below then works on its copy and does not enter it
    // again.
    m_running = true;
    Director* director = Director::getInstance();
    director->getScheduler()->resumeTarget(this);
    director->getActionManager()->resumeTarget(this);
    // A child's onEnter may add or remove siblings: walk a retained copy.
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    // Skips a child that has been moved away or has already entered, and stops entering children
    // once a handler has made this node exit.
    for (auto& child : children)
        if (child->m_parent == this && m_running && !child->m_running) child->onEnter();
}

void Node::onExit() {
    Director* director = Director::getInstance();
    director->getScheduler()->pauseTarget(this);
    director->getActionManager()->pauseTarget(this);
    // Cleared before the children exit, so a child added by an exit handler is not entered under a
    // node that is leaving. Timers and actions are only paused above; cleanup() is what removes
    // them.
    m_running = false;
    std::vector<RefPtr<Node>> children(m_children.begin(), m_children.end());
    for (auto& child : children)
        if (child->m_parent == this && child->m_running) child->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    // Walks by index because an overridden cleanup() may change the list, which would invalidate
    // an iterator.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->cleanup();
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    ActionManager* manager = Director::getInstance()->getActionManager();
    manager->addAction(action, this);
    // An action given to a node outside the running scene must not advance yet; onEnter() resumes
    // the target. The timer methods below do the same.
    if (!m_running) manager->pauseTarget(this);
    return action;
}

void Node::stopAllActions() {
    // cleanup() can reach this after the director has been destroyed, so no new one is made for
    // it.
    if (Director::hasInstance())
        Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (action) Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// ---------------------------------------------------------------- scheduling

void Node::scheduleUpdate() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // The callbacks hold a plain pointer to this node and do not keep it alive; the destructor
    // unschedules them. Both call virtual methods, so subclass overrides are used.
    scheduler->scheduleUpdate(
        this, [this](float dt) { update(dt); }, [this] { return needsFrames(); });
    if (!m_running) scheduler->pauseTarget(this);
}

void Node::unscheduleUpdate() {
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

bool Node::needsFrames() const {
    return true;
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->schedule(std::move(callback), this, interval, repeat, delay, key);
    if (!m_running) scheduler->pauseTarget(this);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // Zero extra runs means a single call once the delay is over; the interval is then of no use.
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance()->getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() {
    if (Director::hasInstance()) Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}

EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) {
    if (!m_visible) return;
    sortChildrenIfNeeded();
    const AffineTransform world = parentWorld * getNodeToParentTransform();
    // The product is formed in unsigned before dividing, as it does not fit in 8 bits: 128 under a
    // parent opacity of 128 gives 16384 / 255 = 64.
    const uint8_t displayed = uint8_t(unsigned(m_opacity) * parentOpacity / 255);
    // Without cascading the children start again from 255, so an ancestor's opacity stops here as
    // well as this node's own.
    const uint8_t forChildren = m_cascadeOpacity ? displayed : uint8_t(255);
    size_t i = 0;
    // Relies on the sort above: the index stops at the first child with z-order 0 or more, and the
    // second loop goes on from there. Children at -1, 0 and 2 are drawn as -1, this node, 0, 2.
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i)
        m_children[i]->visit(renderer, world, forChildren);
    draw(renderer, world, displayed);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, world, forChildren);
}

// Draws nothing, so a plain node serves as a group that only passes its transform and opacity to
// its children.
void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

}  // namespace eng
