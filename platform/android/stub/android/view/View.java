package android.view;

import android.content.Context;
import android.window.OnBackInvokedDispatcher;

/** Stub (see ../../README.md). */
public class View {
    public View(Context context) {}
    public boolean onTouchEvent(MotionEvent event) { return false; }
    public boolean postDelayed(Runnable action, long delayMillis) { return true; }
    public boolean removeCallbacks(Runnable action) { return true; }
    public final OnBackInvokedDispatcher findOnBackInvokedDispatcher() { return null; }
    protected void onAttachedToWindow() {}
    protected void onDetachedFromWindow() {}
}
