// AgreeLayer: the terms-and-privacy agreement scene. Two check boxes (terms of
// service, privacy policy), a link button beside each that opens its page in
// the host's browser, and an OK button enabled only while both boxes are
// ticked. OK stores the agreement and goes on to the logo scene; the back key
// ends the application without storing anything. No sound is played here.
#pragma once

#include "engine/scene/Scene.h"

namespace eng {
class Scene;
class Sprite;
class MenuItemSprite;
class EventListenerKeyboard;
}  // namespace eng

class AgreeLayer : public eng::Layer {
public:
    // Button tags.
    enum { kTagServiceBox = 0, kTagPrivacyBox = 1, kTagServiceLink = 2, kTagPrivacyLink = 3, kTagOk = 4 };

    static eng::Scene* scene();
    static AgreeLayer* create();
    bool init() override;

    void cb_button_touched(eng::Ref* sender);

    // For the scene flow and tests.
    eng::Sprite* getBoard() const { return m_pBoard; }
    eng::MenuItemSprite* getOkButton() const { return m_pOkButton; }
    eng::Sprite* getServiceCheck() const { return m_pServiceCheck; }
    eng::Sprite* getPrivacyCheck() const { return m_pPrivacyCheck; }
    bool isServiceAccepted() const { return m_bService; }
    bool isPrivacyAccepted() const { return m_bPrivacy; }
    eng::EventListenerKeyboard* getKeyListener() const { return m_pKeyListener; }

private:
    void update_ok_button();
    void remove_key_listener();

    eng::Size m_visibleSize;
    eng::Vec2 m_visibleOrigin;
    eng::Sprite* m_pBoard = nullptr;
    eng::MenuItemSprite* m_pOkButton = nullptr;
    eng::Sprite* m_pServiceCheck = nullptr;
    eng::Sprite* m_pPrivacyCheck = nullptr;
    eng::EventListenerKeyboard* m_pKeyListener = nullptr;
    bool m_bService = false;
    bool m_bPrivacy = false;
};
