package android.app;

import android.content.Context;
import android.content.res.AssetManager;
import android.os.Bundle;
import android.view.View;
import java.io.File;

/**
 * Stub of the few Activity methods the shrinking test's stand-in activity
 * uses, declared from Android's documented signatures (the real class
 * extends Context through ContextThemeWrapper). Only a library class for
 * ProGuard, so that the stand-in's lifecycle methods are overrides as on a
 * device; it is never run.
 */
public class Activity extends Context {
    protected void onCreate(Bundle savedInstanceState) {}
    protected void onResume() {}
    protected void onPause() {}
    protected void onDestroy() {}
    public void onTrimMemory(int level) {}
    public void setContentView(View view) {}
    public File getFilesDir() { return null; }
    public AssetManager getAssets() { return null; }
}
