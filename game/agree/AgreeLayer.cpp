/*
 * Shows the agreement board and lets the player go on only once both the service and the privacy
 * box are ticked. init() builds everything as children of one scaled board sprite and gives all
 * five menu items the same callback, which tells them apart by tag. The two flags drive both the
 * visible check marks and the state of the OK button. The scene is left in two ways, OK or the
 * Back key, and both first drop the key listener so that neither can follow the other.
 */
#include "game/agree/AgreeLayer.h"

#include <algorithm>

#include "engine/event/Event.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/agree/AgreeManager.h"
#include "game/app/LogoLayer.h"
#include "game/app/Platform.h"

namespace {

// Pressed and disabled looks are the normal image drawn darker, so no separate artwork is needed.
constexpr eng::Color3B kPressedTint{166, 166, 166};
constexpr eng::Color3B kDisabledTint{120, 120, 120};

// Returns null when the sprite cannot be created; init() checks for that before using the result.
eng::Sprite* tintedSprite(const char* file, const eng::Color3B& tint) {
    eng::Sprite* sprite = eng::Sprite::create(file);
    if (sprite) sprite->setColor(tint);
    return sprite;
}

}  // namespace

eng::Scene* AgreeLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    AgreeLayer* layer = AgreeLayer::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

AgreeLayer* AgreeLayer::create() {
    return eng::createRef<AgreeLayer>();
}

// Any missing image or item makes this return false. The board comes first because everything else
// is placed from its size.
bool AgreeLayer::init() {
    if (!eng::Layer::init()) return false;

    eng::Director* director = eng::Director::getInstance();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();
    m_bService = false;
    m_bPrivacy = false;

    // The board carries the agreement texts; it is fitted into the visible area.
    m_pBoard = eng::Sprite::create("agree/Board.png");
    if (!m_pBoard) return false;
    const eng::Size boardSize = m_pBoard->getContentSize();
    // Both sides are divisors in the scale below, so an empty image is refused here.
    if (boardSize.width <= 0 || boardSize.height <= 0) return false;
    m_pBoard->setPosition(m_visibleOrigin + eng::Vec2(m_visibleSize.width / 2, m_visibleSize.height / 2));
    // The smaller ratio keeps the whole board visible without distortion. A 600 x 1000 board in a
    // 720 x 1280 area gives ratios 1.2 and 1.28, so it is drawn at 1.2 as 720 x 1200.
    m_pBoard->setScale(
        std::min(m_visibleSize.width / boardSize.width, m_visibleSize.height / boardSize.height));
    addChild(m_pBoard, 0);
    // These are the unscaled sizes: children are placed in the board's own coordinates, and its
    // scale then applies to them too.
    const float W = boardSize.width;
    const float H = boardSize.height;

    eng::Sprite* inBoard = eng::Sprite::create("agree/InBoard.png");
    eng::Sprite* service = eng::Sprite::create("agree/CheckButton_Service.png");
    eng::Sprite* privacy = eng::Sprite::create("agree/CheckButton_Privacy.png");
    if (!inBoard || !service || !privacy) return false;
    inBoard->setAnchorPoint(eng::Vec2(0.5f, 1));
    inBoard->setPosition(W / 2, H - 15);
    m_pBoard->addChild(inBoard, 0);
    service->setPosition(W / 2, H / 2 + 75);
    m_pBoard->addChild(service, 1);
    privacy->setPosition(W / 2, H / 2 - 15);
    m_pBoard->addChild(privacy, 1);

    // Both rows take their left and right limits from the service image's width. With W = 600 and
    // w = 500, L is 50 and R is 530, 20 inside the right edge.
    const float w = service->getContentSize().width;
    const float L = (W - w) / 2;
    const float R = (W + w) / 2 - 20;
    const float yService = service->getPositionY();
    const float yPrivacy = privacy->getPositionY();
    auto callback = [this](eng::Ref* sender) { cb_button_touched(sender); };

    // Invisible touch zones over the two check boxes.
    eng::MenuItemSprite* zones[2] = {};
    for (int i = 0; i < 2; ++i) {
        eng::Node* empty = eng::Node::create();
        if (!empty) return false;
        // The node draws nothing and only lends the zone its size. Anchored at its left middle,
        // the zone runs from L to L + 200, which covers the check mark at L + 30.
        empty->setContentSize(eng::Size(200, 70));
        zones[i] = eng::MenuItemSprite::create(empty, nullptr, callback);
        if (!zones[i]) return false;
        zones[i]->setAnchorPoint(eng::Vec2(0, 0.5f));
        zones[i]->setPosition(L, i == 0 ? yService : yPrivacy);
        zones[i]->setTag(i == 0 ? kTagServiceBox : kTagPrivacyBox);
    }

    eng::MenuItemSprite* links[2] = {};
    for (int i = 0; i < 2; ++i) {
        eng::Sprite* normal = eng::Sprite::create("agree/LinkButton.png");
        eng::Sprite* pressed = tintedSprite("agree/LinkButton.png", kPressedTint);
        if (!normal || !pressed) return false;
        links[i] = eng::MenuItemSprite::create(normal, pressed, callback);
        if (!links[i]) return false;
        // Anchored at the right middle, so the link ends at R and a wider image grows to the left.
        links[i]->setAnchorPoint(eng::Vec2(1, 0.5f));
        links[i]->setPosition(R, i == 0 ? yService : yPrivacy);
        links[i]->setTag(i == 0 ? kTagServiceLink : kTagPrivacyLink);
    }

    eng::Sprite* okNormal = eng::Sprite::create("agree/OkButton.png");
    eng::Sprite* okPressed = tintedSprite("agree/OkButton.png", kPressedTint);
    eng::Sprite* okDisabled = tintedSprite("agree/OkButton.png", kDisabledTint);
    if (!okNormal || !okPressed || !okDisabled) return false;
    m_pOkButton = eng::MenuItemSprite::create(okNormal, okPressed, okDisabled, callback);
    if (!m_pOkButton) return false;
    m_pOkButton->setTag(kTagOk);
    m_pOkButton->setAnchorPoint(eng::Vec2(0.5f, 0));
    m_pOkButton->setPosition(W / 2, 10);
    // Matches the two flags, which both start false; update_ok_button() decides from then on.
    m_pOkButton->setEnabled(false);

    eng::Menu* menu = eng::Menu::create({zones[0], zones[1], links[0], links[1], m_pOkButton});
    if (!menu) return false;
    // Keeps the menu's origin on the board's, so the item positions worked out above hold
    // unchanged.
    menu->setPosition(0, 0);
    m_pBoard->addChild(menu, 2);

    m_pServiceCheck = eng::Sprite::create("agree/Check.png");
    if (!m_pServiceCheck) return false;
    // The second mark shares the texture of the first instead of loading the file again.
    m_pPrivacyCheck = eng::Sprite::createWithTexture(m_pServiceCheck->getTexture());
    if (!m_pPrivacyCheck) return false;
    m_pServiceCheck->setPosition(L + 30, yService);
    m_pPrivacyCheck->setPosition(L + 30, yPrivacy);
    m_pServiceCheck->setVisible(false);
    m_pPrivacyCheck->setVisible(false);
    // Order 3 puts the marks above the menu at 2 and the row images at 1.
    m_pBoard->addChild(m_pServiceCheck, 3);
    m_pBoard->addChild(m_pPrivacyCheck, 3);

    m_pKeyListener = eng::EventListenerKeyboard::create();
    if (!m_pKeyListener) return false;
    m_pKeyListener->onKeyReleased = [this](eng::KeyCode key, eng::Event*) {
        if (key != eng::KeyCode::Back) return;
        // Nothing is stored: the scene comes back at the next launch.
        remove_key_listener();
        eng::Director::getInstance()->end();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pKeyListener, this);
    return true;
}

// A sender that is not a menu item, or one with an unknown tag, is ignored.
void AgreeLayer::cb_button_touched(eng::Ref* sender) {
    auto* item = dynamic_cast<eng::MenuItem*>(sender);
    if (!item) return;
    switch (item->getTag()) {
        case kTagServiceBox:
            // The flag is flipped first, as both the mark and the OK button are set from it.
            m_bService = !m_bService;
            m_pServiceCheck->setVisible(m_bService);
            update_ok_button();
            break;
        case kTagPrivacyBox:
            m_bPrivacy = !m_bPrivacy;
            m_pPrivacyCheck->setVisible(m_bPrivacy);
            update_ok_button();
            break;
        case kTagServiceLink:
            AgreeManager::getInstance()->click_service_policy();
            break;
        case kTagPrivacyLink:
            AgreeManager::getInstance()->click_personal_policy();
            break;
        case kTagOk:
            // The listener and the button are switched off before anything else, so a Back key or
            // a second press cannot interfere while the scene is being replaced.
            remove_key_listener();
            m_pOkButton->setEnabled(false);
            // Within this class the agreement is saved only here, before the change of scene.
            AgreeManager::getInstance()->cdn_data_save();
            ump_consentRequest();
            eng::Director::getInstance()->replaceScene(LogoLayer::scene());
            break;
        default:
            break;
    }
}

// Called after each toggle, so unticking either box disables OK again.
void AgreeLayer::update_ok_button() {
    m_pOkButton->setEnabled(m_bService && m_bPrivacy);
}

void AgreeLayer::remove_key_listener() {
    // Makes a repeated call harmless, since the pointer is cleared at the end.
    if (!m_pKeyListener) return;
    // Disabled before it is removed, so it stops reacting to keys whenever the dispatcher actually
    // lets go of it.
    m_pKeyListener->setEnabled(false);
    getEventDispatcher()->removeEventListener(m_pKeyListener);
    m_pKeyListener = nullptr;
}
