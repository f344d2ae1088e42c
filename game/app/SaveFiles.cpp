// The five save files (raw memory images of their globals, no header) and the
// general file helpers used for picture, progress and import files.
//
// Every write replaces its file atomically (temporary file, flush, rename), so
// a crash or a full disk leaves the old file or the new one, never a torn one.
// Reads accept short files: the bytes present are taken, the rest of the
// global keeps its value.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/io/FileUtils.h"
#include "game/app/GameData.h"

namespace {

// Full paths of the save files, built by the first read of each.
std::string g_strInfoName;
std::string g_strItemName;
std::string g_strUuidInfoName;
std::string g_strTypeName;
std::string g_strAddIName;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openFile(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

// Builds the path on first use, then reads up to `length` bytes of the file
// into `into`. False when the file cannot be opened (the buffer is untouched).
bool readSaveFile(std::string& path, const char* name, void* into, size_t length) {
    if (path.empty()) path = eng::FileUtils::getInstance()->getWritablePath() + name;
    File f = openFile(path, "rb");
    if (!f) return false;
    size_t got = std::fread(into, 1, length, f.get());
    (void)got;  // a short file is accepted as it is
    return true;
}

bool writeSaveFile(const std::string& path, const void* data, size_t length) {
    if (path.empty()) return false;
    return eng::FileUtils::writeFileAtomically(path, data, length);
}

void putInt32LE(unsigned char* out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t getInt32LE(const unsigned char* in) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(in[i]) << (8 * i);
    return int32_t(u);
}

}  // namespace

void ex_forgetSaveFilePaths() {
    g_strInfoName.clear();
    g_strItemName.clear();
    g_strUuidInfoName.clear();
    g_strTypeName.clear();
    g_strAddIName.clear();
}

// ---- info file: ex_cInfo, 6 bytes
bool ex_inforead() {
    return readSaveFile(g_strInfoName, "quillorainfo.dat", ex_cInfo, sizeof ex_cInfo);
}
bool ex_infowrite() {
    return writeSaveFile(g_strInfoName, ex_cInfo, sizeof ex_cInfo);
}

// ---- item file: gold then magic items, int32 little-endian each
bool ex_itemgoldread() {
    unsigned char bytes[8];
    // Bytes a short file does not supply keep the current values.
    putInt32LE(bytes, ex_nGold);
    putInt32LE(bytes + 4, ex_nMagicItem);
    if (!readSaveFile(g_strItemName, "quilloraitem.dat", bytes, sizeof bytes)) return false;
    ex_nGold = getInt32LE(bytes);
    ex_nMagicItem = getInt32LE(bytes + 4);
    return true;
}

bool ex_itemgoldwrite() {
    unsigned char bytes[8];
    putInt32LE(bytes, ex_nGold);
    putInt32LE(bytes + 4, ex_nMagicItem);
    return writeSaveFile(g_strItemName, bytes, sizeof bytes);
}

// ---- UUID file: 36 characters, then two 0 bytes
bool ex_uuidInforead() {
    std::memset(ex_szUuid, 0, sizeof ex_szUuid);
    return readSaveFile(g_strUuidInfoName, "quillorauuid.dat", ex_szUuid, sizeof ex_szUuid);
}

bool ex_uuidInfowrite() {
    if (g_strUuidInfoName.empty()) return false;
    // Writing the file always gives the player a new identifier.
    std::memset(ex_szUuid, 0, sizeof ex_szUuid);
    M_Create_UUID(ex_szUuid);
    return writeSaveFile(g_strUuidInfoName, ex_szUuid, sizeof ex_szUuid);
}

// ---- type file: selected category, last picture per category (7 bytes)
bool ex_typeinforead() {
    return readSaveFile(g_strTypeName, "quilloratype.dat", ex_cGametypeInfo, sizeof ex_cGametypeInfo);
}
bool ex_typeinfowrite() {
    return writeSaveFile(g_strTypeName, ex_cGametypeInfo, sizeof ex_cGametypeInfo);
}

// ---- add-item file: brush uses, spray uses (2 bytes)
bool ex_additemread() {
    return readSaveFile(g_strAddIName, "quilloraaddi.dat", ex_cAdditem, sizeof ex_cAdditem);
}
bool ex_additemwrite() {
    return writeSaveFile(g_strAddIName, ex_cAdditem, sizeof ex_cAdditem);
}

// ---- general file helpers
bool ex_file_exist(const char* path) {
    if (!path) return false;
    return openFile(path, "rb") != nullptr;
}

int ex_file_read(const char* path, void* buffer, int length) {
    if (!path || !buffer || length <= 0) return 0;
    File f = openFile(path, "rb");
    if (!f) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    int count = 0;
    size_t last = 0;
    do {
        last = std::fread(out + count, 1, size_t(length - count), f.get());
        count += int(last);
    } while (last > 0 && count < length);
    // A read that stopped early without reaching the end is an error, not a short file.
    if (last == 0 && !std::feof(f.get())) return 0;
    return count;
}

void ex_file_write(const char* path, const void* data, int length) {
    if (!path || length < 0 || (!data && length > 0)) return;
    eng::FileUtils::writeFileAtomically(path, data, size_t(length));
}
