// The five save files (raw memory images of their globals, no header) and the
// general file helpers used for picture, progress and import files.
//
// Every write replaces its file atomically (temporary file, flush, rename), so
// a crash or a full disk leaves the old file or the new one, never a torn one.
// Writes go through the one background writer, in the order they were made;
// reads and removals of a file first wait for its queued writes. Reads accept
// short files: the bytes present are taken, the rest of the global keeps its
// value; ex_clampSaveValues then brings damaged values into their ranges.
//
// A write that fails keeps its bytes in the writer and is tried again (a
// second after it, at the next change of the file, going to the background
// and at the end) until the disk takes it; reads see those bytes meanwhile,
// so nothing the player did is lost or replaced while the disk refuses it.
// When saving has failed for a few seconds the player is told once, and
// again only after a success and a new failure. The host hears gold and
// magic items once they are on disk, so that what it keeps (its display, a
// cloud copy) never runs ahead of what the next launch will read.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/title/CategoryInfo.h"

namespace {

// Full paths of the save files, built by the first read of each.
std::string g_strInfoName;
std::string g_strItemName;
std::string g_strUuidInfoName;
std::string g_strTypeName;
std::string g_strAddIName;

// A save, progress or import file, opened only when it is a regular file (a
// FIFO put in its place would block the game). Missing is the usual case
// and silent; anything else in its place is logged.
eng::FileUtils::File openForReading(const std::string& path) {
    std::string error;
    eng::FileUtils::File f = eng::FileUtils::openRegularFile(path, &error);
    if (!f && ::access(path.c_str(), F_OK) == 0) eng::logLine(eng::LogLevel::Warn, "save", error);
    return f;
}

eng::SaveWriter* writer() {
    return eng::SaveWriter::getInstance();
}

// Up to `length` bytes of what the game last saved to `path` (the writer's
// bytes when they are not on disk yet), or -1 when there are none.
int readUnsaved(const std::string& path, void* into, size_t length) {
    std::vector<uint8_t> bytes;
    if (!writer()->unsaved(path, &bytes)) return -1;
    const size_t n = std::min(length, bytes.size());
    if (n > 0) std::memcpy(into, bytes.data(), n);
    return int(n);
}

// Builds the path on first use, then reads up to `length` bytes of the file
// into `into`. False when the file cannot be opened (the buffer is untouched).
bool readSaveFile(std::string& path, const char* name, void* into, size_t length) {
    if (path.empty()) path = eng::FileUtils::getInstance()->getWritablePath() + name;
    if (readUnsaved(path, into, length) >= 0) return true;
    eng::FileUtils::File f = openForReading(path);
    if (!f) return false;
    size_t got = std::fread(into, 1, length, f.get());
    (void)got;  // a short file is accepted as it is
    return true;
}

void onSaveAnswered(bool saved);

// Queues the replacement of the file; false only when there is no path yet.
// The writer's answer comes back on the engine thread (onSaveAnswered).
bool writeSaveFile(const std::string& path, const void* data, size_t length) {
    if (path.empty()) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    writer()->write(path, std::vector<uint8_t>(bytes, bytes + length));
    writer()->whenWritten(path, onSaveAnswered);
    return true;
}

// ---- watching the writer: retries, the player's toast, the host's gold report
// A save's answer says whether it reached the disk; only a failure starts the
// looks, which retry what failed and tell the player, until nothing is unsaved.
constexpr float kWatchPeriod = 1.0f;  // seconds between looks while a save has failed
constexpr float kToastAfter = 3.0f;   // seconds of failing before the player is told

bool g_bWatching = false;        // engine thread: a look is scheduled
float g_fFailingFor = 0;         // engine thread: seconds saving has been failing
bool g_bToldCannotSave = false;  // engine thread: the toast was shown for this failure
bool g_bGoldReportDue = false;   // engine thread: the host has not heard the saved values

// The timer belongs to no screen, so it survives scene changes.
struct SaveWatchTimer : eng::Ref {};
SaveWatchTimer g_watchTimer;

void lookAtSaves();

void scheduleLook() {
    eng::Director::getInstance()->getScheduler()->schedule([](float) { lookAtSaves(); }, &g_watchTimer, 0, 0,
                                                           kWatchPeriod, "saveWatch");
}

// Makes sure a look follows.
void watchSaves() {
    if (g_bWatching) return;
    g_bWatching = true;
    scheduleLook();
}

// Engine thread: a failed save is looked at again a moment later; a save
// that landed while nothing else has failed ends a failing spell.
void onSaveAnswered(bool saved) {
    if (!saved) {
        watchSaves();
    } else if (writer()->failedFiles().empty()) {
        g_fFailingFor = 0;
        g_bToldCannotSave = false;
    }
}

void reportGoldIfSaved();

// The writer's answer about the item file while a gold report is due: landed,
// the host hears it; failed, it waits for a look's retry.
void onItemFileAnswered(bool saved) {
    if (saved) {
        reportGoldIfSaved();
    } else {
        watchSaves();
    }
}

// The host hears gold and magic items once the item file holds them (no
// write of it left and none failed); until then the writer's next answer
// about the file tries again.
void reportGoldIfSaved() {
    if (!g_bGoldReportDue) return;
    if (!g_strItemName.empty() && writer()->unsaved(g_strItemName)) {
        writer()->whenWritten(g_strItemName, onItemFileAnswered);
        return;
    }
    g_bGoldReportDue = false;
    doGoldItemChanges();
}

void lookAtSaves() {
    eng::SaveWriter* w = writer();
    if (!w->failedFiles().empty()) {
        g_fFailingFor += kWatchPeriod;
        if (g_fFailingFor >= kToastAfter && !g_bToldCannotSave) {
            g_bToldCannotSave = true;
            doToastMessage(ex_getGameDesc(kMsgCannotSave));
        }
        w->retryFailed();
    } else {
        g_fFailingFor = 0;
        g_bToldCannotSave = false;
    }
    reportGoldIfSaved();
    g_bWatching = false;
    if (g_bGoldReportDue || !w->unsavedFiles().empty()) watchSaves();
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
    g_bWatching = false;
    g_fFailingFor = 0;
    g_bToldCannotSave = false;
    g_bGoldReportDue = false;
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
    if (g_strItemName.empty()) return false;
    unsigned char bytes[8];
    putInt32LE(bytes, ex_nGold);
    putInt32LE(bytes + 4, ex_nMagicItem);
    return writeSaveFile(g_strItemName, bytes, sizeof bytes);
}

bool ex_itemFileRead() {
    return !g_strItemName.empty();
}

bool ex_itemSavePending() {
    return !g_strItemName.empty() && writer()->unsaved(g_strItemName);
}

void ex_reportGoldItems() {
    if (!g_bGoldReportDue && !ex_itemSavePending()) {
        doGoldItemChanges();  // the values are on disk already
        return;
    }
    g_bGoldReportDue = true;
    // The answer comes back on the engine thread once the item file's writes
    // are over (a frame or two later), without waiting inside this frame.
    writer()->whenWritten(g_strItemName, onItemFileAnswered);
}

bool ex_flushSaveFiles() {
    bool saved = writer()->flush();
    if (!saved && !writer()->failedFiles().empty()) {
        // One more try for what failed: a full disk may have room again.
        writer()->retryFailed();
        saved = writer()->flush();
    }
    reportGoldIfSaved();
    return saved;
}

// ---- bringing damaged values into range
namespace {
template <class T>
void clampTo(T& value, T lo, T hi) {
    value = std::clamp(value, lo, hi);
}
}  // namespace

void ex_clampSaveValues() {
    // Sound plays only when the byte is exactly 1; anything else is off.
    if (ex_cInfo[1] != 1) ex_cInfo[1] = 0;
    clampTo<signed char>(ex_cInfo[2], 0, 2);  // review state
    clampTo<signed char>(ex_cInfo[3], 0, 3);  // finished pictures, counted up to 3
    ex_nGold = std::max<int32_t>(ex_nGold, 0);
    ex_nMagicItem = std::max<int32_t>(ex_nMagicItem, 0);
    for (signed char& uses : ex_cAdditem) clampTo<signed char>(uses, 0, 2);
    // A category or picture outside the catalogue falls back to the first one.
    if (ex_cGametypeInfo[0] < 0 || ex_cGametypeInfo[0] >= kCategoryCount) ex_cGametypeInfo[0] = 0;
    for (int c = 0; c < kCategoryCount; ++c) {
        signed char& picture = ex_cGametypeInfo[1 + c];
        if (picture < 0 || picture >= kPicturesPerCategory) picture = 0;
    }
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
    if (writer()->unsaved(path)) return true;
    return openForReading(path) != nullptr;
}

int ex_file_read(const char* path, void* buffer, int length) {
    if (!path || !buffer || length <= 0) return 0;
    const int unsavedCount = readUnsaved(path, buffer, size_t(length));
    if (unsavedCount >= 0) return unsavedCount;
    eng::FileUtils::File f = openForReading(path);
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
    writeSaveFile(path, data, size_t(length));
}

bool ex_file_remove(const char* path) {
    if (!path) return false;
    // A write still queued (or failed and waiting for its retry) would bring
    // the file back; with no writer (the end) nothing is queued.
    if (eng::SaveWriter::hasInstance()) writer()->forget(path);
    return eng::FileUtils::getInstance()->removeFile(path);
}
