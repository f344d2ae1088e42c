package com.vantrel.quillora.test;

/** The test-only native helper (libquillora_jvm_helper.so). */
public final class NativeHelper {
    private NativeHelper() {}

    /** A surfaceless GL ES 2 context current on the calling thread. */
    public static native boolean makeContextCurrent();
    public static native void releaseContext();
    /** The context stays but is not current on the thread, as while a view's UI is hidden. */
    public static native boolean unbindContext();
    public static native boolean bindContext();
    /** How many of the texture names 1 .. upTo are live textures in the current context. */
    public static native int liveTextures(int upTo);
    /** glGetError of the current context. */
    public static native int glError();
    /**
     * Surface created and changed, frames for `seconds`, destroy: all on a new native thread that is not
     * attached to the JVM. "" when it ran.
     */
    public static native String driveOnNativeThread(String libraryPath, double seconds, int width, int height);
}
