// SdlAudioBackend: sound effects through SDL2_mixer (MP3, WAV, OGG as the
// library was built with). Each effect is decoded once into memory and
// played on a free mixer channel at volume x gain, panned by pan. Pitch is
// not supported by the mixer and is ignored. Used by the desktop backend.
#pragma once

#include <map>
#include <string>

#include "engine/audio/Audio.h"

struct Mix_Chunk;

namespace eng {

// Opens the default sound device for the mixer; false with the reason in
// `why` when there is none (nothing is printed: the caller says it once).
bool openSdlAudio(std::string& why);
void closeSdlAudio();

class SdlAudioBackend : public AudioBackend {
public:
    ~SdlAudioBackend() override;
    bool preload(const std::string& fullPath) override;
    void play(const std::string& fullPath, float volume, float pitch, float pan, float gain) override;
    void unload(const std::string& fullPath) override;
    void pauseAll() override;
    void resumeAll() override;

private:
    std::map<std::string, Mix_Chunk*> m_chunks;
};

}  // namespace eng
