package com.vantrel.quillora;

/**
 * What the game asks of the app: the store, advertisements, the game service,
 * the gallery, links, toasts, vibration, the consent dialogs, leaving, and the
 * terms agreement's three questions. The app's activity implements it and
 * installs itself with {@link QuilloraActivity#setHost}; the game calls these
 * methods through the static methods of {@link QuilloraActivity} and
 * {@link com.vantrel.util.AgreeManager}, which the native library looks up by
 * name and signature (given with each method below).
 *
 * <p>Threads: every method is called on the view's GL thread, inside one of
 * the {@link QuilloraEngine} calls. Return quickly and post UI work (dialogs,
 * toasts, intents, ads) to the UI thread with Activity.runOnUiThread. An
 * exception thrown here is logged and costs the call its answer (false, ""),
 * and the game goes on. Answers come back through the callbacks of
 * {@link QuilloraActivity}, from any thread, at any time.
 *
 * <p>The native library's table of host methods (host/common/HostMethods.cpp)
 * is the list these follow; a test checks this interface and the static
 * methods against it.
 *
 * <p>Gold and magic items are counts; review is the review state byte
 * (0 not asked, higher values asked or reviewed).
 */
public interface QuilloraHost {
    /** (IIB)V: gold or magic items changed (a purchase, gold granted, the board left); store the totals. */
    void doGoldItemChanges(int gold, int items, byte review);

    /** (IIB)V: a picture has just been finished; the totals as in doGoldItemChanges. */
    void doPicDone(int gold, int items, byte review);

    /** (Ljava/lang/String;)V: show a short toast with this text ("No Reward", "Import Error"). */
    void doToastMessage(String text);

    /** (Ljava/lang/String;)V: open this app package in the store (the game's own for a review). */
    void doGameCall(String packageName);

    /** ()V: open the maker's home page. */
    void doHomepageCall();

    /** ()V: open the maker's social page. */
    void doFacebookVantrel();

    /** ()V: open the maker's video channel. */
    void doYoutubeVantrel();

    /** ()V: share the game (the share buttons). */
    void doEtcLink();

    /** (Ljava/lang/String;)V: share this image file (the result popup's replay, an animated WebP). */
    void doShareImage(String path);

    /** ()V: show the help. */
    void doHelp();

    /** (I)V: buy gold package 0 to 5; a completed purchase calls {@link QuilloraActivity#setCharge}. */
    void doCharge(int index);

    /** (Ljava/lang/String;)V: redeem a reward for this 12-character player code; answer with {@link QuilloraActivity#setReward}. */
    void doReward(String playerCode);

    /** ()V: sign in to the game service; the state comes back through {@link QuilloraActivity#setGooPlayMessage}. */
    void doLogin();

    /** ()V: sign out of the game service. */
    void doLogout();

    /** ()V: show the leaderboards. */
    void doLeaderboards();

    /** ()V: show the achievements. */
    void doAchievement();

    /** (I)V: pick a photo for import slot 0 to 49; answer with {@link QuilloraActivity#picPngData} or {@link QuilloraActivity#galleryCancel}. */
    void doGalleryCall(int slot);

    /** ()V: show the banner advertisement (the board is shown). */
    void doBannerAdOn();

    /** ()V: show the middle advertisement (an exit dialog opens). */
    void doMiddleAdOn();

    /** ()V: hide the middle advertisement. */
    void doMiddleAdOff();

    /** ()V: hide every advertisement. */
    void doAllAdOff();

    /** ()V: show a full-screen advertisement. */
    void doFullAdOn();

    /** ()V: a short vibration (continuous colouring starts). */
    void doVibrator();

    /** ()V: the player confirmed leaving: finish the activity. */
    void doExit();

    /** ()V: start the consent platform's flow (at launch, or once the terms were agreed). */
    void ump_consentRequest();

    /** ()V: show the consent platform's privacy options. */
    void ump_showPrivacyOptions();

    /** ()Z: whether the privacy options button is to be shown. */
    boolean ump_getConsentOn();

    /** ()Z: whether the consent flow has ended; the logo scene waits until it answers true. */
    boolean ump_getConsentProcessEnd();

    /** ()Ljava/lang/String; (AgreeManager): the device's language code, e.g. "ko"; "ko" shows the terms agreement. */
    String agm_getLanguage();

    /** ()Ljava/lang/String; (AgreeManager): the app's package name. */
    String agm_getPackage();

    /** (Ljava/lang/String;)V (AgreeManager): open this address outside the game (the policy pages). */
    void agm_openUrl(String url);
}
