/*
 * Fills the spray offer in two steps: init makes the panel, and setSprayInfo puts the buttons, the
 * colour chip and the message on it. Whether the offer is free or priced depends on the shared
 * counter ex_cAdditem[1], read once when the content is built, so a later change of the counter
 * does not alter an open popup.
 */
#include "game/board/SprayPopup.h"

#include <cstdio>

#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {

constexpr int kMessage = 16;  // "Fills all the colors for\n%d blocks."

// Digits are padded to two places in the frame name, so 7 asks for "pallet_num_07.webp". Only x
// varies; the height on the chip is fixed.
Sprite* chipDigit(int digit, float x) {
    char frame[32];
    std::snprintf(frame, sizeof frame, "pallet_num_%.2d.webp", digit);
    Sprite* sprite = ex_frameSprite(frame);
    sprite->setPosition(x, 51.5f);
    return sprite;
}

}  // namespace

SprayPopup* SprayPopup::createPopup() {
    return create();
}

SprayPopup* SprayPopup::create() {
    return createRef<SprayPopup>();
}

bool SprayPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupSpray;
    m_pBoard = createPanel(Size(600, 400), centrePosition());
    return m_pBoard != nullptr;
}

// The message is a translation: only its first "%d" is replaced, so that a
// text with another or a missing placeholder cannot misuse the number.
std::string SprayPopup::sprayMessage(int cells) {
    std::string text = ex_getLangDesc(kMessage);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(cells));
    return text;
}

bool SprayPopup::setSprayInfo(const Color3B& colour, char index, int cells) {
    // m_pMenu doubles as the mark that the content exists: a second call is refused instead of
    // stacking another set of buttons on the panel.
    if (!m_pBoard || m_pMenu) return false;
    const float W = m_pBoard->getContentSize().width;
    const float H = m_pBoard->getContentSize().height;

    const bool paid = ex_cAdditem[1] >= kFreeUses;
    MenuItemSprite* use =
        createButton(paid ? "item_use_btn_1.webp" : "item_use_btn_0.webp", kTagOk, Vec2(W / 2, 60));
    // Leaves m_pMenu unset and the panel still bare.
    if (!use) return false;
    if (paid) {
        // Room for a 32-bit int with thousands separators: at most 14 characters and the
        // terminator. 37 cells cost 74 gold.
        char price[16];
        ex_getCommaNumberString(kGoldPerCell * cells, price);
        if (Label* label = createLabel(price, 32, kWhite3B, Vec2(160, 42.5f))) use->addChild(label);
    }
    MenuItemSprite* close = createButton("btn_close.webp", kTagClose, Vec2(W, H), Vec2(1, 1));
    m_pMenu = createMenu(m_pBoard, {use, close});

    Sprite* chip = ex_frameSprite("pallet_color.webp");
    chip->setColor(colour);
    chip->setPosition(W / 2, H - 60);
    // The cast keeps an index above 127 from turning negative where char is signed. Index 8 shows
    // a single centred 9; index 11 shows 12, as a 1 at x 55 and a 2 at x 89.
    const int n = static_cast<unsigned char>(index) + 1;
    if (n <= 9) {
        chip->addChild(chipDigit(n, 72));
    } else {
        chip->addChild(chipDigit(n / 10 % 10, 55));
        chip->addChild(chipDigit(n % 10, 89));
    }
    m_pBoard->addChild(chip);

    m_pLabel = createLabel(sprayMessage(cells), 32, kBlack3B, Vec2(W / 2, 220), messageWidth(W));
    // A missing message does not fail the popup; the result rests on the menu alone.
    if (m_pLabel) m_pBoard->addChild(m_pLabel);
    return m_pMenu != nullptr;
}
