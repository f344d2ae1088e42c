// Menus: a Menu node holds menu items and owns one swallowing touch listener.
// A touch that begins inside an enabled, visible item (hit test on the item's
// bounding box) selects it (its pressed image shows); moving off unselects,
// moving back on selects again; releasing on the item activates it, which
// calls the item's callback with the item. A disabled item shows its disabled
// image (the normal one when it has none) and ignores touches; a disabled or
// invisible menu ignores all touches (and does not claim them), and a menu
// disabled or hidden while a finger is down does not activate on release.
// A menu fills the visible area and is placed by its lower-left corner,
// (0, 0) by default, so item positions are screen positions. Items have
// anchor (0.5, 0.5); their images sit at the item's lower-left corner.
// Menus and menu items cascade their opacity to their children. Other nodes
// added to a menu are drawn but never touched.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/event/Event.h"
#include "engine/scene/Node.h"

namespace eng {

using MenuCallback = std::function<void(Ref* sender)>;

class MenuItem : public Node {
public:
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_selected; }
    virtual void selected();
    virtual void unselected();
    // Calls the callback (if enabled); the item is retained during the call.
    virtual void activate();
    void setCallback(MenuCallback cb) { m_callback = std::move(cb); }
    // The item's rectangle in its parent's (the menu's) coordinates.
    Rect rect() const;

protected:
    MenuCallback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

// An item drawn with up to three image nodes: normal, selected (pressed) and
// disabled. Missing images fall back to the normal one. The item takes the
// normal image's content size. Images are children (retained).
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, MenuCallback cb);
    static MenuItemSprite* create(Node* normal, Node* selected, MenuCallback cb);
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, MenuCallback cb);

    void setEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;
    Node* getNormalImage() const { return m_normal; }
    Node* getSelectedImage() const { return m_selectedImage; }
    Node* getDisabledImage() const { return m_disabled; }
    void setNormalImage(Node* image);

private:
    void updateImagesVisibility();
    Node* m_normal = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabled = nullptr;
};

class Menu : public Node {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool initWithArray(const std::vector<MenuItem*>& items);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // The item that holds the current touch, if any.
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    void onEnter() override;
    void onExit() override;

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);
    MenuItem* itemForTouch(Touch* touch) const;

    bool m_enabled = true;
    MenuItem* m_selectedItem = nullptr;
    bool m_tracking = false;
    RefPtr<EventListenerTouchOneByOne> m_listener;
};

}  // namespace eng
