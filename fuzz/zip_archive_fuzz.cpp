// Content archives: the input is written as a file and opened as a zip
// archive; every entry it lists is looked up and read under a size cap, as
// the file utilities read content. Nothing may crash, hang or read more than
// the cap, and a refused read must leave no bytes.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/ZipArchive.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr size_t kCap = 1u << 20;

// The entry names the archive lists, read with libzip directly (not through the code under test).
std::vector<std::string> entryNames(const std::string& path) {
    std::vector<std::string> names;
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!zip) return names;
    const zip_int64_t n = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n && i < 64; ++i)
        if (const char* name = zip_get_name(zip, zip_uint64_t(i), 0)) names.push_back(name);
    zip_discard(zip);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "content.zip";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::string error;
    const std::unique_ptr<eng::ZipArchive> zip = eng::ZipArchive::open(path, error);
    if (!zip) return 0;
    for (const std::string& name : entryNames(path)) {
        zip->contains(name);
        std::vector<uint8_t> bytes;
        const bool ok = zip->read(name, kCap, bytes, error);
        fuzz::require(bytes.size() <= kCap, "an entry was read past the cap");
        fuzz::require(ok || bytes.empty(), "a refused entry left bytes behind");
    }
    zip->contains("gfx/common.plist");
    return 0;
}
