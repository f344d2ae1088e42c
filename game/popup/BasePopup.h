// BasePopup: the modal dialog every popup of the game derives from.
//
// A popup is a full-screen layer with a dimmed background, the pop-up sound,
// one menu for its buttons, a popup kind (1 to 15) and one listener. A popup
// decides nothing about the game: every button press (apart from the few a
// popup handles itself, such as turning its own pages) goes to the listener,
// which the opening screen registers, and the screen acts on the button's tag
// and the kind of the top popup. The open popups of the running screen live in
// the program-wide stack m_pPopupList; PopupStack.h gives the opening, closing
// and clearing steps, PopupProtocol.h the kinds and the button tags.
//
// Subclass pattern:
//     bool FooPopup::init() {
//         if (!BasePopup::init()) return false;   // sound, sizes, dim
//         m_cPopupKind = kPopupEmpty;
//         eng::Node* panel = createPanel(...);    // z 1, buttons and labels in it
//         ...
//     }
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "game/popup/PopupProtocol.h"

namespace eng {
class Label;
class Menu;
class MenuItemSprite;
class Ref;
class Scale9Sprite;
class Sprite;
}  // namespace eng

class BasePopup : public eng::Layer {
public:
    using Listener = std::function<void(eng::Ref* item)>;

    // The open popups in opening order; the last one is the top (the only one
    // whose buttons are enabled). Plain pointers: the screen owns the popups
    // through the scene graph.
    static std::vector<BasePopup*> m_pPopupList;

    // Common set-up: the engine layer, the pop-up sound, the visible size and
    // origin, and the dimming sprite. Every subclass runs it first.
    bool init() override;

    // Replaces the listener that receives every forwarded button press.
    void addEventListener(Listener listener);
    // Enables or disables the popup's buttons (the menu; subclasses with
    // controls outside it extend this).
    virtual void setPopupEnabled(bool enabled);
    bool isPopupBtnVisible() const;
    bool isPopupBtnEnabled() const;

    // Bound to every button. The default forwards the press to the listener.
    virtual void cb_popupmenu_touched(eng::Ref* item);

    eng::Size m_visibleSize;
    eng::Vec2 m_visibleOrigin;
    eng::Sprite* m_pBackSprite = nullptr;
    eng::Menu* m_pMenu = nullptr;
    eng::Label* m_pLabel = nullptr;
    signed char m_cPopupKind = 0;
    Listener m_listener;

    BasePopup() = default;
    ~BasePopup() override;

protected:
    // Calls the listener (if any) with the popup held by an extra reference,
    // so a listener that closes the popup does not destroy it mid-call.
    void notifyListener(eng::Ref* item);

    // Construction helpers shared by the subclasses. A missing atlas frame
    // gives an empty image (see ex_frameSprite), never a failed set-up.
    //
    // A nine-slice panel of "popup.webp" with content size `size`, centred at
    // `position` in the popup, added at z-order 1.
    eng::Scale9Sprite* createPanel(const eng::Size& size, const eng::Vec2& position);
    // A button of atlas frame `frame`: the pressed image is the same frame
    // tinted gray; the callback is cb_popupmenu_touched.
    eng::MenuItemSprite* createButton(const std::string& frame, int tag, const eng::Vec2& position,
                                      const eng::Vec2& anchor = eng::Vec2(0.5f, 0.5f));
    // One menu of `items` (null when any item is null), at (0, 0) in `parent`.
    static eng::Menu* createMenu(eng::Node* parent, const std::vector<eng::MenuItemSprite*>& items);
    // A system-font label, centred at `position`; a text wider than
    // `maxWidth` (when above 0) is drawn smaller so that it fits.
    static eng::Label* createLabel(const std::string& text, float fontSize, const eng::Color3B& color,
                                   const eng::Vec2& position, float maxWidth = 0);
    // Points kept free on each side of a message in its panel.
    static constexpr float kTextMargin = 30;
    // The widest a message may be in a panel `panelWidth` points wide.
    static float messageWidth(float panelWidth) { return panelWidth - 2 * kTextMargin; }

    // Where a dialog's panel sits: centrePosition() or lowPosition().
    enum class PanelPlace { Centre, Low };
    // The common yes/no dialog: a 600 x 300 panel with message `messageId` of
    // the current language, yes (kTagYes) and no (kTagClose), and, when
    // `middleFrame` is given, a third button of that frame and `middleTag`
    // between them. Sets the kind.
    bool initYesNoDialog(signed char kind, int messageId, PanelPlace place = PanelPlace::Centre,
                         const char* middleFrame = nullptr, int middleTag = 0);

    // Where the dialogs put their panels: the centre of the visible area, or
    // centred horizontally 300 points above its bottom.
    eng::Vec2 centrePosition() const;
    eng::Vec2 lowPosition() const;
};
