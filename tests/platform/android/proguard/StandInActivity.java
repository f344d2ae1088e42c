package com.vantrel.quillora.test;

import com.vantrel.quillora.QuilloraActivity;
import com.vantrel.quillora.QuilloraEngine;
import com.vantrel.util.MoreManager;

/**
 * What an app's activity does with the library's Java side, for the release
 * shrinking test: it installs its host, starts the engine and sends what an
 * activity sends at start. Nothing here calls the host methods or most
 * callbacks: the native library does, which the shrinker cannot see.
 */
public final class StandInActivity {
    public StandInActivity() {}

    public void onCreate(String filesDir, String assets) {
        QuilloraActivity.setHost(new RecordingHost());
        if (QuilloraEngine.nativeInit(filesDir, assets)) {
            QuilloraActivity.setCountryLangVername("US".getBytes(), "en_US".getBytes(), "1.0".getBytes());
            MoreManager.NativeMoreSet("AOS_PACKAGE", "webp", "US", "com.vantrel.quillora", "", 0, 0);
        }
    }
}
