// Node: the scene-graph element every visible thing derives from.
//
// A parent owns its children (it retains them). Children are kept sorted by
// local z-order, then by insertion order; visit() draws children with z < 0,
// then the node itself, then the others. Position is the anchor point's place
// in the parent; rotation is in degrees, clockwise. Opacity and colour apply
// to the node itself; a node with cascade opacity on multiplies its opacity
// into its children (menus and menu items do). Invisible nodes hide their
// subtree from drawing and hit tests.
//
// Actions and timers of a node advance only while the node is running (it
// or an ancestor is in the running scene): they are paused on exit and
// resumed on enter, like the node's listeners, which are served only while
// it runs. Removal with cleanup stops them for good. A new node has anchor
// (0, 0), scale 1, rotation 0, opacity 255, tag -1.
//
// Not here: drawing (subclasses override draw()), physics, cameras, 3D.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Action;
class Renderer;
class EventDispatcher;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init();

    // -- tree
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup);
    // Safe from inside the node's own callbacks: the node lives until the
    // callback that triggered the removal has returned.
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const;  // sorted in drawing order
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    void reorderChild(Node* child, int localZOrder);
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZOrder; }

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }

    // -- geometry
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return m_anchor; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return m_contentSize; }
    // Layers and scenes ignore their anchor for placement: position is their lower-left corner.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }
    virtual void setScale(float s);
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    float getScale() const { return m_scaleX; }  // the x scale
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    virtual void setFlippedX(bool flipped) { m_flippedX = flipped; }
    bool isFlippedX() const { return m_flippedX; }

    // Transforms between this node's space (origin at its lower-left corner,
    // content size wide) and its parent's or the world (the scene).
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;
    Vec2 convertTouchToNodeSpace(const class Touch* touch) const;
    // The content rectangle in the parent's coordinates (axis-aligned hull).
    Rect getBoundingBox() const;

    // -- appearance
    virtual void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;
    virtual void setOpacity(uint8_t o) { m_opacity = o; }
    uint8_t getOpacity() const { return m_opacity; }
    virtual void setColor(const Color3B& c) { m_color = c; }
    const Color3B& getColor() const { return m_color; }
    void setCascadeOpacityEnabled(bool on) { m_cascadeOpacity = on; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }

    // -- life cycle
    bool isRunning() const { return m_running; }
    // Called when the node (or an ancestor) enters / leaves the running scene.
    virtual void onEnter();
    virtual void onExit();
    // Stops all actions and timers; called on removal with cleanup.
    virtual void cleanup();

    // -- actions
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    size_t getNumberOfRunningActions() const;

    // -- scheduling (the callbacks run on the engine thread)
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // Whether the scheduled update has work in progress, so that the next
    // frame is due at once. True by default; a node whose update only polls
    // for what arrives with input or posted work (which bring a frame
    // themselves) answers false while it has nothing under way.
    virtual bool needsFrames() const;
    // Repeating timer every `interval` seconds (0: every frame), replacing a timer of the same key.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    // repeat = number of extra runs after the first (kRepeatForever for no end).
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();  // timers and update

    EventDispatcher* getEventDispatcher() const;

    // -- drawing
    // Draws this node and its subtree. `parentWorld` maps the parent's space
    // to the render target; `parentOpacity` is the cascaded opacity (255 normally).
    virtual void visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity);
    // Draws the node itself; `world` maps node space to the render target.
    virtual void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity);

    // Sorting key maintained by the parent (insertion order for equal z-orders).
    unsigned getOrderOfArrival() const { return m_orderOfArrival; }

    Node();
    ~Node() override;

protected:
    void sortChildrenIfNeeded() const;

private:
    Node* m_parent = nullptr;
    mutable std::vector<Node*> m_children;
    mutable bool m_childrenDirty = false;
    int m_localZOrder = 0;
    unsigned m_orderOfArrival = 0;
    int m_tag = -1;
    std::string m_name;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    bool m_ignoreAnchor = false;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_flippedX = false;

    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color;
    bool m_cascadeOpacity = false;
    bool m_running = false;
};

inline constexpr unsigned kRepeatForever = 0xfffffffeu;

}  // namespace eng
