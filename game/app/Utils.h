// Sound and display helpers shared by all screens.
#pragma once

#include <cstdint>

namespace eng {
class Program;
class Scale9Sprite;
class Sprite;
}  // namespace eng

// Plays an effect once at volume 0.5, only while the sound setting (ex_cInfo[1]) is exactly 1.
void playEffect(const char* path);
// Unloads "snd/button.mp3" and "snd/popup.mp3".
void releaseAllEffect();
// have + add for counts that must never wrap (a purchase on top of restored
// items): a sum past the int32 range stays at its end.
int32_t ex_addSaturating(int32_t have, int32_t add);
// Writes value with thousands separators ("1,234,567") into buffer (>= 14 bytes).
void ex_getCommaNumberString(int value, char* buffer);
// The gray-scale program from "raw/vertex.vsh" and "raw/gray.fsh"
// (autoreleased). Callers share one program for as long as any of them holds
// it; once none does it is freed, and the next call builds a new one.
eng::Program* ex_getGLProgram();
// The board's cross-fade program (game/board/CrossFade.h), shared the same way.
eng::Program* ex_getCrossFadeProgram();
// Pictures of cells (thumbnails, patterned images) keep sharp cells at any
// size, as the board's preview does: nearest filtering for the sprite's
// texture. Smooth filtering would blend neighbouring cells wherever a cell
// is not a whole number of pixels wide, and a window or a screen larger
// than the design enlarges those ramps further.
void ex_keepCellsSharp(eng::Sprite* sprite);
// Sprites of atlas frames, for every screen and popup. A frame missing from the
// content pack never fails a set-up: the engine logs its name and the sprite is
// empty (no texture, no size), so the screen or popup still opens and simply
// shows nothing there (a button made of it cannot be touched; the back key
// still closes a popup). A broken pack is a build fault the content tests
// catch, not something a player should be locked out by.
eng::Sprite* ex_frameSprite(const char* frame);
// The same for a nine-slice panel: an empty panel keeps its place and content
// size, so what is laid out on it stays where it would be.
eng::Scale9Sprite* ex_frameScale9Sprite(const char* frame);
