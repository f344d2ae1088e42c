package com.vantrel.quillora;

/**
 * The engine's entry points in libquillora.so. Loading this class loads the
 * library; {@link QuilloraActivity} and {@link com.vantrel.util.MoreManager}
 * load it too, so a callback that arrives first still finds its native.
 *
 * <p>Every method is called on the GL thread of the app's view, in this order:
 * {@link #nativeInit} once, then {@link #nativeSurfaceCreated} (again whenever
 * the GL context was replaced), {@link #nativeSurfaceChanged}, frames, input
 * and lifecycle steps, and {@link #nativeDestroy} before the GL thread ends.
 */
public final class QuilloraEngine {
    /** The library's name for System.loadLibrary: libquillora.so in the app's native libraries. */
    public static final String LIBRARY = "quillora";

    static {
        System.loadLibrary(LIBRARY);
    }

    private QuilloraEngine() {}

    /** Loads the library if it is not loaded yet (the class's initialisation does it). */
    public static void ensureLoaded() {}

    /**
     * The engine's set-up and the game's start hook. writableDir ends with '/'
     * and is a real folder (getFilesDir() + "/"); contentSource is a folder, a
     * zip archive or a folder inside one (the APK's "assets"). False, with the
     * reason in the log, when either cannot be used. Called again without
     * {@link #nativeDestroy}, it ends the running game first.
     */
    public static native boolean nativeInit(String writableDir, String contentSource);

    /** A GL ES 2 context is current: the first time the game launches, later every GL object is made again. */
    public static native void nativeSurfaceCreated();

    /** The surface's size in pixels. */
    public static native void nativeSurfaceChanged(int width, int height);

    /** One frame of the real time since the previous one (clamped to 0.1 s). */
    public static native void nativeDrawFrame();

    /** One pointer in surface pixels, origin top left; action 0 down, 1 up, 2 move, 3 cancel. */
    public static native void nativeTouch(int action, int pointerId, float x, float y);

    /** The back key, pressed and released. */
    public static native void nativeBackKey();

    /** The activity goes to the background: the game's background step; frames advance nothing. */
    public static native void nativePause();

    /** The activity is in the foreground again. */
    public static native void nativeResume();

    /** onTrimMemory's level: what can be made again and is not on screen is dropped. */
    public static native void nativeTrimMemory(int level);

    /** The game's end and the engine's shut-down; nativeInit may follow in the same process. */
    public static native void nativeDestroy();

    /**
     * Any thread, any time (best before nativeInit): HTTPS peers are verified
     * against the CA certificates of this PEM file (a readable path, for
     * example one copied out of the app's assets into getFilesDir()) instead
     * of the system's store (/system/etc/security/cacerts). Null or "" goes
     * back to the system's store.
     */
    public static native void nativeSetCaBundle(String pemFile);
}
