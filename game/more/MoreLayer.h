// MoreLayer: the more-games screen. Twelve of the maker's other games as a
// grid of icons (6 x 2 in the row layout, 3 x 4 in the column layout), a
// pulsing start button and a close button that lead to the title screen, and
// a more button that opens the maker's homepage. Every image is a file that
// MoreManager stored in the writable directory; the screen is built only
// while the catalogue is ready.
#pragma once

#include <array>

#include "engine/scene/Scene.h"
#include "game/more/MoreManager.h"

namespace eng {
class Sprite;
class MenuItemSprite;
class EventListenerKeyboard;
}  // namespace eng

// Placement of one layout, as fractions of the 720 x 1280 design size.
struct MoreLayout {
    int nColumns;
    int nRows;
    float fLeftMargin;      // of 720
    float fFirstRowBottom;  // of 1280
    float fColumnPitch;     // of 720
    float fRowPitch;        // of 1280
    float fButtonBottom;    // of 1280
};
const MoreLayout& more_layoutOf(VANTREL_SCREEN screen);

class MoreLayer : public eng::Layer {
public:
    static eng::Scene* scene();
    static MoreLayer* create();
    bool init() override;
    void onEnter() override;

    void menuItemsCallback(eng::Ref* sender);
    void menuStartCallback(eng::Ref* sender);
    void menuMoreCallback(eng::Ref* sender);

    // For tests.
    eng::Sprite* getBackground() const { return m_pBackground; }
    float getUniformScale() const { return m_fScale; }
    eng::Sprite* getIconFrame(int game) const { return m_pIconFrame[size_t(game)]; }
    eng::MenuItemSprite* getIconButton(int game) const { return m_pIconButton[size_t(game)]; }
    const _IconInfo& getIconInfo(int game) const { return m_IconInfo[size_t(game)]; }
    eng::MenuItemSprite* getCloseButton() const { return m_pCloseButton; }
    eng::MenuItemSprite* getMoreButton() const { return m_pMoreButton; }
    eng::MenuItemSprite* getStartButton() const { return m_pStartButton; }
    eng::EventListenerKeyboard* getKeyListener() const { return m_pKeyListener; }

private:
    eng::MenuItemSprite* decoration_button(const std::string& path, void (MoreLayer::*handler)(eng::Ref*));
    void remove_key_listener();
    void go_title();

    eng::Size m_visibleSize;
    eng::Vec2 m_visibleOrigin;
    std::array<_IconInfo, kMoreIconCount> m_IconInfo;
    _MoreEtcImgInfo m_EtcInfo;
    float m_fScale = 1;
    eng::Sprite* m_pBackground = nullptr;
    std::array<eng::Sprite*, kMoreIconCount> m_pIconFrame{};
    std::array<eng::MenuItemSprite*, kMoreIconCount> m_pIconButton{};
    eng::MenuItemSprite* m_pCloseButton = nullptr;
    eng::MenuItemSprite* m_pMoreButton = nullptr;
    eng::MenuItemSprite* m_pStartButton = nullptr;
    eng::EventListenerKeyboard* m_pKeyListener = nullptr;
};
