// RecordingAudioBackend: the headless backend. It plays nothing; preloading
// only checks that the file can be read, as a real backend would fail on it.
#include "engine/audio/Audio.h"
#include "engine/io/FileUtils.h"

namespace eng {

bool RecordingAudioBackend::preload(const std::string& fullPath) {
    // Read through FileUtils, so that a damaged entry of a content archive fails here too.
    return !FileUtils::getInstance()->getDataFromFile(fullPath, kMaxEffectBytes).empty();
}

}  // namespace eng
