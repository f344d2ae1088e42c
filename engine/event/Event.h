// Input events: touches, keys and the mouse wheel, delivered on the engine thread.
//
// Touch locations are design points, y upwards. Listeners attached to a node
// are served in the drawing order of their nodes, topmost (drawn last) first;
// a listener is served only while it is enabled and its node is running.
// One-by-one touch listeners see each touch separately: began returns true to
// claim it (only claimed touches reach moved/ended), and a swallowing listener
// that claims a touch hides it from every listener after it. All-at-once
// listeners then get the touches nobody swallowed, together in one call.
// Listeners added during dispatch are served from the next event; removed or
// disabled ones are not called again, even in the current event. Key events
// and wheel turns reach every enabled listener of theirs in the same order. A
// handler's node and listener stay alive until the handler returns, so a
// handler may remove its own node. Listeners of a node are dropped when the
// node is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Node;

class Touch : public Ref {
public:
    bool init() { return true; }
    int getID() const { return m_id; }
    Vec2 getLocation() const { return m_location; }
    Vec2 getPreviousLocation() const { return m_previous; }
    Vec2 getStartLocation() const { return m_start; }
    Vec2 getDelta() const { return m_location - m_previous; }

    // Used by the input layer.
    void setTouchInfo(int id, const Vec2& location, bool isStart);

private:
    int m_id = 0;
    Vec2 m_location, m_previous, m_start;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// True when both coordinates are finite numbers (not NaN, not infinite):
// only such points reach the game as touches.
bool isFiniteTouchPoint(float x, float y);

// Key codes of the events the game reacts to (Plus and Minus: zoom keys of the desktop).
enum class KeyCode : int { None = 0, Back = 6, Enter = 35, Space = 59, Plus = 89, Minus = 73 };

class Event {
public:
    // A handler may stop the event from reaching further listeners.
    void stopPropagation() { m_stopped = true; }
    bool isStopped() const { return m_stopped; }
    void reset() { m_stopped = false; }

private:
    bool m_stopped = false;
};

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard, Mouse };
    Type getType() const { return m_type; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    Node* getAssociatedNode() const { return m_node; }
    bool isRegistered() const { return m_registered; }

protected:
    explicit EventListener(Type t) : m_type(t) {}
    friend class EventDispatcher;
    Type m_type;
    bool m_enabled = true;
    bool m_registered = false;
    Node* m_node = nullptr;  // not retained; the dispatcher drops listeners of destroyed nodes
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool swallow) { m_swallow = swallow; }
    bool isSwallowTouches() const { return m_swallow; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

private:
    friend class EventDispatcher;
    bool m_swallow = false;
    std::vector<Touch*> m_claimed;  // touches this listener accepted
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

// The mouse wheel of the desktop: `lines` > 0 when turned away from the
// user (up), at the pointer's location in design points. A handler that
// uses the turn stops the event, so only the topmost user sees it.
class EventListenerMouse : public EventListener {
public:
    static EventListenerMouse* create();
    std::function<void(const Vec2& location, float lines, Event*)> onScroll;

    EventListenerMouse() : EventListener(Type::Mouse) {}
};

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();

    // Registers `listener` (retained) for `node`, ordered by the node's drawing order.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    // Called by Node's destructor.
    void nodeDestroyed(Node* node);

    // Input from the platform (engine thread). Touches are keyed by id; a
    // touch that began is tracked until it ends or is cancelled. A point that
    // is not finite (a broken input driver or host) is never delivered: a
    // start or move there is dropped, an end or cancel ends its touch where
    // it was last; one log line per event that had one.
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    // Several touches changing in one event (a pinch move, say).
    void dispatchTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& touches);
    void dispatchKey(KeyCode code, bool pressed);
    void dispatchScroll(const Vec2& location, float lines);

    size_t getListenerCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
