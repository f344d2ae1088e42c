// A bare screen that plays a screen's side of the popup protocol, and the
// fixture that runs it headless with the content pack.
//
// The screen has one control of its own (a menu with one button, tag 100)
// that its PopupStack hooks turn off while a popup is open. Its handler
// records every tag it receives and, unless told otherwise, closes the top
// popup for tags 1, 2 and 3, as the real screens do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/popup/BasePopup.h"
#include "game/popup/PopupStack.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

namespace popuptest {

class TestScreen : public eng::Layer {
public:
    static TestScreen* create(int baseZ) {
        return eng::createRef<TestScreen>([baseZ](TestScreen& s) { return s.initWithBase(baseZ); });
    }

    bool initWithBase(int baseZ) {
        if (!Layer::init()) return false;
        eng::Sprite* image = eng::Sprite::createWithColor(eng::Color3B(40, 120, 200), eng::Size(200, 100));
        m_pControlItem = eng::MenuItemSprite::create(image, nullptr, [this](eng::Ref*) { ++controlPresses; });
        m_pControlItem->setTag(100);
        m_pControlItem->setPosition(360, 1100);
        m_pControls = eng::Menu::create({m_pControlItem});
        m_pControls->setPosition(eng::Vec2(0, 0));
        addChild(m_pControls);
        stack = std::make_unique<PopupStack>(
            this, baseZ, [this](eng::Ref* item) { cb_popupbtn_touched(item); },
            PopupStack::Hooks{[this] { m_pControls->setEnabled(false); },
                              [this](int kind) {
                                  closedLastKinds.push_back(kind);
                                  m_pControls->setEnabled(true);
                              }});
        return true;
    }

    void cb_popupbtn_touched(eng::Ref* item) {
        const int tag = static_cast<eng::Node*>(item)->getTag();
        tags.push_back(tag);
        if (onButton) {
            onButton(item);
            return;
        }
        if (tag >= 1 && tag <= 3) stack->close();
    }

    bool controlsEnabled() const { return m_pControls->isEnabled(); }

    std::unique_ptr<PopupStack> stack;
    std::vector<int> tags;                    // every tag the handler received
    std::vector<int> closedLastKinds;         // kinds whose closing gave the screen its controls back
    std::function<void(eng::Ref*)> onButton;  // replaces the default handling when set
    int controlPresses = 0;
    eng::Menu* m_pControls = nullptr;
    eng::MenuItemSprite* m_pControlItem = nullptr;
};

// One headless GL platform for the whole test program (EGL start-up is the slow part).
inline eng::HeadlessPlatform& sharedPlatform() {
    static eng::HeadlessPlatform instance;
    return instance;
}

class PopupTest : public ::testing::Test {
protected:
    static eng::HeadlessPlatform& platform() { return sharedPlatform(); }

    void SetUp() override {
        // The popups are made of the content pack's art; a build without the
        // generated pack has nothing to show them with.
        if (!std::filesystem::exists(testsupport::contentDir() + "/gfx/common.plist"))
            GTEST_SKIP() << "no content pack in this build (" << testsupport::contentDir() << ")";
        ASSERT_TRUE(platform().hasGL());
        platform().setUp({testsupport::contentDir()}, tmp.path());
        ex_resetGlobals();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/common.plist"));
        // The reward title is text art: it comes with the title screen's language atlas.
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gfx/mainmenu_en.plist"));
        eng::Scene* scene = eng::Scene::create();
        screen = TestScreen::create(baseZ());
        scene->addChild(screen);
        eng::Director::getInstance()->runWithScene(scene);
        platform().step(1);
        eng::AudioEngine::getInstance()->clearPlayed();
        m_running = true;
    }
    void TearDown() override {
        if (!m_running) return;
        PopupStack::clearAll();
        platform().step(1);
        eng::Director::destroyInstance();
        EXPECT_TRUE(BasePopup::m_pPopupList.empty());
    }
    virtual int baseZ() const { return PopupStack::kTitleBaseZ; }

    template <class P>
    P* open() {
        return static_cast<P*>(screen->stack->open([] { return P::createPopup(); }));
    }

    // Paths of the effects played since the test began.
    static std::vector<std::string> played() {
        std::vector<std::string> paths;
        for (const auto& e : eng::AudioEngine::getInstance()->played()) paths.push_back(e.path);
        return paths;
    }

    // The scene position of a popup button (the centre of its box).
    static eng::Vec2 buttonCentre(BasePopup* popup, int tag) {
        eng::Node* item = popup->m_pMenu->getChildByTag(tag);
        if (!item) return eng::Vec2(-1000, -1000);
        const eng::Size& s = item->getContentSize();
        return item->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    }
    void tapButton(BasePopup* popup, int tag) { platform().tap(buttonCentre(popup, tag)); }

    testsupport::TempDir tmp;
    TestScreen* screen = nullptr;
    bool m_running = false;
};

// The popup's panel: the parent of its button menu.
inline eng::Node* panelOf(BasePopup* popup) {
    return popup->m_pMenu ? popup->m_pMenu->getParent() : nullptr;
}

// True when the UTF-8 text has a code point in [lo, hi].
inline bool hasCodePointIn(const std::string& text, char32_t lo, char32_t hi) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        char32_t cp = c;
        int len = 1;
        if (c >= 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            len = 2;
        }
        for (int k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
        if (cp >= lo && cp <= hi) return true;
        i += len;
    }
    return false;
}

}  // namespace popuptest
