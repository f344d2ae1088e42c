/*
 * Builds the yes/no dialog of kind kPopupExit, placed low, with an extra button tagged
 * kTagMoreGames.
 */
#include "game/popup/ExitPopup.h"

#include "engine/base/Ref.h"

using namespace eng;

ExitPopup* ExitPopup::createPopup() {
    return create();
}

ExitPopup* ExitPopup::create() {
    return createRef<ExitPopup>();
}

bool ExitPopup::init() {
    return initYesNoDialog(kPopupExit, 0, PanelPlace::Low, "btn_moregame.webp", kTagMoreGames);
}
