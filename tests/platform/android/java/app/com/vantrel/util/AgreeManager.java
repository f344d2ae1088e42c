package com.vantrel.util;

import com.vantrel.quillora.test.Recorder;

/** Stand-in for the terms agreement's host class: an English device, so no agreement scene. */
public final class AgreeManager {
    private AgreeManager() {}

    public static String agm_getLanguage() {
        Recorder.record("agm_getLanguage", "()Ljava/lang/String;");
        return "en";
    }

    public static String agm_getPackage() {
        Recorder.record("agm_getPackage", "()Ljava/lang/String;");
        return "com.vantrel.quillora";
    }

    public static void agm_openUrl(String url) {
        Recorder.record("agm_openUrl", "(Ljava/lang/String;)V", url);
    }
}
