package com.vantrel.quillora;

/**
 * When a view that draws on demand (RENDERMODE_WHEN_DIRTY) asks for its next
 * frame: after each frame the engine says (QuilloraEngine.nativeNextFrameMillis)
 * at once, after a delay, or not until something arrives; input and the
 * library's own requests ({@link QuilloraEngine#requestFrame}) ask at once.
 * A delayed request is replaced by the next answer, so only the engine's
 * latest plan stands. Plain Java: {@code QuilloraView} gives it the view's
 * requestRender and its postDelayed.
 */
public final class FramePacer {
    /** How the view asks for a frame. */
    public interface Frames {
        /** A frame soon (GLSurfaceView.requestRender); any thread. */
        void requestNow();

        /** A frame after `millis`, replacing a delayed request still waiting. */
        void requestLater(long millis);

        /** The delayed request still waiting, if any, is dropped. */
        void cancelLater();
    }

    private final Frames frames;

    public FramePacer(Frames frames) {
        this.frames = frames;
    }

    /** After a frame, on the GL thread: the engine's answer (0 at once, > 0 after so many ms, -1 not until asked). */
    public void frameDrawn(int nextMillis) {
        if (nextMillis == 0) {
            frames.cancelLater();
            frames.requestNow();
        } else if (nextMillis > 0) {
            frames.requestLater(nextMillis);
        } else {
            frames.cancelLater();
        }
    }

    /** Input or a request of the library arrived (any thread): a frame soon. */
    public void wake() {
        frames.requestNow();
    }
}
