// Outbound calls to the host activity: one function per static method of the
// host class, each looked up by name and signature on every call through the
// engine's static-call facility. A missing method makes the call a no-op (the
// boolean queries then answer false). Called on the engine thread.
#include "game/app/Platform.h"

#include <cstring>
#include <string>

#include "engine/host/StaticCall.h"
#include "game/app/GameData.h"

namespace {

void callVoid(const char* method, const char* signature, const eng::CallArgs& args = {}) {
    eng::StaticCall::callVoid(kHostClass, method, signature, args);
}

bool callBool(const char* method, const char* signature) {
    return eng::StaticCall::callBool(kHostClass, method, signature, {});
}

// The three values every gold report carries: gold, magic items, review state.
eng::CallArgs goldReport() {
    return {int32_t(ex_nGold), int32_t(ex_nMagicItem), int8_t(ex_cInfo[2])};
}

std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

}  // namespace

void doGoldItemChanges() {
    callVoid("doGoldItemChanges", "(IIB)V", goldReport());
}
void doPicDone() {
    callVoid("doPicDone", "(IIB)V", goldReport());
}
void doToastMessage(const char* message) {
    callVoid("doToastMessage", "(Ljava/lang/String;)V", {text(message)});
}
void doGameCall(const char* package) {
    callVoid("doGameCall", "(Ljava/lang/String;)V", {text(package)});
}
void doHomepageCall() {
    callVoid("doHomepageCall", "()V");
}
void doFacebookVantrel() {
    callVoid("doFacebookVantrel", "()V");
}
void doYoutubeVantrel() {
    callVoid("doYoutubeVantrel", "()V");
}
void doEtcLink() {
    callVoid("doEtcLink", "()V");
}
void doHelp() {
    callVoid("doHelp", "()V");
}
void doCharge(int index) {
    callVoid("doCharge", "(I)V", {int32_t(index)});
}

void doReward() {
    // The player code: the identifier's last twelve characters.
    const char* code = ex_szUuid + 24;
    callVoid("doReward", "(Ljava/lang/String;)V", {std::string(code, strnlen(code, 12))});
}

void doLogin() {
    callVoid("doLogin", "()V");
}
void doLogout() {
    callVoid("doLogout", "()V");
}
void doLeaderboards() {
    callVoid("doLeaderboards", "()V");
}
void doAchievement() {
    callVoid("doAchievement", "()V");
}
void doGalleryCall(int slot) {
    // Set before the host can answer: its picture callback stores only the photo asked for.
    ex_nPhotoAskedSlot.store(slot, std::memory_order_release);
    callVoid("doGalleryCall", "(I)V", {int32_t(slot)});
}
void doBannerAdOn() {
    callVoid("doBannerAdOn", "()V");
}
void doMiddleAdOn() {
    callVoid("doMiddleAdOn", "()V");
}
void doMiddleAdOff() {
    callVoid("doMiddleAdOff", "()V");
}
void doAllAdOff() {
    callVoid("doAllAdOff", "()V");
}

void doFullAdOn() {
    // No full-screen advertisement before the player has seen the board once.
    if (ex_bFirst == 1) return;
    callVoid("doFullAdOn", "()V");
}

void doVibrator() {
    callVoid("doVibrator", "()V");
}
void doExit() {
    ex_bExitSent = 1;
    callVoid("doExit", "()V");
}
void doShareImage(const char* path) {
    callVoid("doShareImage", "(Ljava/lang/String;)V", {text(path)});
}
void ump_consentRequest() {
    callVoid("ump_consentRequest", "()V");
}
void ump_showPrivacyOptions() {
    callVoid("ump_showPrivacyOptions", "()V");
}
bool ump_getConsentOn() {
    return callBool("ump_getConsentOn", "()Z");
}
bool ump_getConsentProcessEnd() {
    return callBool("ump_getConsentProcessEnd", "()Z");
}
