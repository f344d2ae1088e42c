package com.vantrel.quillora.test;

import com.vantrel.quillora.QuilloraHost;

/**
 * Stand-in for the app's activity: every request of the game records itself
 * (name, signature, arguments, thread) and answers as an English device whose
 * consent flow has ended. One method can be told to throw, as a faulty host would.
 */
public final class RecordingHost implements QuilloraHost {
    public static volatile String throwIn = "";
    /** The device's language, as agm_getLanguage answers it ("ko": the terms agreement comes first). */
    public static volatile String language = "en";

    private static void record(String name, String signature, Object... args) {
        Recorder.record(name, signature, args);
        if (name.equals(throwIn)) throw new IllegalStateException("stand-in " + name + " fails");
    }

    @Override public void doGoldItemChanges(int gold, int items, byte review) { record("doGoldItemChanges", "(IIB)V", gold, items, review); }
    @Override public void doPicDone(int gold, int items, byte review) { record("doPicDone", "(IIB)V", gold, items, review); }
    @Override public void doToastMessage(String text) { record("doToastMessage", "(Ljava/lang/String;)V", text); }
    @Override public void doGameCall(String pkg) { record("doGameCall", "(Ljava/lang/String;)V", pkg); }
    @Override public void doHomepageCall() { record("doHomepageCall", "()V"); }
    @Override public void doFacebookVantrel() { record("doFacebookVantrel", "()V"); }
    @Override public void doYoutubeVantrel() { record("doYoutubeVantrel", "()V"); }
    @Override public void doEtcLink() { record("doEtcLink", "()V"); }
    @Override public void doShareImage(String path) { record("doShareImage", "(Ljava/lang/String;)V", path); }
    @Override public void doHelp() { record("doHelp", "()V"); }
    @Override public void doCharge(int index) { record("doCharge", "(I)V", index); }
    @Override public void doReward(String code) { record("doReward", "(Ljava/lang/String;)V", code); }
    @Override public void doLogin() { record("doLogin", "()V"); }
    @Override public void doLogout() { record("doLogout", "()V"); }
    @Override public void doLeaderboards() { record("doLeaderboards", "()V"); }
    @Override public void doAchievement() { record("doAchievement", "()V"); }
    @Override public void doGalleryCall(int slot) { record("doGalleryCall", "(I)V", slot); }
    @Override public void doBannerAdOn() { record("doBannerAdOn", "()V"); }
    @Override public void doMiddleAdOn() { record("doMiddleAdOn", "()V"); }
    @Override public void doMiddleAdOff() { record("doMiddleAdOff", "()V"); }
    @Override public void doAllAdOff() { record("doAllAdOff", "()V"); }
    @Override public void doFullAdOn() { record("doFullAdOn", "()V"); }
    @Override public void doVibrator() { record("doVibrator", "()V"); }
    @Override public void doExit() { record("doExit", "()V"); }
    @Override public void ump_consentRequest() { record("ump_consentRequest", "()V"); }
    @Override public void ump_showPrivacyOptions() { record("ump_showPrivacyOptions", "()V"); }
    @Override public boolean ump_getConsentOn() { record("ump_getConsentOn", "()Z"); return false; }
    @Override public boolean ump_getConsentProcessEnd() { record("ump_getConsentProcessEnd", "()Z"); return true; }

    @Override public String agm_getLanguage() { record("agm_getLanguage", "()Ljava/lang/String;"); return language; }
    @Override public String agm_getPackage() { record("agm_getPackage", "()Ljava/lang/String;"); return "com.vantrel.quillora"; }
    @Override public void agm_openUrl(String url) { record("agm_openUrl", "(Ljava/lang/String;)V", url); }
}
