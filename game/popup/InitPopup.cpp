/*
 * Builds the yes/no dialog of kind kPopupInit, leaving its layout to initYesNoDialog.
 */
#include "game/popup/InitPopup.h"

#include "engine/base/Ref.h"

using namespace eng;

InitPopup* InitPopup::createPopup() {
    return create();
}

InitPopup* InitPopup::create() {
    return createRef<InitPopup>();
}

bool InitPopup::init() {
    return initYesNoDialog(kPopupInit, 14);
}
