// What a scenario leaves behind, to compare two plays of it (for example from
// the content folder and from the content archive): the screens kept along
// the way and the files of the writable directory at the end.
//
//     testsupport::PlayRecord fromFolder, fromArchive;
//     ... fromFolder.keepScreen(app.platform()); fromFolder.files = app.writableFiles(); ...
//     testsupport::expectSamePlay(fromFolder, fromArchive);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/Headless.h"

namespace testsupport {

struct PlayRecord {
    std::vector<std::vector<uint8_t>> screens;  // RGBA bytes of each kept screenshot
    std::map<std::string, std::vector<uint8_t>> files;
    // Keeps the current frame; returns it for saving as a picture.
    eng::Image keepScreen(eng::HeadlessPlatform& platform);
};

// Every screen and every file byte for byte the same, except the player
// identifier, which is random on every installation (only its size can match).
void expectSamePlay(const PlayRecord& expected, const PlayRecord& actual);

}  // namespace testsupport
