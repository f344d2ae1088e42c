package com.vantrel.quillora.test;

import android.app.Activity;
import android.os.Bundle;
import com.vantrel.quillora.QuilloraActivity;
import com.vantrel.quillora.QuilloraSound;
import com.vantrel.quillora.QuilloraView;
import com.vantrel.quillora.SoundPoolOutput;
import com.vantrel.util.MoreManager;

/**
 * What an app's activity does with the library's Java side, for the release
 * shrinking test: it installs its host and sound output, shows the game's
 * view, passes the lifecycle on and sends what an activity sends at start.
 * Nothing here calls the host methods or most callbacks: the native library
 * does, which the shrinker cannot see. Compiled against the Android stub,
 * never run.
 */
public final class StandInActivity extends Activity {
    private QuilloraView view;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        QuilloraActivity.setHost(new RecordingHost());
        QuilloraSound.setOutput(new SoundPoolOutput(getAssets()));
        view = new QuilloraView(this, getFilesDir().getAbsolutePath() + "/", "assets");
        setContentView(view);
    }

    @Override
    protected void onResume() {
        super.onResume();
        view.resumeGame();
        if (view.isStarted()) {
            QuilloraActivity.setCountryLangVername("US".getBytes(), "en_US".getBytes(), "1.0".getBytes());
            MoreManager.NativeMoreSet("AOS_PACKAGE", "webp", "US", "com.vantrel.quillora", "", 0, 0);
        }
    }

    @Override
    protected void onPause() {
        view.pauseGame();
        super.onPause();
    }

    @Override
    public void onTrimMemory(int level) {
        view.trimMemory(level);
    }

    @Override
    protected void onDestroy() {
        view.destroyGame();
        QuilloraActivity.setHost(null);
        super.onDestroy();
    }
}
