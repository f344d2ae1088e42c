package com.vantrel.quillora;

import com.vantrel.quillora.test.Recorder;

/**
 * Stand-in for the game's activity: every static method the game calls records
 * itself (name, signature, arguments, thread) and answers as a device whose
 * consent flow has ended. One method can be told to throw, as a faulty host would.
 */
public final class QuilloraActivity {
    private QuilloraActivity() {}

    public static volatile String throwIn = "";

    private static void record(String name, String signature, Object... args) {
        Recorder.record(name, signature, args);
        if (name.equals(throwIn)) throw new IllegalStateException("stand-in " + name + " fails");
    }

    public static void doGoldItemChanges(int gold, int items, byte review) { record("doGoldItemChanges", "(IIB)V", gold, items, review); }
    public static void doPicDone(int gold, int items, byte review) { record("doPicDone", "(IIB)V", gold, items, review); }
    public static void doToastMessage(String text) { record("doToastMessage", "(Ljava/lang/String;)V", text); }
    public static void doGameCall(String pkg) { record("doGameCall", "(Ljava/lang/String;)V", pkg); }
    public static void doHomepageCall() { record("doHomepageCall", "()V"); }
    public static void doFacebookVantrel() { record("doFacebookVantrel", "()V"); }
    public static void doYoutubeVantrel() { record("doYoutubeVantrel", "()V"); }
    public static void doEtcLink() { record("doEtcLink", "()V"); }
    public static void doHelp() { record("doHelp", "()V"); }
    public static void doCharge(int index) { record("doCharge", "(I)V", index); }
    public static void doReward(String code) { record("doReward", "(Ljava/lang/String;)V", code); }
    public static void doLogin() { record("doLogin", "()V"); }
    public static void doLogout() { record("doLogout", "()V"); }
    public static void doLeaderboards() { record("doLeaderboards", "()V"); }
    public static void doAchievement() { record("doAchievement", "()V"); }
    public static void doGalleryCall(int slot) { record("doGalleryCall", "(I)V", slot); }
    public static void doBannerAdOn() { record("doBannerAdOn", "()V"); }
    public static void doMiddleAdOn() { record("doMiddleAdOn", "()V"); }
    public static void doMiddleAdOff() { record("doMiddleAdOff", "()V"); }
    public static void doAllAdOff() { record("doAllAdOff", "()V"); }
    public static void doFullAdOn() { record("doFullAdOn", "()V"); }
    public static void doVibrator() { record("doVibrator", "()V"); }
    public static void doExit() { record("doExit", "()V"); }
    public static void ump_consentRequest() { record("ump_consentRequest", "()V"); }
    public static void ump_showPrivacyOptions() { record("ump_showPrivacyOptions", "()V"); }
    public static boolean ump_getConsentOn() { record("ump_getConsentOn", "()Z"); return false; }
    public static boolean ump_getConsentProcessEnd() { record("ump_getConsentProcessEnd", "()Z"); return true; }

    // The callbacks the activity makes into the game.
    public static native void setCountryLangVername(byte[] country, byte[] language, byte[] version);
    public static native void setCharge(int gold);
    public static native void setChargePrices(byte[] prices);
    public static native void setReward(int gold);
    public static native void setRewardAdGold(int gold);
    public static native void setRewardAdLoaded();
    public static native void setSavedData(int gold, int items, byte review);
    public static native void picPngData(int slot, byte[] picture, int length);
    public static native void galleryCancel();
    public static native void setGooPlayMessage(byte[] message);
}
