package com.vantrel.util;

/** The more-games catalogue's two callbacks into the game. */
public final class MoreManager {
    private MoreManager() {}

    public static native int NativeMoreSet(String platformKey, String imageType, String country, String ownAppId,
                                           String fifth, int layout, int suppress);
    public static native int NativeInstallPackage(String packageName);
}
