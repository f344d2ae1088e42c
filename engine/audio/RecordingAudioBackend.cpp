// RecordingAudioBackend: the headless backend. It plays nothing; preloading
// only checks that the file can be read, as a real backend would fail on it.
#include <cstdio>

#include "engine/audio/Audio.h"

namespace eng {

bool RecordingAudioBackend::preload(const std::string& fullPath) {
    FILE* f = std::fopen(fullPath.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace eng
