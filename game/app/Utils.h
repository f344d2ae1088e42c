// Sound and display helpers shared by all screens.
#pragma once

#include <cstdint>

namespace eng {
class Program;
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
// A new gray-scale program from "raw/vertex.vsh" and "raw/gray.fsh" (autoreleased).
eng::Program* ex_getGLProgram();
// Pictures of cells drawn enlarged (scale above 1) keep sharp squares:
// nearest filtering for the sprite's texture. Smaller ones keep smooth filtering.
void ex_sharpenWhenEnlarged(eng::Sprite* sprite);
// A sprite of an atlas frame; a frame missing from the content pack (the engine
// logs it) gives an empty sprite, so a screen still builds and shows nothing there.
eng::Sprite* ex_frameSprite(const char* frame);
