package android.window;

/** Stub (see ../../README.md). */
public interface OnBackInvokedCallback {
    void onBackInvoked();
}
