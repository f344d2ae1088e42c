// Sound effects under the player's sound setting, numbers grouped by
// thousands, the gray-scale shader program and sprites of atlas frames.
#include "game/app/Utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audio/Audio.h"
#include "engine/render/Program.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/app/GameData.h"
#include "game/board/CrossFade.h"

void playEffect(const char* path) {
    if (ex_cInfo[1] != 1 || !path) return;
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->setEffectsVolume(0.5f);
    audio->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

void releaseAllEffect() {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->unloadEffect("snd/button.mp3");
    audio->unloadEffect("snd/popup.mp3");
}

int32_t ex_addSaturating(int32_t have, int32_t add) {
    const int64_t sum = int64_t(have) + int64_t(add);
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void ex_keepCellsSharp(eng::Sprite* sprite) {
    if (sprite && sprite->getTexture()) sprite->getTexture()->setAliasTexParameters();
}

void ex_getCommaNumberString(int value, char* buffer) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    const int n = int(std::strlen(digits));
    const int lead = n % 3;  // digits before the first comma (0: a full group)
    int out = 0;
    for (int i = 0; i < n; ++i) {
        buffer[out++] = digits[i];
        const int written = i + 1;
        const bool groupEnds =
            (lead != 0 && written == lead) || (written > lead && (written - lead) % 3 == 0);
        if (groupEnds && written < n) buffer[out++] = ',';
    }
    buffer[out] = '\0';
}

namespace {

// A program while anything holds it: every caller then shares it (it keeps
// no per-sprite state), and it goes with the last sprite or screen that
// holds it. Each program has its own Slot, so it clears only its own pointer.
template <int Slot>
class SharedProgram : public eng::Program {
public:
    ~SharedProgram() override {
        if (s_current == this) s_current = nullptr;
    }
    static inline SharedProgram* s_current = nullptr;
};

// The program of Slot, or a new one made by build(program) when there is
// none, or only one of an earlier GL context or one that failed. A program
// that fails to build is still returned: it draws nothing useful, and the
// engine has logged why.
template <int Slot, class Build>
eng::Program* sharedProgram(Build build) {
    using Shared = SharedProgram<Slot>;
    if (Shared::s_current && Shared::s_current->isUsable()) return Shared::s_current;
    Shared* program = eng::createRef<Shared>([&](Shared& p) {
        build(p);
        return true;
    });
    Shared::s_current = program;
    return program;
}

}  // namespace

eng::Program* ex_getGLProgram() {
    // Sources, standard attributes (position 0, colour 1, texture coordinate 2),
    // link and standard uniforms.
    return sharedProgram<0>([](eng::Program& p) { p.buildFromFiles("raw/vertex.vsh", "raw/gray.fsh"); });
}

eng::Program* ex_getCrossFadeProgram() {
    return sharedProgram<1>([](eng::Program& p) { board::buildCrossFadeProgram(p); });
}

eng::Sprite* ex_frameSprite(const char* frame) {
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frame);
    return sprite ? sprite : eng::Sprite::create();
}

eng::Scale9Sprite* ex_frameScale9Sprite(const char* frame) {
    if (eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName(frame)) return panel;
    eng::Scale9Sprite* empty = eng::createRef<eng::Scale9Sprite>();  // draws nothing without a frame
    if (empty) empty->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    return empty;
}
