package com.vantrel.util;

import com.vantrel.quillora.QuilloraEngine;

/**
 * The more-games catalogue's two callbacks into the game. Any thread, after
 * {@link QuilloraEngine#nativeInit}; both answer 0.
 */
public final class MoreManager {
    static {
        QuilloraEngine.ensureLoaded();
    }

    private MoreManager() {}

    /**
     * Starts loading the catalogue. platformKey "AOS_PACKAGE" (or "iOS_APPID"),
     * imageType "webp" or "png", the device's country (may be null), the
     * app's own id in the catalogue and a fifth text that must be present;
     * layout 0 or 1 (the screen's layout); suppress 1 when the screen must not
     * appear at launch. Other keys or a missing id change nothing.
     */
    public static native int NativeMoreSet(String platformKey, String imageType, String country, String ownAppId,
                                           String fifth, int layout, int suppress);

    /** An installed package name: the catalogue leaves that game out. */
    public static native int NativeInstallPackage(String packageName);
}
