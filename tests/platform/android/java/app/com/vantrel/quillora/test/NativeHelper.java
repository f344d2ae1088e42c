package com.vantrel.quillora.test;

/** The test-only native helper (libquillora_jvm_helper.so). */
public final class NativeHelper {
    private NativeHelper() {}

    /** A surfaceless GL ES 2 context current on the calling thread. */
    public static native boolean makeContextCurrent();
    public static native void releaseContext();
    /**
     * Surface created and changed, frames for `seconds`, destroy: all on a new native thread that is not
     * attached to the JVM. "" when it ran.
     */
    public static native String driveOnNativeThread(String libraryPath, double seconds, int width, int height);
}
