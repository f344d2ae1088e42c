// Android's fonts.xml: the input is written as the file and loaded; the font
// chains of a few families and languages are then asked for, as labels ask.
// A chain never names an empty file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/FontsXml.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "etc/fonts.xml";
    std::filesystem::create_directories(fuzz::scratchDir() + "etc");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    eng::FontsXml xml;
    std::string error;
    if (!xml.load(path, "", error)) return 0;
    for (const char* family : {"", "sans-serif", "serif", "arial", "no such"})
        for (const char* language : {"", "en", "ja", "zh-Hant", "zh-Hans-CN", "th"})
            for (const eng::FontFileFace& face : xml.chain(family, language))
                fuzz::require(!face.file.empty(), "a chain names no file");
    return 0;
}
