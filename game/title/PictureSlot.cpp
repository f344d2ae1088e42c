#include "game/title/PictureSlot.h"

#include <vector>

#include "engine/render/Program.h"
#include "engine/render/Sprite.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {
constexpr float kThumbnailScale = 1.75f;  // 200-pixel thumbnails fill the 350-point slot
constexpr float kClearMarkInset = 5;      // the mark's corner stays this far inside the slot's
}  // namespace

ui::Button* ex_createSlotButton(const char* frame, int tag, const Vec2& position,
                                ui::TouchCallback callback) {
    ui::Button* button = ui::Button::create(frame);
    if (!button) return nullptr;
    button->setTag(tag);
    button->setAnchorPoint(Vec2(0.5f, 0));
    button->setPosition(position);
    button->setZoomScale(0);
    button->setPressedActionEnabled(false);
    button->setSwallowTouches(false);
    button->addTouchEventListener(std::move(callback));
    return button;
}

void ex_clearSlotButton(ui::Button* button) {
    // Collected first, because removing children while walking the button's child list could upset
    // the loop.
    std::vector<Node*> added;
    for (Node* child : button->getChildren()) {
        if (child != button->getNormalImage()) added.push_back(child);
    }
    for (Node* child : added) child->removeFromParent();
}

void ex_addGrayThumbnail(ui::Button* button, const std::string& path, Program* gray, int z) {
    Sprite* thumb = Sprite::create(path);
    if (!thumb) return;
    thumb->setProgram(gray);
    thumb->setScale(kThumbnailScale);
    ex_keepCellsSharp(thumb);
    thumb->setPosition(kPictureSlotCentre, kPictureSlotCentre);
    button->addChild(thumb, z);
}

void ex_addPatternedImage(ui::Button* button, Sprite* image, int n) {
    if (!image) return;
    if (n > 0) image->setScale(kPictureSlotSide / (8.0f * float(n)));
    ex_keepCellsSharp(image);
    image->setPosition(kPictureSlotCentre, kPictureSlotCentre);
    button->addChild(image, 1);
}

void ex_addClearMark(ui::Button* button) {
    Sprite* mark = ex_frameSprite("stage_img_clear.webp");
    mark->setAnchorPoint(Vec2(1, 1));
    // Anchored by its top right corner, which lands at (345, 345) in the 350-point slot.
    mark->setPosition(kPictureSlotSide - kClearMarkInset, kPictureSlotSide - kClearMarkInset);
    button->addChild(mark, 2);
}
