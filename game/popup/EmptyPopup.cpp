/*
 * Builds the yes/no dialog of kind kPopupEmpty, leaving its layout to initYesNoDialog.
 */
#include "game/popup/EmptyPopup.h"

#include "engine/base/Ref.h"

using namespace eng;

EmptyPopup* EmptyPopup::createPopup() {
    return create();
}

EmptyPopup* EmptyPopup::create() {
    return createRef<EmptyPopup>();
}

bool EmptyPopup::init() {
    return initYesNoDialog(kPopupEmpty, 3);
}
