// EventDispatcher: touch and key delivery in scene-graph order (see Event.h).
//
// Every event walks the running scene (then the notification node, drawn
// above it) in drawing order to rank the listeners' nodes, and serves a
// retained snapshot of the listeners, so handlers may add, remove, enable or
// disable listeners and nodes while the event is being delivered. A touch
// event has two passes: the one-by-one listeners, touch by touch, then the
// all-at-once listeners with the touches the first pass let through.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/event/Event.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLock.h"
#include "engine/scene/Scene.h"

namespace eng {

void Touch::setTouchInfo(int id, const Vec2& location, bool isStart) {
    m_id = id;
    if (isStart) {
        m_start = m_previous = location;
    } else {
        m_previous = m_location;
    }
    m_location = location;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createRef<EventListenerTouchOneByOne>([](EventListenerTouchOneByOne&) { return true; });
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createRef<EventListenerTouchAllAtOnce>([](EventListenerTouchAllAtOnce&) { return true; });
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createRef<EventListenerKeyboard>([](EventListenerKeyboard&) { return true; });
}

EventListenerMouse* EventListenerMouse::create() {
    return createRef<EventListenerMouse>([](EventListenerMouse&) { return true; });
}

struct EventDispatcher::Impl {
    std::vector<RefPtr<EventListener>> listeners;  // in registration order
    std::map<int, RefPtr<Touch>> touches;          // touches that began and have not ended

    static void unregister(EventListener* l) {
        l->m_registered = false;
        l->m_node = nullptr;
        if (l->m_type == EventListener::Type::TouchOneByOne)
            static_cast<EventListenerTouchOneByOne*>(l)->m_claimed.clear();
    }

    void removeIf(const std::function<bool(EventListener*)>& pred) {
        auto keep = std::stable_partition(listeners.begin(), listeners.end(),
                                          [&](const RefPtr<EventListener>& l) { return !pred(l.get()); });
        std::vector<RefPtr<EventListener>> gone(std::make_move_iterator(keep),
                                                std::make_move_iterator(listeners.end()));
        listeners.erase(keep, listeners.end());
        for (auto& l : gone) unregister(l.get());
        // `gone` lets go of the listeners here, after the list is consistent again:
        // a listener's destruction may destroy nodes, which come back to removeIf.
    }

    std::vector<RefPtr<EventListener>> ordered(EventListener::Type type) const;

    // The touches of this event, with the tracked set updated for them (a
    // touch that begins is created; others must be tracked or are ignored).
    std::vector<RefPtr<Touch>> track(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points);
    // Ended or cancelled touches: no listener holds them any more, nor the tracked set.
    void forget(const std::vector<RefPtr<Touch>>& ended, const std::vector<RefPtr<EventListener>>& served);
    // Removes `t` from the claims of every registered listener and of `extra`
    // (listeners of this event that were removed while it was delivered).
    void dropClaims(Touch* t, const std::vector<RefPtr<EventListener>>& extra);

    // The one-by-one pass for one touch; true when no listener swallowed it
    // or stopped the event, so that it goes on to the all-at-once listeners.
    static bool serveOneByOne(TouchPhase phase, Touch* t,
                              const std::vector<RefPtr<EventListener>>& listeners);
    // The all-at-once pass: the touches nobody swallowed, in one call per listener.
    static void serveAllAtOnce(TouchPhase phase, const std::vector<Touch*>& touches,
                               const std::vector<RefPtr<EventListener>>& listeners);
};

namespace {

bool isServed(const EventListener* l) {
    return l->isRegistered() && l->isEnabled() && l->getAssociatedNode() &&
           l->getAssociatedNode()->isRunning();
}

}  // namespace

// The listeners of `type` whose nodes are in the running scene, topmost node first.
std::vector<RefPtr<EventListener>> EventDispatcher::Impl::ordered(EventListener::Type type) const {
    std::unordered_map<const Node*, int> rank;
    for (const auto& l : listeners)
        if (l->m_type == type && l->m_node) rank.emplace(l->m_node, -1);
    if (rank.empty()) return {};
    int next = 0;
    std::function<void(const Node*)> walk = [&](const Node* node) {
        const auto& children = node->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i]);
        auto it = rank.find(node);
        if (it != rank.end()) it->second = next;
        ++next;
        for (; i < children.size(); ++i) walk(children[i]);
    };
    Director* director = Director::getInstance();
    if (Scene* scene = director->getRunningScene()) walk(scene);
    if (Node* overlay = director->getNotificationNode()) walk(overlay);

    std::vector<std::pair<int, EventListener*>> served;
    for (const auto& l : listeners) {
        if (l->m_type != type || !l->m_node) continue;
        const int r = rank[l->m_node];
        if (r >= 0) served.emplace_back(r, l.get());
    }
    std::stable_sort(served.begin(), served.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<RefPtr<EventListener>> result;
    result.reserve(served.size());
    for (auto& s : served) result.emplace_back(s.second);
    return result;
}

std::vector<RefPtr<Touch>> EventDispatcher::Impl::track(TouchPhase phase,
                                                        const std::vector<std::pair<int, Vec2>>& points) {
    std::vector<RefPtr<Touch>> result;
    for (const auto& [id, location] : points) {
        auto it = touches.find(id);
        if (phase == TouchPhase::Began) {
            if (it != touches.end()) {
                // A touch that began again without ending: forget the stale one.
                dropClaims(it->second.get(), {});
                touches.erase(it);
            }
            RefPtr<Touch> t = createRef<Touch>();
            if (!t) continue;
            t->setTouchInfo(id, location, true);
            touches[id] = t;
            result.push_back(std::move(t));
        } else if (it != touches.end()) {
            it->second->setTouchInfo(id, location, false);
            result.push_back(it->second);
        }
    }
    return result;
}

void EventDispatcher::Impl::forget(const std::vector<RefPtr<Touch>>& ended,
                                   const std::vector<RefPtr<EventListener>>& served) {
    for (const auto& t : ended) {
        dropClaims(t.get(), served);
        auto it = touches.find(t->getID());
        if (it != touches.end() && it->second.get() == t.get()) touches.erase(it);
    }
}

void EventDispatcher::Impl::dropClaims(Touch* t, const std::vector<RefPtr<EventListener>>& extra) {
    auto drop = [t](EventListener* l) {
        if (l->m_type != EventListener::Type::TouchOneByOne) return;
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(l)->m_claimed;
        claimed.erase(std::remove(claimed.begin(), claimed.end(), t), claimed.end());
    };
    for (const auto& l : listeners) drop(l.get());
    for (const auto& l : extra) drop(l.get());
}

bool EventDispatcher::Impl::serveOneByOne(TouchPhase phase, Touch* t,
                                          const std::vector<RefPtr<EventListener>>& listeners) {
    Event event;
    bool swallowed = false;
    for (const auto& listenerRef : listeners) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(listenerRef.get());
        if (!isServed(l)) continue;
        RefPtr<Node> keepNode(l->m_node);
        if (phase == TouchPhase::Began) {
            // Handlers are copied before the call: one may replace itself while it runs.
            auto began = l->onTouchBegan;
            if (began && began(t, &event)) {
                if (l->m_registered) l->m_claimed.push_back(t);
                swallowed = l->m_swallow;
            }
        } else {
            // Later phases reach only the listeners that claimed the touch.
            auto& claimed = l->m_claimed;
            auto found = std::find(claimed.begin(), claimed.end(), t);
            if (found == claimed.end()) continue;
            if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) claimed.erase(found);
            swallowed = l->m_swallow;
            std::function<void(Touch*, Event*)> handler;
            if (phase == TouchPhase::Moved) handler = l->onTouchMoved;
            if (phase == TouchPhase::Ended) handler = l->onTouchEnded;
            if (phase == TouchPhase::Cancelled) handler = l->onTouchCancelled;
            if (handler) handler(t, &event);
        }
        if (swallowed || event.isStopped()) return false;
    }
    return true;
}

void EventDispatcher::Impl::serveAllAtOnce(TouchPhase phase, const std::vector<Touch*>& touches,
                                           const std::vector<RefPtr<EventListener>>& listeners) {
    Event event;
    for (const auto& listenerRef : listeners) {
        auto* l = static_cast<EventListenerTouchAllAtOnce*>(listenerRef.get());
        if (!isServed(l)) continue;
        RefPtr<Node> keepNode(l->m_node);
        std::function<void(const std::vector<Touch*>&, Event*)> handler;
        switch (phase) {
            case TouchPhase::Began:
                handler = l->onTouchesBegan;
                break;
            case TouchPhase::Moved:
                handler = l->onTouchesMoved;
                break;
            case TouchPhase::Ended:
                handler = l->onTouchesEnded;
                break;
            case TouchPhase::Cancelled:
                handler = l->onTouchesCancelled;
                break;
        }
        if (handler) handler(touches, &event);
        if (event.isStopped()) break;
    }
}

EventDispatcher::EventDispatcher() : m_impl(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->m_registered) return;
    listener->m_node = node;
    listener->m_registered = true;
    m_impl->listeners.emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    m_impl->removeIf([listener](EventListener* l) { return l == listener; });
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    if (!node) return;
    m_impl->removeIf([node](EventListener* l) { return l->m_node == node; });
}

void EventDispatcher::removeAllEventListeners() {
    m_impl->removeIf([](EventListener*) { return true; });
}

void EventDispatcher::nodeDestroyed(Node* node) {
    removeEventListenersForTarget(node);
}

size_t EventDispatcher::getListenerCount() const {
    return m_impl->listeners.size();
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    dispatchTouches(phase, {{id, location}});
}

bool isFiniteTouchPoint(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points) {
    EngineLockGuard engineThread;
    std::vector<std::pair<int, Vec2>> finite;
    bool dropped = false;
    for (const auto& [id, location] : points) {
        if (isFiniteTouchPoint(location.x, location.y)) {
            finite.emplace_back(id, location);
            continue;
        }
        dropped = true;
        // An end still ends its touch, where it was last seen, so that no finger stays down.
        const bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
        auto tracked = m_impl->touches.find(id);
        if (ends && tracked != m_impl->touches.end()) finite.emplace_back(id, tracked->second->getLocation());
    }
    if (dropped)
        logf(
            LogLevel::Warn, "input", "a touch at a point that is not a finite number was %s",
            phase == TouchPhase::Began || phase == TouchPhase::Moved ? "dropped" : "ended where it was last");
    if (finite.empty()) return;
    const std::vector<RefPtr<Touch>> touches = m_impl->track(phase, finite);
    if (touches.empty()) return;

    // Both snapshots are taken before any handler runs: listeners added by a
    // handler are served from the next event.
    const auto oneByOne = m_impl->ordered(EventListener::Type::TouchOneByOne);
    const auto allAtOnce = m_impl->ordered(EventListener::Type::TouchAllAtOnce);

    std::vector<Touch*> unswallowed;
    for (const auto& t : touches)
        if (Impl::serveOneByOne(phase, t.get(), oneByOne)) unswallowed.push_back(t.get());
    if (!unswallowed.empty()) Impl::serveAllAtOnce(phase, unswallowed, allAtOnce);

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_impl->forget(touches, oneByOne);
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    EngineLockGuard engineThread;
    const auto listeners = m_impl->ordered(EventListener::Type::Keyboard);
    Event event;
    for (auto& listenerRef : listeners) {
        auto* l = static_cast<EventListenerKeyboard*>(listenerRef.get());
        if (!isServed(l)) continue;
        RefPtr<Node> keepNode(l->m_node);
        auto handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(code, &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::dispatchScroll(const Vec2& location, float lines) {
    EngineLockGuard engineThread;
    const auto listeners = m_impl->ordered(EventListener::Type::Mouse);
    Event event;
    for (auto& listenerRef : listeners) {
        auto* l = static_cast<EventListenerMouse*>(listenerRef.get());
        if (!isServed(l)) continue;
        RefPtr<Node> keepNode(l->m_node);
        auto handler = l->onScroll;
        if (handler) handler(location, lines, &event);
        if (event.isStopped()) break;
    }
}

}  // namespace eng
