// The policy document handler: any answer of the content server is taken
// or ignored, and what it stores in the settings reads back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "fuzz/FuzzSupport.h"
#include "game/agree/AgreeManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    eng::FileUtils::getInstance()->setWritablePath(fuzz::scratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AgreeManager::getInstance()->json_proc(std::string(reinterpret_cast<const char*>(data), size));
    AgreeManager::getInstance()->cdn_data_save();
    AgreeManager::closeInstance();
    eng::AutoreleasePool::instance().drain();  // what a frame would release
    eng::Settings::destroyInstance();          // the next input starts from the stored file
    return 0;
}
