// The bridge to the host activity: outbound static calls on the host class,
// the inbound callbacks' handlers, the service-message queue and the
// localised message table.
//
// Outbound calls go through the engine's static-call facility (a missing
// method is a silent no-op; boolean queries then answer false). Inbound
// handlers may be called from any thread. Those that change saved values
// (setChargeGold, setRewardGold, setRewardAdGold, setSavedData) apply at
// once under the engine lock and queue the item file's write; their reports
// to the host go out from the engine thread. The others hand their effect
// to the engine thread through the director's work queue; it lands at the
// start of the next frame. setServiceMessage appends under g_MsgLock at once.
// setPicImage writes the photo's temporary file on the calling thread and
// then hands over the slot; the posted effect stores the slot and publishes
// ex_cImgproc with a release store (galleryCancel likewise).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

inline constexpr const char* kHostClass = "com/vantrel/quillora/QuilloraActivity";
// The banner advertisement's place: a strip this many points high along the
// top of the screen, which the board's layout leaves free for it.
inline constexpr float kBannerStripHeight = 132;

// ---- outbound calls (engine thread)
void doGoldItemChanges();
void doPicDone();
void doToastMessage(const char* text);
void doGameCall(const char* package);
void doHomepageCall();
void doFacebookVantrel();
void doYoutubeVantrel();
void doEtcLink();
void doHelp();
void doCharge(int index);
void doReward();
void doLogin();
void doLogout();
void doLeaderboards();
void doAchievement();
void doGalleryCall(int slot);
void doBannerAdOn();
void doMiddleAdOn();
void doMiddleAdOff();
void doAllAdOff();
void doFullAdOn();  // does nothing while ex_bFirst is 1
void doVibrator();
void doExit();
// An image file for the player to share (the replay of a finished picture).
void doShareImage(const char* path);
void ump_consentRequest();
void ump_showPrivacyOptions();
bool ump_getConsentOn();
bool ump_getConsentProcessEnd();

// ---- inbound handlers (any thread). Byte arrays come as pointer + length.
void setCountryLangVername(const uint8_t* country, int countryLen, const uint8_t* language, int languageLen,
                           const uint8_t* version, int versionLen);
void setLanguageEtc(int index, const char* country, const char* versionName);
void setChargeGold(int gold);
void setChargePrices(const uint8_t* prices, int length);
void setRewardGold(int gold);
void setRewardAdGold(int gold);
void setRewardAdLoaded();
void setSavedData(int gold, int items, signed char review);
// Via picPngData. A slot outside 0..49 ends the import as if cancelled.
void setPicImage(int slot, const uint8_t* png, int length);
void galleryCancel();
void setServiceMessage(const uint8_t* bytes, int length);
// Language index of a host language text ("ko_KR", "zh_TW", ...).
int ex_languageIndexOf(const uint8_t* language, int length);
// Sets ex_cLanguage (an index outside 0..15 means English) and the language
// labels are drawn in, which picks their fonts (the Han forms of Chinese,
// Japanese and Korean differ).
void ex_setLanguage(int index);

// ---- service-message queue (engine side)
extern std::mutex g_MsgLock;
int getMessageCount();
void getMessage();
void ex_clearMessages();  // empties the queue (tests, a start after an end)

// ---- localised messages: ex_cLangDesc[language * kMessageCount + id]
inline constexpr int kLanguageCount = 16;
inline constexpr int kMessageCount = 17;
extern const char* const ex_cLangDesc[kLanguageCount * kMessageCount];
// The message `id` in the current language ex_cLanguage ("" for an unknown id).
const char* ex_getLangDesc(int id);

// ---- the game's own messages, in the same 16 languages: ex_cGameDesc[language * kGameDescCount + id]
enum GameMessage : int {
    kHintZoomTouch = 0,  // a tap too small to paint: zoom with the buttons or two fingers
    kHintZoomMouse = 1,  // the same where the pointer is a mouse: the buttons or the wheel
    kMsgCannotSave = 2,  // the toast when saving keeps failing
    kGameDescCount = 3,
};
extern const char* const ex_cGameDesc[kLanguageCount * kGameDescCount];
// The message `id` in the current language ex_cLanguage ("" for an unknown id).
const char* ex_getGameDesc(int id);
