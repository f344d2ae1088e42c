package com.vantrel.quillora;

/** The engine's entry points, as an app's GL view declares them. */
public final class QuilloraEngine {
    private QuilloraEngine() {}

    public static native boolean nativeInit(String writableDir, String contentSource);
    public static native void nativeSurfaceCreated();
    public static native void nativeSurfaceChanged(int width, int height);
    public static native void nativeDrawFrame();
    public static native void nativeTouch(int action, int pointerId, float x, float y);
    public static native void nativeBackKey();
    public static native void nativePause();
    public static native void nativeResume();
    public static native void nativeTrimMemory(int level);
    public static native void nativeDestroy();
}
