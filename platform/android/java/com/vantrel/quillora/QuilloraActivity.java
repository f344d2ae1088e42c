package com.vantrel.quillora;

/**
 * The host class the native library talks to, by name: the game calls its
 * static methods (looked up by name and signature at every call) and the app
 * calls its native callbacks. It is not an android.app.Activity: the app's
 * activity implements {@link QuilloraHost} and installs itself here; each
 * static method forwards to it. Without a host a call does nothing and the
 * questions answer false, as when the method is missing.
 *
 * <pre>
 *     protected void onCreate(Bundle state) { ...; QuilloraActivity.setHost(this); }
 *     protected void onDestroy() { QuilloraActivity.setHost(null); ...; }
 * </pre>
 *
 * <p>Release shrinking removes methods nothing in Java calls: the consumer
 * keep rules (proguard-rules.pro beside this source tree) keep this class,
 * its members and the other classes the library looks up.
 *
 * <p>The callbacks may be called from any thread at any time after
 * {@link QuilloraEngine#nativeInit}. Those that change saved values
 * (setCharge, setReward, setRewardAdGold, setSavedData) apply at once and
 * queue the item file's write, also while the app is paused; the others are
 * taken on the GL thread at the start of the next frame. Before nativeInit and after nativeDestroy they
 * are dropped (with a log line). Byte arrays are copied at once; texts in
 * them are ASCII or UTF-8 bytes without a terminating 0.
 */
public final class QuilloraActivity {
    static {
        QuilloraEngine.ensureLoaded();
    }

    private static volatile QuilloraHost host;

    private QuilloraActivity() {}

    /** The app's implementation of the game's requests; null removes it. Any thread. */
    public static void setHost(QuilloraHost newHost) {
        host = newHost;
    }

    /** The host installed, or null. */
    public static QuilloraHost getHost() {
        return host;
    }

    // ---- the game's requests (GL thread), forwarded to the host

    public static void doGoldItemChanges(int gold, int items, byte review) {
        QuilloraHost h = host;
        if (h != null) h.doGoldItemChanges(gold, items, review);
    }

    public static void doPicDone(int gold, int items, byte review) {
        QuilloraHost h = host;
        if (h != null) h.doPicDone(gold, items, review);
    }

    public static void doToastMessage(String text) {
        QuilloraHost h = host;
        if (h != null) h.doToastMessage(text);
    }

    public static void doGameCall(String packageName) {
        QuilloraHost h = host;
        if (h != null) h.doGameCall(packageName);
    }

    public static void doHomepageCall() {
        QuilloraHost h = host;
        if (h != null) h.doHomepageCall();
    }

    public static void doFacebookVantrel() {
        QuilloraHost h = host;
        if (h != null) h.doFacebookVantrel();
    }

    public static void doYoutubeVantrel() {
        QuilloraHost h = host;
        if (h != null) h.doYoutubeVantrel();
    }

    public static void doEtcLink() {
        QuilloraHost h = host;
        if (h != null) h.doEtcLink();
    }

    public static void doShareImage(String path) {
        QuilloraHost h = host;
        if (h != null) h.doShareImage(path);
    }

    public static void doHelp() {
        QuilloraHost h = host;
        if (h != null) h.doHelp();
    }

    public static void doCharge(int index) {
        QuilloraHost h = host;
        if (h != null) h.doCharge(index);
    }

    public static void doReward(String playerCode) {
        QuilloraHost h = host;
        if (h != null) h.doReward(playerCode);
    }

    public static void doLogin() {
        QuilloraHost h = host;
        if (h != null) h.doLogin();
    }

    public static void doLogout() {
        QuilloraHost h = host;
        if (h != null) h.doLogout();
    }

    public static void doLeaderboards() {
        QuilloraHost h = host;
        if (h != null) h.doLeaderboards();
    }

    public static void doAchievement() {
        QuilloraHost h = host;
        if (h != null) h.doAchievement();
    }

    public static void doGalleryCall(int slot) {
        QuilloraHost h = host;
        if (h != null) h.doGalleryCall(slot);
    }

    public static void doBannerAdOn() {
        QuilloraHost h = host;
        if (h != null) h.doBannerAdOn();
    }

    public static void doMiddleAdOn() {
        QuilloraHost h = host;
        if (h != null) h.doMiddleAdOn();
    }

    public static void doMiddleAdOff() {
        QuilloraHost h = host;
        if (h != null) h.doMiddleAdOff();
    }

    public static void doAllAdOff() {
        QuilloraHost h = host;
        if (h != null) h.doAllAdOff();
    }

    public static void doFullAdOn() {
        QuilloraHost h = host;
        if (h != null) h.doFullAdOn();
    }

    public static void doVibrator() {
        QuilloraHost h = host;
        if (h != null) h.doVibrator();
    }

    public static void doExit() {
        QuilloraHost h = host;
        if (h != null) h.doExit();
    }

    public static void ump_consentRequest() {
        QuilloraHost h = host;
        if (h != null) h.ump_consentRequest();
    }

    public static void ump_showPrivacyOptions() {
        QuilloraHost h = host;
        if (h != null) h.ump_showPrivacyOptions();
    }

    public static boolean ump_getConsentOn() {
        QuilloraHost h = host;
        return h != null && h.ump_getConsentOn();
    }

    public static boolean ump_getConsentProcessEnd() {
        QuilloraHost h = host;
        return h != null && h.ump_getConsentProcessEnd();
    }

    // ---- the app's answers into the game (any thread)

    /**
     * The device's country (at most 3 bytes, "KR"), language (at most 15
     * bytes, "ko_KR", "zh_TW": the first two letters choose the game's
     * language, "TW" at bytes 3 and 4 traditional Chinese) and the app's
     * version name (at most 11 bytes, "1.0.3"); a longer value counts as
     * empty. Send it right after nativeInit returns true.
     */
    public static native void setCountryLangVername(byte[] country, byte[] language, byte[] version);

    /** A gold purchase completed: the gold it grants (ignored below 1). */
    public static native void setCharge(int gold);

    /** The six gold packages' prices as shown, "p0|p1|p2|p3|p4|p5" in UTF-8, each at most 31 bytes. */
    public static native void setChargePrices(byte[] prices);

    /** The answer to doReward: the gold granted, 0 or less for none (the game shows "No Reward"). */
    public static native void setReward(int gold);

    /** A rewarded advertisement was watched: the gold it grants (ignored below 1). */
    public static native void setRewardAdGold(int gold);

    /** A rewarded advertisement is loaded. */
    public static native void setRewardAdLoaded();

    /** Values restored from the app's own backup: each only raises the game's (review as in QuilloraHost). */
    public static native void setSavedData(int gold, int items, byte review);

    /**
     * The answer to doGalleryCall: the picked photo for that slot as PNG bytes,
     * fitted to exactly 600 x 600 pixels by the app; length is how many bytes
     * of picture to use (0 or less: none, the import then fails).
     */
    public static native void picPngData(int slot, byte[] picture, int length);

    /** The answer to doGalleryCall when the player left the gallery without a photo. */
    public static native void galleryCancel();

    /** A game-service message of two bytes: 'g' and the sign-in state (1 signed in, else signed out). */
    public static native void setGooPlayMessage(byte[] message);
}
