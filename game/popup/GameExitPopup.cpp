/*
 * Builds the yes/no dialog of kind kPopupGameExit through initYesNoDialog, placed low, with an
 * extra button tagged kTagInfo.
 */
#include "game/popup/GameExitPopup.h"

#include "engine/base/Ref.h"

using namespace eng;

GameExitPopup* GameExitPopup::createPopup() {
    return create();
}

GameExitPopup* GameExitPopup::create() {
    return createRef<GameExitPopup>();
}

bool GameExitPopup::init() {
    return initYesNoDialog(kPopupGameExit, 1, PanelPlace::Low, "btn_info.webp", kTagInfo);
}
