// SdlAudioBackend: effects decoded by SDL2_mixer and played on free channels.
#include "platform/desktop/SdlAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// ALSA writes every step of a failed device search to stderr (nine lines on
// a machine without a sound card); SDL's own error says enough.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool openSdlAudio(std::string& why) {
    snd_lib_error_set_handler(quietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(16);
    return true;
}

void closeSdlAudio() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudioBackend::~SdlAudioBackend() {
    for (auto& entry : m_chunks) {
        for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
            if (Mix_GetChunk(ch) == entry.second) Mix_HaltChannel(ch);
        Mix_FreeChunk(entry.second);
    }
}

bool SdlAudioBackend::preload(const std::string& fullPath) {
    if (m_chunks.count(fullPath)) return true;
    // Through FileUtils, so that effects inside a content archive load too.
    const std::vector<uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(fullPath, kMaxEffectBytes);
    SDL_RWops* stream = bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
    if (!chunk) {
        logf(LogLevel::Warn, "desktop", "cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
        return false;
    }
    m_chunks[fullPath] = chunk;
    return true;
}

void SdlAudioBackend::play(const std::string& fullPath, float volume, float /*pitch*/, float pan,
                           float gain) {
    if (!preload(fullPath)) return;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        // Every channel busy: add some rather than cut a playing effect short.
        Mix_AllocateChannels(Mix_AllocateChannels(-1) + 8);
        channel = Mix_GroupAvailable(-1);
        if (channel < 0) return;
    }
    const float level = std::clamp(volume * gain, 0.0f, 1.0f);
    Mix_Volume(channel, int(std::lround(level * MIX_MAX_VOLUME)));
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const Uint8 left = Uint8(std::lround(255 * std::min(1.0f, 1.0f - p)));
    const Uint8 right = Uint8(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
    Mix_PlayChannel(channel, m_chunks[fullPath], 0);
}

void SdlAudioBackend::unload(const std::string& fullPath) {
    auto it = m_chunks.find(fullPath);
    if (it == m_chunks.end()) return;
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
        if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
    Mix_FreeChunk(it->second);
    m_chunks.erase(it);
}

void SdlAudioBackend::pauseAll() {
    Mix_Pause(-1);
}

void SdlAudioBackend::resumeAll() {
    Mix_Resume(-1);
}

}  // namespace eng
