// The save-file readers: the input is cut into the five files (info 6 bytes,
// item 8, UUID 38, type 7, add-item 2; a short input gives short files), all
// are read as a launch reads them, and every value must then be in range.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "fuzz/FuzzSupport.h"
#include "game/app/GameData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    eng::FileUtils::getInstance()->setWritablePath(fuzz::scratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const struct {
        const char* name;
        size_t size;
    } kFiles[] = {{"quillorainfo.dat", 6},
                  {"quilloraitem.dat", 8},
                  {"quillorauuid.dat", 38},
                  {"quilloratype.dat", 7},
                  {"quilloraaddi.dat", 2}};
    size_t at = 0;
    for (const auto& f : kFiles) {
        const size_t n = std::min(f.size, size - at);
        std::ofstream(fuzz::scratchDir() + f.name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + at), std::streamsize(n));
        at += n;
    }
    ex_resetGlobals();
    ex_inforead();
    ex_itemgoldread();
    ex_uuidInforead();
    ex_typeinforead();
    ex_additemread();
    ex_clampSaveValues();
    fuzz::require(ex_cGametypeInfo[0] >= 0 && ex_cGametypeInfo[0] <= 5, "category 0-5");
    for (int c = 0; c < 6; ++c)
        fuzz::require(ex_cGametypeInfo[1 + c] >= 0 && ex_cGametypeInfo[1 + c] <= 49, "picture 0-49");
    fuzz::require(ex_cInfo[1] == 0 || ex_cInfo[1] == 1, "sound 0 or 1");
    fuzz::require(ex_cInfo[2] >= 0 && ex_cInfo[2] <= 2, "review 0-2");
    fuzz::require(ex_cInfo[3] >= 0 && ex_cInfo[3] <= 3, "finished count 0-3");
    fuzz::require(ex_nGold >= 0 && ex_nMagicItem >= 0, "gold and items not negative");
    fuzz::require(ex_cAdditem[0] >= 0 && ex_cAdditem[0] <= 2 && ex_cAdditem[1] >= 0 && ex_cAdditem[1] <= 2,
                  "free uses 0-2");
    return 0;
}
