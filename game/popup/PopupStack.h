// PopupStack: opening, closing and clearing popups on a screen.
//
// Both screens that open popups (the title screen and the board) share the
// program-wide stack BasePopup::m_pPopupList and the same three steps; a
// screen keeps one PopupStack that knows where the popups go (the screen
// node, the base z-order), which handler receives their buttons and how the
// screen turns its own controls off and on.
//
//     m_popups = std::make_unique<PopupStack>(this, PopupStack::kTitleBaseZ,
//         [this](eng::Ref* item) { cb_popupbtn_touched(item); },
//         PopupStack::Hooks{[this] { disable_controls(); }, [this](int) { enable_controls(); }});
//     m_popups->open([] { return ExitPopup::createPopup(); });
//     m_popups->close();
//     PopupStack::clearAll();   // before the scene is replaced
//
// Not here: what a screen does with a button; which popup kinds exist.
#pragma once

#include <functional>

#include "game/popup/BasePopup.h"

namespace eng {
class Node;
}

class PopupStack {
public:
    static constexpr int kBoardBaseZ = 20;
    static constexpr int kTitleBaseZ = 30;

    struct Hooks {
        // Called after a popup was opened: the screen stops reacting.
        std::function<void()> disableScreen;
        // Called when the last popup was closed, with that popup's kind.
        std::function<void(int closedKind)> enableScreen;
    };

    PopupStack(eng::Node* screen, int baseZ, BasePopup::Listener handler, Hooks hooks);

    // Disables the current top popup, runs `make` (which creates the popup and
    // gives it its data), then registers the handler, adds the popup to the
    // screen at base + depth, pushes it and disables the screen. When `make`
    // gives null nothing is added and the previous top is enabled again.
    BasePopup* open(const std::function<BasePopup*()>& make);
    // Removes (and so destroys) the top popup and enables the one below, or
    // gives the screen its controls back when none is left.
    void close();

    // Removes every open popup, first to last. Screens call it before they leave.
    static void clearAll();
    static BasePopup* top();
    // The first (oldest) open popup of `kind`, or null.
    static BasePopup* find(int kind);
    static bool isEmpty() { return BasePopup::m_pPopupList.empty(); }

private:
    eng::Node* m_pScreen;
    int m_nBaseZ;
    BasePopup::Listener m_handler;
    Hooks m_hooks;
};
