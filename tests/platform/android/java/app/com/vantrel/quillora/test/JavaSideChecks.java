package com.vantrel.quillora.test;

import com.vantrel.quillora.FramePacer;
import com.vantrel.quillora.GlThreadSteps;
import com.vantrel.quillora.QuilloraSound;
import com.vantrel.quillora.TouchBatch;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The plain-Java parts of the shipped view on a desktop JVM, without the
 * native library: when the pacer asks for frames, what a motion event sends,
 * and what the sound class hands its output.
 */
public final class JavaSideChecks {
    private JavaSideChecks() {}

    static void checkEquals(Object expected, Object actual, String what) {
        if (!expected.equals(actual)) throw new AssertionError(what + "\n  expected: " + expected + "\n  actual:   " + actual);
    }

    public static void main(String[] args) {
        pacer();
        touches();
        steps();
        sound();
        System.out.println("java side checks passed");
        System.out.println("JVM-TEST MAIN RETURNED");
    }

    static void pacer() {
        List<String> asked = new ArrayList<>();
        FramePacer pacer = new FramePacer(new FramePacer.Frames() {
            @Override public void requestNow() { asked.add("now"); }
            @Override public void requestLater(long millis) { asked.add("later " + millis); }
            @Override public void cancelLater() { asked.add("cancel"); }
        });
        Object[][] cases = {
            {0, Arrays.asList("cancel", "now")},      // something runs: the next frame at once
            {100, Arrays.asList("later 100")},        // the logo's next tick
            {-1, Arrays.asList("cancel")},            // idle: nothing until input
        };
        for (Object[] c : cases) {
            asked.clear();
            pacer.frameDrawn((Integer) c[0]);
            checkEquals(c[1], asked, "after a frame answered " + c[0]);
        }
        asked.clear();
        pacer.wake();
        checkEquals(Arrays.asList("now"), asked, "a request of the library");
    }

    static String describe(TouchBatch b) {
        if (b == null) return "none";
        StringBuilder s = new StringBuilder("action " + b.action);
        for (int i = 0; i < b.ids.length; i++) s.append(" ").append(b.ids[i]).append("@").append(b.xs[i]).append(",").append(b.ys[i]);
        return s.toString();
    }

    static void touches() {
        int[] ids = {3, 7};
        float[] xs = {10, 20}, ys = {30, 40};
        Object[][] cases = {
            {0, 0, "action 0 3@10.0,30.0"},                 // ACTION_DOWN: the first finger
            {5, 1, "action 0 7@20.0,40.0"},                 // ACTION_POINTER_DOWN: the second alone
            {2, 0, "action 2 3@10.0,30.0 7@20.0,40.0"},     // ACTION_MOVE: both at once (one pinch step)
            {6, 0, "action 1 3@10.0,30.0"},                 // ACTION_POINTER_UP: the first lifts
            {1, 0, "action 1 3@10.0,30.0"},                 // ACTION_UP
            {3, 0, "action 3 3@10.0,30.0 7@20.0,40.0"},     // ACTION_CANCEL: every pointer
            {7, 0, "none"},                                 // ACTION_HOVER_MOVE: not the game's
            {5, 2, "none"},                                 // an index past the pointers
        };
        for (Object[] c : cases)
            checkEquals(c[2], describe(TouchBatch.of((Integer) c[0], (Integer) c[1], ids, xs, ys)),
                        "masked action " + c[0] + " index " + c[1]);
    }

    static void steps() {
        // A GL thread that runs queued calls a moment later: the step returns after the call ran.
        java.util.concurrent.ExecutorService gl = java.util.concurrent.Executors.newSingleThreadExecutor();
        GlThreadSteps steps = new GlThreadSteps(call -> gl.execute(() -> {
            try {
                Thread.sleep(50);
            } catch (InterruptedException e) {
                throw new AssertionError(e);
            }
            call.run();
        }));
        boolean[] ran = {false};
        checkEquals(true, steps.runAndWait(() -> ran[0] = true, 5000), "the step reports that it ran");
        checkEquals(true, ran[0], "the call ran before the step returned");
        gl.shutdown();
        // A GL thread that has ended never runs it: the wait is bounded.
        GlThreadSteps gone = new GlThreadSteps(call -> {});
        long start = System.nanoTime();
        checkEquals(false, gone.runAndWait(() -> {}, 100), "an ended GL thread");
        check((System.nanoTime() - start) < 2_000_000_000L, "the wait ends");
    }

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void sound() {
        RecordingSound out = new RecordingSound();
        checkEquals(false, QuilloraSound.load("/pack/snd/button.mp3"), "no output: nothing loads");
        QuilloraSound.setOutput(out);
        checkEquals(true, QuilloraSound.load("/pack/snd/button.mp3"), "loaded");
        checkEquals(true, QuilloraSound.load("/pack/snd/button.mp3"), "loaded once");
        QuilloraSound.play("/pack/snd/button.mp3", 500);
        QuilloraSound.play("/pack/snd/popup.mp3", 500);  // never loaded: nothing plays
        QuilloraSound.play("/pack/snd/button.mp3", 1500);
        QuilloraSound.pauseAll();
        QuilloraSound.resumeAll();
        QuilloraSound.unload("/pack/snd/button.mp3");
        QuilloraSound.play("/pack/snd/button.mp3", 500);
        QuilloraSound.release();
        checkEquals(Arrays.asList("load snd/button.mp3", "play snd/button.mp3 0.5", "play snd/button.mp3 1.0", "pauseAll",
                                  "resumeAll", "unload snd/button.mp3", "release"),
                    out.calls(), "what the output got");
        QuilloraSound.setOutput(null);
    }
}
