// The shared game state with its compiled-in defaults, and the wall clock
// the game reads. Save files live in SaveFiles.cpp, the identifier in Uuid.cpp.
#include "game/app/GameData.h"

#include <sys/time.h>

#include <cstring>

#include "game/app/Platform.h"

// ---- shared globals, with the defaults the program starts with
signed char ex_cLanguage = 1;                  // English until the host reports the language
signed char ex_cInfo[6] = {0, 1, 0, 0, 0, 0};  // sound on
int32_t ex_nGold = 100;
int32_t ex_nMagicItem = 100;
signed char ex_cAdditem[2] = {0, 0};
signed char ex_cGametypeInfo[7] = {0, 0, 0, 0, 0, 0, 0};
char ex_szUuid[38] = {};
signed char ex_bFirst = 0;
signed char ex_cYoutube = 0;
signed char ex_cGameType = 0;
char ex_szGamefile[256] = {};
signed char ex_cImportIdx = -1;
// Takes 0 when a requested photo has been handed over and 100 when the gallery was cancelled, both
// stored by the host callbacks.
std::atomic<signed char> ex_cImgproc{-1};
std::atomic<int> ex_nPhotoAskedSlot{-1};
// Holds 11 characters and a 0; setLanguageEtc copies a whole 12-byte buffer here, so both sizes
// must change together.
char ex_szVername[12] = {};
char ex_szChargeMoney[6][32] = {};
signed char ex_cCharge = 0;
int32_t ex_nRewardGold = 0;
signed char ex_cRewardAdLoad = 0;
signed char ex_cReview = 0;
signed char ex_cLogin = 0;
unsigned char ex_cServiceMsg[2] = {0, 0};
std::atomic<bool> ex_bGoldReportPosted{false};
signed char ex_bExitSent = 0;
// Row {1000, 3000} grants 1000 items for 3000 gold.
const int32_t ex_nMagicBuyGold[4][2] = {{100, 300}, {1000, 3000}, {10000, 25000}, {100000, 200000}};

void ex_resetGlobals() {
    // Repeats the initialiser of ex_cInfo above; a default changed in one place must be changed in
    // the other.
    static const signed char kInfo[6] = {0, 1, 0, 0, 0, 0};
    // Goes through the setter so that the text layout's language tag returns to "en" along with
    // the index.
    ex_setLanguage(1);
    std::memcpy(ex_cInfo, kInfo, sizeof ex_cInfo);
    ex_nGold = 100;
    ex_nMagicItem = 100;
    std::memset(ex_cAdditem, 0, sizeof ex_cAdditem);
    std::memset(ex_cGametypeInfo, 0, sizeof ex_cGametypeInfo);
    std::memset(ex_szUuid, 0, sizeof ex_szUuid);
    ex_bFirst = 0;
    ex_cYoutube = 0;
    ex_cGameType = 0;
    std::memset(ex_szGamefile, 0, sizeof ex_szGamefile);
    ex_cImportIdx = -1;
    ex_cImgproc.store(-1, std::memory_order_release);
    ex_nPhotoAskedSlot.store(-1, std::memory_order_release);
    std::memset(ex_szVername, 0, sizeof ex_szVername);
    std::memset(ex_szChargeMoney, 0, sizeof ex_szChargeMoney);
    ex_cCharge = 0;
    ex_nRewardGold = 0;
    ex_cRewardAdLoad = 0;
    ex_cReview = 0;
    ex_cLogin = 0;
    std::memset(ex_cServiceMsg, 0, sizeof ex_cServiceMsg);
    // Left at 1, this would make applicationDidEnd skip doExit in the next run.
    ex_bExitSent = 0;
    // Left true, this would make saveAndReportItems return before posting, and the host would get
    // no report from it.
    ex_bGoldReportPosted = false;
    ex_forgetSaveFilePaths();
}

// ---- the wall clock
namespace {
// A function-local static is built on first use, so the clock can be read even during static
// initialisation.
std::function<ex_Time()>& clockOverride() {
    static std::function<ex_Time()> clock;
    return clock;
}
}  // namespace

ex_Time ex_clock_now() {
    // An empty std::function tests false, which selects the system clock below.
    if (clockOverride()) return clockOverride()();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return ex_Time{int64_t(tv.tv_sec), int64_t(tv.tv_usec)};
}

void ex_clock_set(std::function<ex_Time()> clock) {
    clockOverride() = std::move(clock);
}
