// PopupProtocol: the numbers the popups and the screens that open them share.
//
// A popup kind names a dialog: each popup writes its kind into m_cPopupKind
// first thing in its set-up, and the screens pass it to their create_popup.
// A button tag is one program-wide numbering: every button of every popup
// carries one, so a screen's single handler tells the buttons of all popups
// apart by the tag and the kind of the top popup.
//
//     m_cPopupKind = kPopupShop;
//     createButton("btn_close.webp", kTagClose, ...);
//     switch (tag) { case kTagRemove: create_popup(kPopupInit); break; }
//
// Both are plain enums so that they stand where the engine wants a signed
// byte (the kind) or an int (a node's tag). The values are fixed: screens
// and popups built at different times must agree on them.
// Not here: what a screen does with a button (its cb_popupbtn_touched).
#pragma once

enum PopupKind : signed char {
    kPopupNone = 0,  // no popup open (or not yet set up)
    kPopupExit = 1,
    kPopupShop = 2,
    kPopupInit = 3,  // reset the picture
    kPopupReward = 4,
    kPopupGameExit = 5,  // save and leave the board
    kPopupColorChg = 6,
    kPopupReview = 7,
    kPopupTut = 8,
    kPopupEmpty = 9,  // not enough gold
    kPopupResult = 10,
    kPopupImport = 11,
    kPopupBrush = 14,
    kPopupSpray = 15,
};

enum PopupTag : int {
    kTagYes = 1,        // yes / confirm
    kTagClose = 2,      // no / close
    kTagOk = 3,         // OK / use
    kTagMoreGames = 4,  // the exit popup's more-games button
    kTagGoldPage = 5,   // shop tab, handled by the shop
    kTagItemPage = 6,   // shop tab, handled by the shop
    kTagBuyGold = 7,    // 7 to 12: buy gold package (tag - kTagBuyGold)
    kTagBuyGoldLast = 12,
    kTagBuyItem = 13,  // 13 to 16: buy magic-item package (tag - kTagBuyItem)
    kTagBuyItemLast = 16,
    kTagInfo = 17,          // the board's exit popup: opens the tutorial
    kTagColorRefresh = 18,  // back to the picture's colour, handled by the colour change popup
    kTagTutNext = 19,       // next tutorial page, handled by the tutorial
    kTagShare = 20,
    kTagRemove = 21,  // the result popup's remove (reset the picture)
    kTagLast = 21,    // screens ignore tags outside kTagYes..kTagLast
    kTagReplay = 22,  // the result popup's replay, handled by the popup
    kTagExport = 23,  // the result popup's export of the replay, handled by the popup
};
