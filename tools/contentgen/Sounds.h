// The two effects, synthesized and encoded as MP3 with LAME: snd/button.mp3
// (a short soft click) and snd/popup.mp3 (a two-note chime).
#pragma once

#include <string>

namespace contentgen {

bool writeSounds(const std::string& outDir, std::string& error);

}  // namespace contentgen
