/*
 * Opens and closes popups over a screen so that the top one takes the input. Opening freezes the
 * popup below and closing revives it, or hands control back to the screen through a hook. The list
 * of open popups is program-wide, while parent, base z-order, handler and hooks belong to each
 * PopupStack.
 */
#include "game/popup/PopupStack.h"

#include <utility>

#include "engine/scene/Node.h"

PopupStack::PopupStack(eng::Node* screen, int baseZ, BasePopup::Listener handler, Hooks hooks)
    : m_pScreen(screen), m_nBaseZ(baseZ), m_handler(std::move(handler)), m_hooks(std::move(hooks)) {}

BasePopup* PopupStack::open(const std::function<BasePopup*()>& make) {
    BasePopup* below = top();
    if (below) below->setPopupEnabled(false);

    BasePopup* popup = make ? make() : nullptr;
    if (!popup) {
        // Nothing opened: the popup below must not stay frozen with nothing over it.
        if (below) below->setPopupEnabled(true);
        return nullptr;
    }

    popup->addEventListener(m_handler);
    // The size is read before the push: with base 20 and one popup open, the new one gets z 21.
    m_pScreen->addChild(popup, m_nBaseZ + static_cast<int>(BasePopup::m_pPopupList.size()));
    BasePopup::m_pPopupList.push_back(popup);
    if (m_hooks.disableScreen) m_hooks.disableScreen();
    return popup;
}

void PopupStack::close() {
    if (BasePopup::m_pPopupList.empty()) return;
    BasePopup* popup = BasePopup::m_pPopupList.back();
    // Read before the removal, which may destroy the popup; enableScreen still needs the kind.
    const int kind = popup->m_cPopupKind;
    BasePopup::m_pPopupList.pop_back();
    popup->removeFromParent();

    if (BasePopup* next = top()) {
        next->setPopupEnabled(true);
    } else if (m_hooks.enableScreen) {
        m_hooks.enableScreen(kind);
    }
}

void PopupStack::clearAll() {
    while (!BasePopup::m_pPopupList.empty()) {
        BasePopup* popup = BasePopup::m_pPopupList.front();
        // Taken off the list first, so the list holds no pointer to a removed popup.
        BasePopup::m_pPopupList.erase(BasePopup::m_pPopupList.begin());
        popup->removeFromParent();
    }
}

BasePopup* PopupStack::top() {
    return BasePopup::m_pPopupList.empty() ? nullptr : BasePopup::m_pPopupList.back();
}

BasePopup* PopupStack::find(int kind) {
    for (BasePopup* popup : BasePopup::m_pPopupList) {
        if (popup->m_cPopupKind == kind) return popup;
    }
    return nullptr;
}
