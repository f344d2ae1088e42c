// Menu, MenuItem and MenuItemSprite (see Menu.h).
#include "engine/ui/Menu.h"

#include "engine/event/Event.h"
#include "engine/scene/Director.h"

namespace eng {

// ---------------------------------------------------------------- MenuItem

void MenuItem::setEnabled(bool enabled) {
    m_enabled = enabled;
}

void MenuItem::selected() {
    m_selected = true;
}

void MenuItem::unselected() {
    m_selected = false;
}

void MenuItem::activate() {
    if (!m_enabled || !m_callback) return;
    RefPtr<MenuItem> keep(this);
    // A copy: the callback may replace itself or remove the item.
    MenuCallback callback = m_callback;
    callback(this);
}

Rect MenuItem::rect() const {
    return getBoundingBox();
}

// ---------------------------------------------------------------- MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, MenuCallback cb) {
    return createRef<MenuItemSprite>([&](MenuItemSprite& item) {
        return item.initWithNormalSprite(normal, selected, disabled, std::move(cb));
    });
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, MenuCallback cb) {
    return create(normal, selected, nullptr, std::move(cb));
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, MenuCallback cb) {
    if (!Node::init() || !normal) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    m_callback = std::move(cb);
    // Also adds the image as a child and gives the item its content size. The other two slots are
    // still null at this point, so the visibility pass inside it sees the normal image alone, and
    // another pass is needed once they are filled.
    setNormalImage(normal);
    // Walking the slots by address lets one loop body both place an image and store it in its
    // member. A null image leaves its slot null, which updateImagesVisibility takes as a sign to
    // fall back to the normal image.
    for (Node** slot : {&m_selectedImage, &m_disabled}) {
        Node* image = slot == &m_selectedImage ? selected : disabled;
        if (!image) continue;
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(Vec2(0, 0));
        addChild(image);
        *slot = image;
    }
    updateImagesVisibility();
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    // Null is refused, so an item that has a normal image cannot lose it here. The current image
    // is refused as well, since the next step would remove it from the item before adding it
    // again.
    if (!image || image == m_normal) return;
    if (m_normal) removeChild(m_normal, true);
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(Vec2(0, 0));
    addChild(image);
    m_normal = image;
    setContentSize(image->getContentSize());
    // The new image may arrive while the item is pressed or disabled; this hides it if another
    // image should be showing.
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Ends a press in progress, so an item enabled again later comes back with its normal image.
    // The menu may still hold the item as m_selectedItem, but itemForTouch skips disabled items,
    // so a release on it does not activate it.
    if (!enabled) m_selected = false;
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    Node* shown = m_normal;
    if (!m_enabled && m_disabled)
        shown = m_disabled;
    else if (m_enabled && m_selected && m_selectedImage)
        shown = m_selectedImage;
    for (Node* image : {m_normal, m_selectedImage, m_disabled})
        if (image) image->setVisible(image == shown);
}

// ---------------------------------------------------------------- Menu

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    return createRef<Menu>([&](Menu& menu) { return menu.initWithArray(items); });
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Node::init()) return false;
    // Full screen, placed by its lower-left corner at (0, 0): item positions are screen positions.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getVisibleSize());
    setCascadeOpacityEnabled(true);
    for (MenuItem* item : items) addChild(item);

    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(true);
    // The handlers capture a bare this and not a RefPtr, so the menu and the listener it owns do
    // not keep each other alive.
    m_listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    m_listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    m_listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    m_listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    // The listener is made once in initWithArray and registered on each entry; the check keeps it
    // from being added twice.
    if (m_listener && !m_listener->isRegistered())
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_listener.get(), this);
}

void Menu::onExit() {
    // Leaving the scene in the middle of a touch ends that touch without activating anything. If
    // m_tracking stayed true, onTouchBegan would refuse every touch after the menu is entered
    // again.
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
    m_tracking = false;
    if (m_listener && m_listener->isRegistered()) getEventDispatcher()->removeEventListener(m_listener.get());
    Node::onExit();
}

MenuItem* Menu::itemForTouch(Touch* touch) const {
    // rect() is in the menu's coordinates, so the touch has to be brought into the same space
    // before the test.
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    const auto& children = getChildren();
    // Topmost (drawn last) first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // m_tracking turns away a second finger while the first is down. It is separate from
    // m_selectedItem because a finger that slides off the items leaves that pointer null while its
    // touch goes on.
    if (m_tracking || !m_enabled || !isVisibleInTree()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    m_tracking = true;
    m_selectedItem = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (!m_tracking) return;
    // The selection follows the finger to whichever item lies under it: a touch that begins on one
    // item and slides to a second one selects the second, and releasing there activates the
    // second.
    MenuItem* item = itemForTouch(touch);
    if (item == m_selectedItem) return;
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = item;
    if (item) item->selected();
}

void Menu::onTouchEnded(Touch* touch) {
    if (!m_tracking) return;
    m_tracking = false;
    // When the finger is off all items both sides are null and compare equal, which still gives a
    // null item and no activation. The RefPtr holds the item through the unselected() call, and
    // the touch state is cleared before activate(), so the callback finds the menu idle and able
    // to accept a new touch.
    RefPtr<MenuItem> item(itemForTouch(touch) == m_selectedItem ? m_selectedItem : nullptr);
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
    // A menu disabled or hidden while the finger was down no longer activates.
    if (item && m_enabled && isVisibleInTree()) item->activate();
}

void Menu::onTouchCancelled(Touch*) {
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
    m_tracking = false;
}

}  // namespace eng
