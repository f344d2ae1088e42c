// PictureSlot: the square picture buttons of the title screen's list and of
// the import popup's slots, and what is drawn over them.
//
// A slot button is kPictureSlotSide (350) points square, the size of its
// frame ("paper.webp" for a picture, "import_add_stage.webp" for an empty
// import slot), and anchored at its bottom centre. It neither grows when
// pressed nor swallows touches, so the list it lies in can be dragged through
// it. Over its own image it shows one state:
//
//     new          the gray thumbnail                         (z 0 or 1)
//     in progress  the thumbnail and the painted cells over it (z 1)
//     finished     the patterned image (z 1) and the clear mark (z 2)
//
//     ui::Button* button = ex_createSlotButton("paper.webp", k, position, callback);
//     ex_addPatternedImage(button, ex_getPatternedThumImg(progress, length), progress[0]);
//     ex_addClearMark(button);
//     ex_clearSlotButton(button);   // back to the bare button
//
// Not here: which state a picture is in (the screens read the progress files).
#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/ui/Widget.h"

namespace eng {
class Program;
class Sprite;
}  // namespace eng

inline constexpr float kPictureSlotSide = 350;
inline constexpr float kPictureSlotCentre = kPictureSlotSide / 2;

// A slot button of atlas frame `frame` with tag `tag` at `position` in its
// list, reporting its touches to `callback`; null when the frame is missing.
eng::ui::Button* ex_createSlotButton(const char* frame, int tag, const eng::Vec2& position,
                                     eng::ui::TouchCallback callback);
// Removes all that was added over the button's own image.
void ex_clearSlotButton(eng::ui::Button* button);
// The thumbnail image file `path` (200 pixels, enlarged to fill the slot)
// drawn with the gray program `gray`, at z-order `z`. A missing file adds nothing.
void ex_addGrayThumbnail(eng::ui::Button* button, const std::string& path, eng::Program* gray, int z);
// The patterned image of an n by n picture (8n pixels a side), fitted to the
// slot at z-order 1. A null image adds nothing.
void ex_addPatternedImage(eng::ui::Button* button, eng::Sprite* image, int n);
// The clear mark of a finished picture, in the slot's top right corner at z-order 2.
void ex_addClearMark(eng::ui::Button* button);
