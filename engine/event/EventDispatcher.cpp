// EventDispatcher: touch and key delivery in scene-graph order (see Event.h).
//
// Every event walks the running scene (then the notification node, drawn
// above it) in drawing order to rank the listeners' nodes, and serves a
// retained snapshot of the listeners, so handlers may add, remove, enable or
// disable listeners and nodes while the event is being delivered.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/event/Event.h"
#include "engine/scene/Director.h"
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
    std::vector<EventListener*> listeners;  // retained, in registration order
    std::map<int, Touch*> touches;          // retained, touches that began and have not ended

    void unregister(EventListener* l) {
        l->m_registered = false;
        l->m_node = nullptr;
        if (l->m_type == EventListener::Type::TouchOneByOne)
            static_cast<EventListenerTouchOneByOne*>(l)->m_claimed.clear();
    }

    void removeIf(const std::function<bool(EventListener*)>& pred) {
        std::vector<EventListener*> gone;
        auto keep = std::stable_partition(listeners.begin(), listeners.end(),
                                          [&](EventListener* l) { return !pred(l); });
        gone.assign(keep, listeners.end());
        listeners.erase(keep, listeners.end());
        for (EventListener* l : gone) {
            unregister(l);
            l->release();
        }
    }

    // The listeners of `type` whose nodes are in the running scene, topmost node first.
    std::vector<RefPtr<EventListener>> ordered(EventListener::Type type) const {
        std::unordered_map<const Node*, int> rank;
        for (EventListener* l : listeners)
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
        for (EventListener* l : listeners) {
            if (l->m_type != type || !l->m_node) continue;
            const int r = rank[l->m_node];
            if (r >= 0) served.emplace_back(r, l);
        }
        std::stable_sort(served.begin(), served.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<RefPtr<EventListener>> result;
        result.reserve(served.size());
        for (auto& s : served) result.emplace_back(s.second);
        return result;
    }
};

namespace {

bool isServed(const EventListener* l) {
    return l->isRegistered() && l->isEnabled() && l->getAssociatedNode() &&
           l->getAssociatedNode()->isRunning();
}

}  // namespace

EventDispatcher::EventDispatcher() : m_impl(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    for (auto& [id, touch] : m_impl->touches) touch->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->m_registered) return;
    listener->retain();
    listener->m_node = node;
    listener->m_registered = true;
    m_impl->listeners.push_back(listener);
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

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& points) {
    Impl& d = *m_impl;
    auto dropClaims = [&](Touch* t, const std::vector<RefPtr<EventListener>>& extra) {
        auto drop = [t](EventListener* l) {
            if (l->m_type != EventListener::Type::TouchOneByOne) return;
            auto& claimed = static_cast<EventListenerTouchOneByOne*>(l)->m_claimed;
            claimed.erase(std::remove(claimed.begin(), claimed.end(), t), claimed.end());
        };
        for (EventListener* l : d.listeners) drop(l);
        for (auto& l : extra) drop(l.get());
    };

    std::vector<RefPtr<Touch>> touches;
    for (const auto& [id, location] : points) {
        auto it = d.touches.find(id);
        if (phase == TouchPhase::Began) {
            if (it != d.touches.end()) {
                // A touch that began again without ending: forget the stale one.
                dropClaims(it->second, {});
                it->second->release();
                d.touches.erase(it);
            }
            Touch* t = createRef<Touch>();
            t->retain();
            t->setTouchInfo(id, location, true);
            d.touches[id] = t;
            touches.emplace_back(t);
        } else if (it != d.touches.end()) {
            it->second->setTouchInfo(id, location, false);
            touches.emplace_back(it->second);
        }
    }
    if (touches.empty()) return;

    const auto oneByOne = d.ordered(EventListener::Type::TouchOneByOne);
    const auto allAtOnce = d.ordered(EventListener::Type::TouchAllAtOnce);

    std::vector<Touch*> unswallowed;
    for (auto& touchRef : touches) {
        Touch* t = touchRef.get();
        Event event;
        bool swallowed = false;
        for (auto& listenerRef : oneByOne) {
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
            if (swallowed || event.isStopped()) break;
        }
        if (!swallowed && !event.isStopped()) unswallowed.push_back(t);
    }

    if (!unswallowed.empty()) {
        Event event;
        for (auto& listenerRef : allAtOnce) {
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
            if (handler) handler(unswallowed, &event);
            if (event.isStopped()) break;
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (auto& touchRef : touches) {
            Touch* t = touchRef.get();
            dropClaims(t, oneByOne);
            auto it = d.touches.find(t->getID());
            if (it != d.touches.end() && it->second == t) {
                d.touches.erase(it);
                t->release();
            }
        }
    }
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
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
