/*
 * Builds the more-games screen from the records and image paths that MoreManager::getIconlist
 * copies into the layer, then routes its taps. The order inside init() matters: the background's
 * size gives m_fScale, which the icon frames and decoration_button use afterwards, so the
 * background has to load first. An icon tap travels by tag from the button to m_IconInfo and on to
 * doGameCall. Start, close and the Back key share one way out: remove_key_listener, then go_title.
 */
#include "game/more/MoreLayer.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/event/Event.h"
#include "engine/render/Sprite.h"
#include "engine/scene/DesignSize.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/title/TitleLayer.h"

namespace {

using eng::kDesignHeight;
using eng::kDesignWidth;
constexpr eng::Color3B kPressedTint{125, 147, 185};
constexpr uint8_t kInstalledOpacity = 75;

// Indexed by more_layoutOf. Columns times rows has to equal kMoreIconCount, since init() fills one
// slot of the icon arrays per cell. In the row layout the last column starts at 0.03 * 720 + 5 *
// 0.159 * 720 = 594.
const MoreLayout kLayouts[2] = {
    {6, 2, 0.03f, 0.25f, 0.159f, 0.285f, 0.027f},   // row layout
    {3, 4, 0.047f, 0.164f, 0.328f, 0.179f, 0.02f},  // column layout
};

eng::Sprite* tintedSprite(const std::string& file, const eng::Color3B& tint) {
    eng::Sprite* sprite = eng::Sprite::create(file);
    if (sprite) sprite->setColor(tint);
    return sprite;
}

}  // namespace

const MoreLayout& more_layoutOf(VANTREL_SCREEN screen) {
    return kLayouts[screen == VANTREL_SCREEN_COL ? 1 : 0];
}

// When the layer cannot be built, the caller still gets a scene, but an empty one.
eng::Scene* MoreLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    MoreLayer* layer = MoreLayer::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

MoreLayer* MoreLayer::create() {
    return eng::createRef<MoreLayer>();
}

bool MoreLayer::init() {
    if (!eng::Layer::init()) return false;

    eng::Director* director = eng::Director::getInstance();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();
    const eng::Vec2 O = m_visibleOrigin;
    const eng::Size V = m_visibleSize;

    MoreManager* manager = MoreManager::getInstance();
    // Needs a ready catalogue; otherwise getIconlist returns without touching either argument and
    // the image names stay as they were constructed.
    manager->getIconlist(m_IconInfo, m_EtcInfo);
    const MoreLayout& layout = more_layoutOf(manager->getScreen());

    // Background, stretched to the design size; every other element keeps its proportions.
    m_pBackground = eng::Sprite::create(m_EtcInfo.strImage[MORE_ETC_BG]);
    if (!m_pBackground) return false;
    const eng::Size bg = m_pBackground->getContentSize();
    // Both sizes are divisors just below.
    if (bg.width <= 0 || bg.height <= 0) return false;
    const float scaleX = kDesignWidth / bg.width;
    const float scaleY = kDesignHeight / bg.height;
    // The smaller factor keeps the other images undistorted and within both dimensions. A 720 x
    // 1600 background gives scaleX 1 and scaleY 0.8, so frames and buttons use 0.8.
    m_fScale = std::min(scaleX, scaleY);
    m_pBackground->setPosition(O + eng::Vec2(V.width / 2, V.height / 2));
    m_pBackground->setScale(scaleX, scaleY);
    addChild(m_pBackground);
    const float U = m_fScale;

    for (int r = 0; r < layout.nRows; ++r) {
        for (int c = 0; c < layout.nColumns; ++c) {
            // Row 0 is the bottom row, because r raises the y position. With 6 columns, r = 1 and
            // c = 2 give record 8.
            const int i = r * layout.nColumns + c;
            const _IconInfo& info = m_IconInfo[size_t(i)];

            eng::Sprite* frame = eng::Sprite::create(m_EtcInfo.strImage[MORE_ETC_ICONBACK]);
            if (!frame) return false;
            frame->setAnchorPoint(eng::Vec2(0, 0));
            frame->setScale(U);
            frame->setPosition(
                O + eng::Vec2(layout.fLeftMargin * kDesignWidth + c * layout.fColumnPitch * kDesignWidth,
                              layout.fFirstRowBottom * kDesignHeight + r * layout.fRowPitch * kDesignHeight));
            addChild(frame);

            eng::Sprite* normal = eng::Sprite::create(info.strImage);
            eng::Sprite* pressed = tintedSprite(info.strImage, kPressedTint);
            if (!normal || !pressed) return false;
            eng::MenuItemSprite* button =
                eng::MenuItemSprite::create(normal, pressed, [this](eng::Ref* s) { menuItemsCallback(s); });
            if (!button) return false;
            button->setTag(i);  // the index of the game's record in m_IconInfo
            button->setAnchorPoint(eng::Vec2(0.5f, 1));
            // The button is a descendant of the frame, so it takes the frame's scale and is placed
            // in the frame's unscaled units: its top centre meets the frame's top centre.
            const eng::Size fs = frame->getContentSize();
            button->setPosition(fs.width / 2, fs.height);

            // In a ready catalogue, state 1 marks a game found among the installed packages. Only
            // the normal sprite is dimmed; the pressed one keeps full opacity.
            if (info.nState == 1) {
                normal->setOpacity(kInstalledOpacity);
                eng::Sprite* badge = eng::Sprite::create(m_EtcInfo.strImage[MORE_ETC_GOTIT]);
                if (!badge) return false;
                badge->setAnchorPoint(eng::Vec2(0.5f, 0));
                badge->setPosition(button->getContentSize().width / 2, 0);
                button->addChild(badge);
            }

            eng::Menu* menu = eng::Menu::create({button});
            if (!menu) return false;
            menu->setPosition(0, 0);
            frame->addChild(menu);
            m_pIconFrame[size_t(i)] = frame;
            m_pIconButton[size_t(i)] = button;
        }
    }

    // Close and start share a handler, so both lead to the title screen.
    m_pCloseButton = decoration_button(m_EtcInfo.strImage[MORE_ETC_X], &MoreLayer::menuStartCallback);
    m_pMoreButton = decoration_button(m_EtcInfo.strImage[MORE_ETC_MORE], &MoreLayer::menuMoreCallback);
    m_pStartButton = decoration_button(m_EtcInfo.strImage[MORE_ETC_START], &MoreLayer::menuStartCallback);
    if (!m_pCloseButton || !m_pMoreButton || !m_pStartButton) return false;

    m_pCloseButton->setAnchorPoint(eng::Vec2(1, 1));
    m_pCloseButton->setPosition(O + eng::Vec2(V.width, V.height));

    m_pMoreButton->setAnchorPoint(eng::Vec2(0, 0));
    m_pMoreButton->setPosition(
        O + eng::Vec2(layout.fLeftMargin * kDesignWidth, layout.fButtonBottom * kDesignHeight));

    // Centred anchor so that the pulse grows from the middle; its lower-right corner sits at the margin.
    const eng::Size ss = m_pStartButton->getContentSize();
    // With a 200 wide image, U = 1 and the row layout, the centre is at 720 - 21.6 - 100 = 598.4,
    // which puts the right edge at 698.4, one margin from the design edge.
    m_pStartButton->setPosition(O +
                                eng::Vec2(kDesignWidth - layout.fLeftMargin * kDesignWidth - ss.width * U / 2,
                                          layout.fButtonBottom * kDesignHeight + ss.height * U / 2));
    // ScaleTo takes absolute scales, so both ends carry U; a bare 1.03 would lose the screen's
    // scale. One pulse lasts 0.35 + 0.01 + 0.35 = 0.71 s.
    m_pStartButton->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.35f, 1.03f * U), eng::DelayTime::create(0.01f),
                               eng::ScaleTo::create(0.35f, U)})));

    m_pKeyListener = eng::EventListenerKeyboard::create();
    if (!m_pKeyListener) return false;
    // The listener goes before the scene change, so a second Back release cannot request another
    // title scene.
    m_pKeyListener->onKeyReleased = [this](eng::KeyCode key, eng::Event*) {
        if (key != eng::KeyCode::Back) return;
        remove_key_listener();
        go_title();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pKeyListener, this);
    return true;
}

// Wraps one image in a menu of its own and adds it to the layer; the caller still sets anchor and
// position. Returns null when a sprite, the item or the menu cannot be made, and init() then
// fails.
eng::MenuItemSprite* MoreLayer::decoration_button(const std::string& path,
                                                  void (MoreLayer::*handler)(eng::Ref*)) {
    eng::Sprite* normal = eng::Sprite::create(path);
    eng::Sprite* pressed = tintedSprite(path, kPressedTint);
    if (!normal || !pressed) return nullptr;
    eng::MenuItemSprite* button =
        eng::MenuItemSprite::create(normal, pressed, [this, handler](eng::Ref* s) { (this->*handler)(s); });
    if (!button) return nullptr;
    button->setScale(m_fScale);
    eng::Menu* menu = eng::Menu::create({button});
    if (!menu) return nullptr;
    menu->setPosition(0, 0);
    addChild(menu);
    return button;
}

void MoreLayer::onEnter() {
    eng::Layer::onEnter();
    doAllAdOff();
}

void MoreLayer::menuItemsCallback(eng::Ref* sender) {
    auto* item = dynamic_cast<eng::MenuItem*>(sender);
    // The tag becomes an array index, so a sender that is no menu item or has a tag outside the
    // grid is ignored.
    if (!item || item->getTag() < 0 || item->getTag() >= kMoreIconCount) return;
    playEffect("snd/button.mp3");
    doGameCall(m_IconInfo[size_t(item->getTag())].strAppId.c_str());
}

void MoreLayer::menuStartCallback(eng::Ref*) {
    playEffect("snd/button.mp3");
    remove_key_listener();
    go_title();
}

void MoreLayer::menuMoreCallback(eng::Ref*) {
    playEffect("snd/button.mp3");
    doHomepageCall();
}

// Can be called repeatedly: the pointer is cleared after removal, and later calls return at once.
void MoreLayer::remove_key_listener() {
    if (!m_pKeyListener) return;
    m_pKeyListener->setEnabled(false);
    getEventDispatcher()->removeEventListener(m_pKeyListener);
    m_pKeyListener = nullptr;
}

// Replaces the running scene, which holds this layer, so callers do nothing with the layer
// afterwards.
void MoreLayer::go_title() {
    eng::Director::getInstance()->replaceScene(TitleLayer::createScene());
}
