/*
 * Builds the parts that popups share and carries a button press to the listener. A subclass runs
 * init, makes a panel, creates loose buttons and gathers them with createMenu, which puts them
 * into that panel; initYesNoDialog goes through this whole order. A press runs from the item's
 * callback through the virtual cb_popupmenu_touched to notifyListener. The helpers answer a failed
 * creation with null, which the dialog set-up turns into false.
 */
#include "game/popup/BasePopup.h"

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"

using namespace eng;

std::vector<BasePopup*> BasePopup::m_pPopupList;

namespace {

// The dim frame is small; these factors stretch it over the whole visible area.
constexpr float kBackScaleX = 22.5f;
// Together the factors turn a 32 x 32 frame into 720 x 1280.
constexpr float kBackScaleY = 40.0f;
constexpr uint8_t kBackOpacity = 150;

}  // namespace

BasePopup::~BasePopup() {
    // A popup destroyed some other way than through the stack (its screen went
    // away without clearing) must not leave a dangling pointer behind.
    auto& list = m_pPopupList;
    // erase returns the element after the removed one, so the loop steps forward only when nothing
    // was erased. A popup that is not in the list passes through unchanged.
    for (auto it = list.begin(); it != list.end();) it = (*it == this) ? list.erase(it) : it + 1;
}

bool BasePopup::init() {
    if (!Layer::init()) return false;
    playEffect("snd/popup.mp3");

    Director* director = Director::getInstance();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();

    m_pBackSprite = ex_frameSprite("pop_back.webp");
    m_pBackSprite->setScale(kBackScaleX, kBackScaleY);
    m_pBackSprite->setOpacity(kBackOpacity);
    m_pBackSprite->setPosition(centrePosition());
    // Z-order 0 keeps the dimming below the panel, which createPanel adds at 1.
    addChild(m_pBackSprite, 0);
    return true;
}

void BasePopup::addEventListener(Listener listener) {
    m_listener = std::move(listener);
}

void BasePopup::setPopupEnabled(bool enabled) {
    // There is no menu until the subclass has built one, so a call before that has no effect.
    if (m_pMenu) m_pMenu->setEnabled(enabled);
}

bool BasePopup::isPopupBtnVisible() const {
    return m_pMenu && m_pMenu->isVisible();
}

bool BasePopup::isPopupBtnEnabled() const {
    return m_pMenu && m_pMenu->isEnabled();
}

void BasePopup::cb_popupmenu_touched(Ref* item) {
    notifyListener(item);
}

void BasePopup::notifyListener(Ref* item) {
    if (!m_listener) return;
    // The listener usually closes this popup, which removes it from its parent;
    // the extra reference keeps it (and the listener being run) alive until the
    // call has returned. A copy of the listener guards against a listener that
    // replaces itself.
    RefPtr<BasePopup> keepAlive(this);
    Listener listener = m_listener;
    listener(item);
}

Scale9Sprite* BasePopup::createPanel(const Size& size, const Vec2& position) {
    Scale9Sprite* panel = ex_frameScale9Sprite("popup.webp");
    if (!panel) return nullptr;
    panel->setContentSize(size);
    panel->setPosition(position);
    addChild(panel, 1);
    return panel;
}

MenuItemSprite* BasePopup::createButton(const std::string& frame, int tag, const Vec2& position,
                                        const Vec2& anchor) {
    Sprite* normal = ex_frameSprite(frame.c_str());
    Sprite* pressed = ex_frameSprite(frame.c_str());
    // The tint goes to a second sprite of the same frame, so the normal image keeps its colours.
    pressed->setColor(kGray3B);
    // The callback calls the virtual method, so a subclass that overrides it sees presses first.
    // It holds a plain `this`, so the item must not outlive the popup.
    MenuItemSprite* item =
        MenuItemSprite::create(normal, pressed, [this](Ref* sender) { cb_popupmenu_touched(sender); });
    if (!item) return nullptr;
    item->setTag(tag);
    item->setAnchorPoint(anchor);
    item->setPosition(position);
    return item;
}

Menu* BasePopup::createMenu(Node* parent, const std::vector<MenuItemSprite*>& items) {
    std::vector<MenuItem*> menuItems;
    for (MenuItemSprite* item : items) {
        // One failed button makes the whole menu fail, so a dialog never opens with a button
        // missing.
        if (!item) return nullptr;
        menuItems.push_back(item);
    }
    Menu* menu = Menu::createWithArray(menuItems);
    if (!menu) return nullptr;
    // With the menu at the origin, button positions are simply coordinates within the parent.
    menu->setPosition(Vec2(0, 0));
    parent->addChild(menu);
    return menu;
}

Label* BasePopup::createLabel(const std::string& text, float fontSize, const Color3B& color,
                              const Vec2& position, float maxWidth) {
    Label* label = Label::createWithSystemFont(text, "", fontSize);
    if (!label) return nullptr;
    if (maxWidth > 0) label->setMaxWidth(maxWidth);
    label->setColor(color);
    label->setPosition(position);
    return label;
}

bool BasePopup::initYesNoDialog(signed char kind, int messageId, PanelPlace place, const char* middleFrame,
                                int middleTag) {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kind;

    Scale9Sprite* panel =
        createPanel(Size(600, 300), place == PanelPlace::Low ? lowPosition() : centrePosition());
    if (!panel) return false;
    // For the 600 wide panel, yes sits at x 500, no at 100 and the optional third button at 300;
    // the message may be 600 - 2 * 30 = 540 wide.
    const float W = panel->getContentSize().width;

    std::vector<MenuItemSprite*> buttons = {createButton("btn_yes.webp", kTagYes, Vec2(W / 2 + 200, 60)),
                                            createButton("btn_no.webp", kTagClose, Vec2(W / 2 - 200, 60))};
    if (middleFrame) buttons.push_back(createButton(middleFrame, middleTag, Vec2(W / 2, 60)));
    m_pMenu = createMenu(panel, buttons);
    if (!m_pMenu) return false;

    m_pLabel = createLabel(ex_getLangDesc(messageId), 32, kBlack3B, Vec2(W / 2, 200), messageWidth(W));
    if (!m_pLabel) return false;
    panel->addChild(m_pLabel);
    return true;
}

Vec2 BasePopup::centrePosition() const {
    // The origin is added because the visible area need not start at (0, 0). With origin (0, 0)
    // and size 720 x 1280 the result is (360, 640).
    return Vec2(m_visibleOrigin.x + m_visibleSize.width / 2, m_visibleOrigin.y + m_visibleSize.height / 2);
}

Vec2 BasePopup::lowPosition() const {
    // A dialog panel 300 high placed here covers 150 to 450 points above the bottom edge.
    return Vec2(m_visibleOrigin.x + m_visibleSize.width / 2, m_visibleOrigin.y + 300);
}
