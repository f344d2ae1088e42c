// Inbound callbacks from the host activity and the service-message queue.
//
// The host may call these from any thread. Each handler checks and copies its
// arguments on the calling thread. Callbacks that change saved values (gold,
// magic items, the review state) apply at once, under the engine lock
// (EngineLock.h), and queue the item file's write there and then: no frame
// may come for a long while (the app paused behind the store's screen, no
// surface yet), and the process may be killed meanwhile. Their reports back
// to the host go out from the engine thread once the totals are on disk.
// The other callbacks hand their effect to the engine thread through the
// director's work queue, where it runs at the start of the next frame.
// Service messages are appended under g_MsgLock, and a picked photo is
// written to its temporary file before the slot is handed over (only while
// an import has asked for one, ex_nPhotoAskedSlot). Whatever a screen polls
// wakes the engine (Director::wake), so that a view drawing on demand runs
// the frame that notices it.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/io/SaveWriter.h"
#include "engine/render/TextLayout.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLock.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/import/ImportPopup.h"

std::mutex g_MsgLock;

namespace {

// Service messages, oldest first: byte 0 the code, byte 1 the argument.
std::deque<std::array<unsigned char, 2>> msgList;

// How long the host's thread waits for a picked photo to reach the disk (a
// few megabytes; a phone's flash takes well under a second).
constexpr std::chrono::seconds kPhotoWriteLimit{10};

void onEngineThread(std::function<void()> effect) {
    eng::Director::getInstance()->post(std::move(effect));
}

// Before the launch has read the item file, its values are read now, so that
// what a callback adds lands on them (the launch then reads the file this
// wrote); a missing file leaves the defaults.
void loadItemFileIfNeeded() {
    if (!ex_itemFileRead()) ex_itemgoldread();
}

// Queues the item file's write now; the host hears the totals from the
// engine thread once they are on disk (ex_reportGoldItems), in one report
// for all the callbacks that came before the next frame.
void saveAndReportItems() {
    ex_itemgoldwrite();
    if (ex_bGoldReportPosted.exchange(true)) return;
    onEngineThread([] {
        ex_bGoldReportPosted = false;
        ex_reportGoldItems();
    });
}

// Copies a host byte array of at most maxLength bytes into a zeroed buffer of
// maxLength + 1; a longer (or missing) value is taken as empty.
template <size_t N>
std::array<char, N> copyBounded(const uint8_t* bytes, int length) {
    std::array<char, N> out{};
    if (bytes && length > 0 && size_t(length) <= N - 1) std::memcpy(out.data(), bytes, size_t(length));
    return out;
}

}  // namespace

// ---- language and version name

int ex_languageIndexOf(const uint8_t* language, int length) {
    // Language texts are short ("ko_KR"); read them as a zero-padded buffer.
    std::array<char, 16> lang = copyBounded<16>(language, length);
    static const struct {
        char code[3];
        int index;
    } kCodes[] = {{"ko", 0},  {"ja", 2},  {"es", 4},  {"ru", 5},  {"pt", 6},  {"fr", 7}, {"de", 8},
                  {"it", 10}, {"th", 11}, {"in", 12}, {"vi", 13}, {"hi", 14}, {"tr", 15}};
    if (lang[0] == 'z' && lang[1] == 'h') return (lang[3] == 'T' && lang[4] == 'W') ? 3 : 9;
    for (const auto& c : kCodes) {
        if (lang[0] == c.code[0] && lang[1] == c.code[1]) return c.index;
    }
    return 1;
}

void ex_setLanguage(int index) {
    // BCP 47 tags in language-index order; Chinese by script, for its Han forms.
    static const char* const kTags[kLanguageCount] = {"ko", "en", "ja", "zh-Hant", "es", "ru",
                                                      "pt", "fr", "de", "zh-Hans", "it", "th",
                                                      "id", "vi", "hi", "tr"};
    ex_cLanguage = static_cast<signed char>((index < 0 || index >= kLanguageCount) ? 1 : index);
    eng::setTextLanguage(kTags[ex_cLanguage]);
}

void setCountryLangVername(const uint8_t* country, int countryLen, const uint8_t* language, int languageLen,
                           const uint8_t* version, int versionLen) {
    std::array<char, 4> countryText = copyBounded<4>(country, countryLen);
    std::array<char, 12> versionText = copyBounded<12>(version, versionLen);
    const int index = ex_languageIndexOf(language, languageLen);
    setLanguageEtc(index, countryText.data(), versionText.data());
}

void setLanguageEtc(int index, const char* /*country: not used*/, const char* versionName) {
    std::array<char, 12> version{};
    if (versionName) std::strncpy(version.data(), versionName, version.size() - 1);
    onEngineThread([index, version] {
        ex_setLanguage(index);
        if (version[0] != '\0') std::memcpy(ex_szVername, version.data(), sizeof ex_szVername);
    });
}

// ---- gold

void setChargeGold(int gold) {
    if (gold < 1) return;
    {
        eng::EngineLockGuard engineState;
        loadItemFileIfNeeded();
        ex_nGold = ex_addSaturating(ex_nGold, gold);
        saveAndReportItems();
        ex_cCharge = 1;  // an open shop refreshes its gold display
    }
    eng::Director::getInstance()->wake();
}

void setRewardGold(int gold) {
    if (gold <= 0) {
        onEngineThread([] { doToastMessage("No Reward"); });
        return;
    }
    {
        eng::EngineLockGuard engineState;
        loadItemFileIfNeeded();
        ex_nGold = ex_addSaturating(ex_nGold, gold);
        saveAndReportItems();
        ex_nRewardGold = gold;  // the title screen announces it
    }
    eng::Director::getInstance()->wake();
}

void setRewardAdGold(int gold) {
    if (gold < 1) return;
    eng::EngineLockGuard engineState;
    loadItemFileIfNeeded();
    ex_nGold = ex_addSaturating(ex_nGold, gold);
    saveAndReportItems();
}

void setRewardAdLoaded() {
    onEngineThread([] { ex_cRewardAdLoad = 1; });
}

void setSavedData(int gold, int items, signed char review) {
    {
        eng::EngineLockGuard engineState;
        loadItemFileIfNeeded();
        // Restored values only ever raise what this device has.
        if (gold > ex_nGold) ex_nGold = gold;
        if (items > ex_nMagicItem) ex_nMagicItem = items;
        if (review > ex_cInfo[2]) ex_cInfo[2] = review;
        ex_itemgoldwrite();
        ex_cCharge = 1;
    }
    eng::Director::getInstance()->wake();
}

// ---- store prices: "p0|p1|p2|p3|p4|p5", each field 1 to 31 bytes

void setChargePrices(const uint8_t* prices, int length) {
    if (!prices || length <= 0) return;
    std::string text(reinterpret_cast<const char*>(prices), size_t(length));
    text.resize(std::strlen(text.c_str()));  // the text ends at its first 0 byte

    std::array<std::array<char, 32>, 6> slots{};
    const char* rest = text.c_str();
    for (int slot = 0; slot < 5; ++slot) {
        const char* bar = std::strchr(rest, '|');
        if (!bar) continue;
        size_t field = size_t(bar - rest);
        // An empty or over-long field leaves its slot empty and is not passed.
        if (field < 1 || field > 31) continue;
        std::memcpy(slots[slot].data(), rest, field);
        rest = bar + 1;
    }
    size_t last = std::strlen(rest);
    if (last >= 1 && last <= 31) std::memcpy(slots[5].data(), rest, last);

    onEngineThread([slots] {
        for (int i = 0; i < 6; ++i) std::memcpy(ex_szChargeMoney[i], slots[i].data(), 32);
    });
}

// ---- picked photos for the import

void setPicImage(int slot, const uint8_t* png, int length) {
    if (slot < 0 || slot > 49) {
        // No import slot has this number: end the import as if the player had cancelled.
        galleryCancel();
        return;
    }
    const int asked = ex_nPhotoAskedSlot.load(std::memory_order_acquire);
    if (asked < 0) return;  // nobody asked for a photo: nothing is written or handed over
    // Only the photo of the slot asked for is stored; another slot is handed
    // over without its bytes, and the import refuses it.
    if (png && length > 0 && slot == asked) {
        // Every file goes through the save writer; the host's thread waits
        // for this one, as the import reads it from disk.
        const std::string path = ImportPopup::tempPhotoPath(slot);
        eng::SaveWriter* writer = eng::SaveWriter::getInstance();
        writer->write(path, std::vector<uint8_t>(png, png + length));
        writer->waitFor(path, kPhotoWriteLimit);
    }
    // The file is complete; the slot and the state follow it.
    onEngineThread([slot] {
        ex_cImportIdx = static_cast<signed char>(slot);
        ex_cImgproc.store(0, std::memory_order_release);
    });
}

void galleryCancel() {
    onEngineThread([] { ex_cImgproc.store(100, std::memory_order_release); });
}

// ---- service messages

void setServiceMessage(const uint8_t* bytes, int length) {
    if (length > 2 || length < 0 || (!bytes && length > 0)) return;
    std::array<unsigned char, 2> message{};
    if (length > 0) std::memcpy(message.data(), bytes, size_t(length));
    {
        std::lock_guard<std::mutex> lock(g_MsgLock);
        msgList.push_back(message);
    }
    eng::Director::getInstance()->wake();
}

int getMessageCount() {
    std::lock_guard<std::mutex> lock(g_MsgLock);
    return int(msgList.size());
}

void getMessage() {
    ex_cServiceMsg[0] = 0;
    std::lock_guard<std::mutex> lock(g_MsgLock);
    if (msgList.empty()) return;
    ex_cServiceMsg[0] = msgList.front()[0];
    ex_cServiceMsg[1] = msgList.front()[1];
    msgList.pop_front();
}

void ex_clearMessages() {
    std::lock_guard<std::mutex> lock(g_MsgLock);
    msgList.clear();
}
