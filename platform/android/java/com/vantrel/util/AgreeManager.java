package com.vantrel.util;

import com.vantrel.quillora.QuilloraActivity;
import com.vantrel.quillora.QuilloraHost;

/**
 * The terms agreement's host class, which the native library looks up by
 * name: its three static methods forward to the agm_ methods of the host
 * installed with {@link QuilloraActivity#setHost}. Without a host the getters
 * answer "" and the opener does nothing. Called on the GL thread.
 */
public final class AgreeManager {
    private AgreeManager() {}

    /** ()Ljava/lang/String;: the device's language code. */
    public static String agm_getLanguage() {
        QuilloraHost h = QuilloraActivity.getHost();
        return h == null ? "" : h.agm_getLanguage();
    }

    /** ()Ljava/lang/String;: the app's package name. */
    public static String agm_getPackage() {
        QuilloraHost h = QuilloraActivity.getHost();
        return h == null ? "" : h.agm_getPackage();
    }

    /** (Ljava/lang/String;)V: open the address outside the game. */
    public static void agm_openUrl(String url) {
        QuilloraHost h = QuilloraActivity.getHost();
        if (h != null) h.agm_openUrl(url);
    }
}
