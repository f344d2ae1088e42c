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
 *
 * <p>Frames on demand: after each {@link #nativeDrawFrame} the view asks
 * {@link #nativeNextFrameMillis} when the next frame is needed, and the
 * library calls {@link #requestFrame} (from any thread) when something that
 * needs a frame arrives between them; {@link QuilloraView} does both.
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

    /**
     * After a frame: milliseconds until the engine needs the next one; 0 at
     * once, -1 only after input or a {@link #requestFrame}.
     */
    public static native int nativeNextFrameMillis();

    /** One pointer in surface pixels, origin top left; action 0 down, 1 up, 2 move, 3 cancel. */
    public static native void nativeTouch(int action, int pointerId, float x, float y);

    /**
     * Every pointer of one motion event at once, so that a pinch moves in one
     * step: ids[i] at (xs[i], ys[i]) in surface pixels; action as for
     * {@link #nativeTouch}. The arrays are copied; pointers past the shortest
     * array and positions that are not finite are left out.
     */
    public static native void nativeTouches(int action, int[] ids, float[] xs, float[] ys);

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

    private static volatile Runnable frameRequester;

    /** Who {@link #requestFrame} asks for a frame (the view's requestRender); null for nobody. Any thread. */
    public static void setFrameRequester(Runnable requester) {
        frameRequester = requester;
    }

    /**
     * Called by the library, from any thread, when a frame is needed outside
     * the engine's own schedule (a callback arrived, work was posted).
     */
    public static void requestFrame() {
        Runnable requester = frameRequester;
        if (requester != null) requester.run();
    }
}
