package com.vantrel.quillora.test;

import static com.vantrel.quillora.test.Scenario.check;
import static com.vantrel.quillora.test.Scenario.checkEquals;

import com.vantrel.quillora.QuilloraActivity;
import com.vantrel.quillora.QuilloraEngine;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.TreeMap;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The game on a phone while it runs and while it sleeps, driven as the
 * shipped view drives it:
 *
 *     ondemand    the same road drawing every frame and drawing only when asked: same calls and files,
 *                 far fewer frames on an idle title
 *     paused      purchases while paused reach the item file without a frame; 8 threads across pause and resume
 *     background  paint, pause, the process killed (a child JVM halts), start again: the cells are there
 *     paintkill   the child's part of background
 *     korean      the agreement scene's back key ends the engine, which asks the activity to finish
 *     trim        a trim without the GL context current makes no GL call; the textures go at the next frame
 *     touches     every pointer of a motion event in one call, non-finite positions dropped
 *     sound on|off the effects reach the Java side's sound output: loaded at launch, played at clicks and
 *                 popups at the game's volume (none with the sound setting off), paused, resumed, released
 */
final class OnThePhone {
    private OnThePhone() {}

    static final int WIDTH = Scenario.WIDTH, HEIGHT = Scenario.HEIGHT;

    // ---- a view's frame loop: every frame, or only when the engine asks

    /** Drives frames as a GLSurfaceView would: continuously, or RENDERMODE_WHEN_DIRTY with the engine's answers. */
    static final class View {
        final boolean onDemand;
        final AtomicBoolean requested = new AtomicBoolean(true);
        long nextAt = 0;  // System.nanoTime() of the next frame the engine asked for; -1 none
        int drawn = 0;

        View(boolean onDemand) {
            this.onDemand = onDemand;
            QuilloraEngine.setFrameRequester(() -> requested.set(true));
        }

        /** Runs the loop for the given real time. */
        void run(double seconds) throws InterruptedException {
            long end = System.nanoTime() + (long) (seconds * 1e9);
            while (System.nanoTime() < end) step();
        }

        /** One turn: a frame when one is due (every 4 ms when drawing continuously), else a short sleep. */
        void step() throws InterruptedException {
            long now = System.nanoTime();
            boolean due = !onDemand || requested.getAndSet(false) || (nextAt >= 0 && now >= nextAt);
            if (!due) {
                Thread.sleep(1);
                return;
            }
            QuilloraEngine.nativeDrawFrame();
            drawn++;
            int millis = QuilloraEngine.nativeNextFrameMillis();
            // A frame wanted at once still waits for the display's next refresh.
            nextAt = millis < 0 ? -1 : System.nanoTime() + Math.max(4, millis) * 1_000_000L;
            Thread.sleep(onDemand ? 0 : 4);
        }

        void runUntil(String name, int times) throws InterruptedException {
            long end = System.nanoTime() + 15_000_000_000L;
            while (Recorder.count(name) < times) {
                check(System.nanoTime() < end, "the game never called " + name + " " + times + " times: " + Recorder.foldedLines());
                step();
            }
        }

        /** Frames until the engine needs none at once (the title's list and the board's tiles are built over frames). */
        void settle() throws InterruptedException {
            long end = System.nanoTime() + 15_000_000_000L;
            do {
                check(System.nanoTime() < end, "the engine never settled");
                QuilloraEngine.nativeDrawFrame();
                drawn++;
            } while (QuilloraEngine.nativeNextFrameMillis() == 0);
            nextAt = -1;
        }

        /** An input event: the view queues it and asks for a frame. */
        void input(Runnable event) {
            event.run();
            requested.set(true);
        }

        /** A tap at design point (x, y), y up: down, frames for 20 ms, up, frames for 20 ms. */
        void tap(float x, float y) throws InterruptedException {
            float px = x * WIDTH / 720f, py = (1280 - y) * HEIGHT / 1280f;
            input(() -> QuilloraEngine.nativeTouch(0, 0, px, py));
            run(0.02);
            input(() -> QuilloraEngine.nativeTouch(1, 0, px, py));
            run(0.02);
        }

        void backKey() {
            input(QuilloraEngine::nativeBackKey);
        }
    }

    static void launch(View view) throws InterruptedException {
        QuilloraEngine.nativeSurfaceCreated();
        QuilloraEngine.nativeSurfaceChanged(WIDTH, HEIGHT);
        view.runUntil("ump_getConsentOn", 1);  // the title screen asks when it is made
    }

    /** From the title: the first picture, its tutorial closed, zoomed in twice, one cell of colour 5 painted. */
    static void paintOneCell(View view) throws InterruptedException {
        openFirstPicture(view);
        view.tap(560, 268);  // zoom in, twice
        view.run(0.3);
        view.tap(560, 268);
        view.run(0.3);
        view.tap(648, 177);  // colour 5
        view.tap(30, 427);   // a cell numbered 5 at the left edge
        view.settle();
    }

    /** From the title: the first picture, loaded, its tutorial (shown until closed once) closed. */
    static void openFirstPicture(View view) throws InterruptedException {
        view.settle();
        int banners = Recorder.count("doBannerAdOn");
        view.tap(180, 790);
        view.settle();  // the board's tiles are built over frames
        view.run(0.4);
        // The banner comes when the board shows, or once the tutorial over it is closed.
        if (Recorder.count("doBannerAdOn") == banners) view.tap(623, 1030);  // the tutorial's close button
        view.runUntil("doBannerAdOn", banners + 1);
    }

    /** Leaves the board through its save dialog and waits for the title. */
    static void saveAndLeave(View view) throws InterruptedException {
        int titles = Recorder.count("ump_getConsentOn");
        int dialogs = Recorder.count("doMiddleAdOn");
        view.backKey();
        view.runUntil("doMiddleAdOn", dialogs + 1);
        view.tap(560, 212);  // save and leave
        view.runUntil("ump_getConsentOn", titles + 1);
    }

    static TreeMap<String, String> files(File dir) throws IOException {
        TreeMap<String, String> out = new TreeMap<>();
        for (File f : dir.listFiles()) {
            // The player identifier is new at every first launch.
            if (f.isFile() && !f.getName().equals("quillorauuid.dat"))
                out.put(f.getName(), Arrays.toString(Files.readAllBytes(f.toPath())));
        }
        return out;
    }

    // ---- frames on demand

    static final class Road {
        List<String> calls;
        TreeMap<String, String> files;
        int idleTitleFrames;
    }

    static Road road(boolean onDemand) throws Exception {
        File dir = new File(Scenario.writable, onDemand ? "demand" : "every");
        check(dir.mkdir(), "a writable directory for the road");
        check(QuilloraEngine.nativeInit(dir.getPath() + "/", Scenario.content), "nativeInit");
        Recorder.clear();
        Road road = new Road();
        Scenario.onGlThread(() -> {
            View view = new View(onDemand);
            launch(view);
            view.settle();
            int before = view.drawn;
            view.run(2.0);  // the player looks at the title
            road.idleTitleFrames = view.drawn - before;
            paintOneCell(view);
            saveAndLeave(view);
            view.settle();
            QuilloraEngine.nativeDestroy();
        });
        road.calls = Recorder.foldedLines();
        road.files = files(dir);
        return road;
    }

    static void onDemand() throws Exception {
        Road every = road(false);
        Road demand = road(true);
        checkEquals(every.calls, demand.calls, "the calls to the host, drawing only when asked");
        checkEquals(every.files, demand.files, "the files written, drawing only when asked");
        check(every.files.containsKey("1_400_001_1.tmp"), "the painted picture was saved");
        System.out.println("frames on an idle title for 2 s: " + every.idleTitleFrames + " drawing every frame, "
                           + demand.idleTitleFrames + " drawing when asked");
        check(every.idleTitleFrames > 200, "drawing every frame draws all the time: " + every.idleTitleFrames);
        check(demand.idleTitleFrames <= 2, "an idle title draws nothing: " + demand.idleTitleFrames);
    }

    // ---- purchases while paused

    static void paused() throws Exception {
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit");
        // Before the first surface: the purchase is in the item file at once.
        Thread early = new Thread(() -> QuilloraActivity.setCharge(20), "store-early");
        early.start();
        early.join();
        waitForGold(120, "a purchase before the first surface");
        final int threads = 8, perThread = 50;
        Scenario.onGlThread(() -> {
            View view = new View(true);
            launch(view);
            view.settle();
            Recorder.clear();
            QuilloraEngine.nativePause();
            Thread store = new Thread(() -> QuilloraActivity.setCharge(500), "store");
            store.start();
            store.join();
            waitForGold(620, "a purchase while paused, without a frame");
            checkEquals(0, Recorder.count("doGoldItemChanges"), "reports wait for the GL thread");

            // Callbacks from 8 threads, while paused and on after the resume.
            List<Thread> senders = Scenario.startSenders(threads, perThread);
            Thread.sleep(2);
            QuilloraEngine.nativeResume();
            while (senders.stream().anyMatch(Thread::isAlive)) view.run(0.01);
            for (Thread sender : senders) sender.join();
            view.run(0.1);
            QuilloraEngine.nativeDestroy();
        });
        int expected = 620 + Scenario.addedGold(threads, perThread);
        List<Integer> reported = new ArrayList<>();
        for (Recorder.Call call : Recorder.calls())
            if (call.name.equals("doGoldItemChanges")) reported.add(Integer.parseInt(call.args.split(" ")[0]));
        // One report for each frame's changes, once they are on disk.
        check(!reported.isEmpty() && reported.size() <= 1 + threads * perThread, "reports: " + reported.size());
        for (int i = 1; i < reported.size(); i++)
            check(reported.get(i) > reported.get(i - 1), "gold only grows: " + reported.get(i - 1) + " then " + reported.get(i));
        checkEquals(expected, reported.get(reported.size() - 1), "the gold reported last");
        checkEquals(expected, Scenario.itemFileGold(), "the gold in the item file");
        Scenario.checkAllOnThread(Scenario.GL_THREAD);
    }

    static void waitForGold(int gold, String what) throws Exception {
        long end = System.nanoTime() + 1_000_000_000L;
        while (System.nanoTime() < end) {
            if (new File(Scenario.writable, "quilloraitem.dat").isFile() && Scenario.itemFileGold() == gold) return;
            Thread.sleep(10);
        }
        checkEquals(gold, Scenario.itemFileGold(), what + ": the item file within a second");
    }

    // ---- painting survives the background and a kill

    static int unpaintedIn(File progress) throws IOException {
        byte[] bytes = Files.readAllBytes(progress.toPath());
        int colours = bytes[2] & 0xff, count = 0;
        for (int i = 3 + 3 * colours; i < bytes.length; i++) if (bytes[i] == 33) count++;
        return count;
    }

    /** The child: paints, goes to the background, and is killed the moment the step returns. */
    static void paintKill() throws Exception {
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit");
        Scenario.onGlThread(() -> {
            View view = new View(true);
            launch(view);
            paintOneCell(view);
            QuilloraEngine.nativePause();
            System.out.flush();
            // Killed in the background as a phone kills: SIGKILL, no end steps, no exit handlers.
            new ProcessBuilder("kill", "-9", Long.toString(ProcessHandle.current().pid())).start().waitFor();
            Thread.sleep(10_000);
            throw new AssertionError("still alive after SIGKILL");
        });
    }

    static void background(String[] launcherArgs) throws Exception {
        List<String> child = new ArrayList<>(Arrays.asList(
            System.getProperty("java.home") + "/bin/java", "-Xcheck:jni",
            "-Djava.library.path=" + System.getProperty("java.library.path"),
            "-cp", System.getProperty("java.class.path"), "com.vantrel.quillora.launch.Launcher", "system", "-",
            "paintkill"));
        child.addAll(Arrays.asList(launcherArgs).subList(1, 5));
        Process process = new ProcessBuilder(child).inheritIO().start();
        checkEquals(128 + 9, process.waitFor(), "the child's end: killed");

        File progress = new File(Scenario.writable, "1_400_001_1.tmp");
        check(progress.isFile(), "the progress file was written by the background step");
        int start = unpaintedIn(new File(Scenario.content, "default/1_400_001_1.tmp"));
        checkEquals(start - 1, unpaintedIn(progress), "the cell painted before the pause");

        // Started again, the board opens on what was painted and keeps it.
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit again");
        Scenario.onGlThread(() -> {
            View view = new View(true);
            launch(view);
            openFirstPicture(view);
            view.settle();
            QuilloraEngine.nativePause();  // nothing changed: the file stays as it was
            checkEquals(start - 1, unpaintedIn(progress), "after the second background step");
            QuilloraEngine.nativeResume();
            saveAndLeave(view);
            QuilloraEngine.nativeDestroy();
        });
        checkEquals(start - 1, unpaintedIn(progress), "reopened and left");
    }

    // ---- the engine's own end

    static void korean() throws Exception {
        RecordingHost.language = "ko";
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit");
        Scenario.onGlThread(() -> {
            View view = new View(true);
            QuilloraEngine.nativeSurfaceCreated();
            QuilloraEngine.nativeSurfaceChanged(WIDTH, HEIGHT);
            view.run(0.5);
            checkEquals(0, Recorder.count("ump_consentRequest"), "the agreement scene comes first");
            view.backKey();
            view.run(0.3);
            checkEquals(1, Recorder.count("doExit"), "the engine's end asks the activity to finish");
            view.run(0.2);
            checkEquals(1, Recorder.count("doExit"), "once");
            QuilloraEngine.nativeDestroy();
        });
        checkEquals(1, Recorder.count("doExit"), "nothing more after nativeDestroy");
        Scenario.checkAllOnThread(Scenario.GL_THREAD);
    }

    // ---- trimming while the UI is hidden

    static void trim() throws Exception {
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit");
        Scenario.onGlThread(() -> {
            View view = new View(true);
            launch(view);
            view.settle();
            int before = NativeHelper.liveTextures(4096);
            // (A surfaceless context has no window to draw into: its frames leave
            // GL_INVALID_FRAMEBUFFER_OPERATION, which says nothing about the trim.)
            NativeHelper.glError();
            check(NativeHelper.unbindContext(), "the context unbound");
            QuilloraEngine.nativeTrimMemory(40);
            check(NativeHelper.bindContext(), "the context bound again");
            checkEquals(0, NativeHelper.glError(), "no GL error from the trim");
            checkEquals(before, NativeHelper.liveTextures(4096), "no texture deleted without the context");
            view.settle();
            int after = NativeHelper.liveTextures(4096);
            check(after < before, "the textures of the forgotten images go at the next frame: " + before + " then " + after);
            System.out.println("live textures: " + before + " before the trim, " + after + " after the next frame");
            QuilloraEngine.nativeDestroy();
        });
    }

    // ---- sound

    static void sound(String setting) throws Exception {
        RecordingSound out = new RecordingSound();
        com.vantrel.quillora.QuilloraSound.setOutput(out);
        boolean on = setting.equals("on");
        // The info file: reserved, sound, review, finished count, reserved x2.
        Files.write(new File(Scenario.writable, "quillorainfo.dat").toPath(), new byte[] {0, (byte) (on ? 1 : 0), 0, 0, 0, 0});
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit");
        Scenario.onGlThread(() -> {
            View view = new View(true);
            launch(view);
            checkEquals(Arrays.asList("load snd/button.mp3", "load snd/popup.mp3"), out.calls(), "preloaded at launch");
            openFirstPicture(view);
            saveAndLeave(view);  // a click, the dialog popping up, a click
            QuilloraEngine.nativePause();
            QuilloraEngine.nativeResume();
            QuilloraEngine.nativeDestroy();
        });
        List<String> calls = out.calls();
        System.out.println("sound " + setting + ": " + calls);
        List<String> plays = new ArrayList<>();
        for (String call : calls) if (call.startsWith("play ")) plays.add(call);
        if (on) {
            check(plays.contains("play snd/button.mp3 0.5"), "a click at volume 0.5: " + calls);
            check(plays.contains("play snd/popup.mp3 0.5"), "a popup at volume 0.5: " + calls);
            for (String play : plays) check(play.endsWith(" 0.5"), "every effect at volume 0.5: " + play);
        } else {
            checkEquals(new ArrayList<String>(), plays, "nothing plays with the sound off");
        }
        int pause = calls.indexOf("pauseAll"), resume = calls.indexOf("resumeAll");
        check(pause > 0 && resume > pause, "paused with the activity, resumed with it: " + calls);
        checkEquals("release", calls.get(calls.size() - 1), "released at the end");
    }

    // ---- touches at once

    static void touches() throws Exception {
        check(QuilloraEngine.nativeInit(Scenario.writable, Scenario.content), "nativeInit");
        Scenario.onGlThread(() -> {
            View view = new View(true);
            launch(view);
            paintOneCell(view);
            // A pinch on the board: both fingers down, moved apart in single events, up.
            int[] ids = {0, 1};
            float cx = WIDTH / 2f, cy = HEIGHT / 2f;
            view.input(() -> QuilloraEngine.nativeTouches(0, ids, new float[] {cx - 100, cx + 100}, new float[] {cy, cy}));
            for (int step = 1; step <= 5; step++) {
                float d = 100 + 40 * step;
                view.input(() -> QuilloraEngine.nativeTouches(2, ids, new float[] {cx - d, cx + d}, new float[] {cy, cy}));
                view.run(0.02);
            }
            // A non-finite position is dropped, the finite pointer goes through; arrays of unequal length are cut.
            view.input(() -> QuilloraEngine.nativeTouches(2, ids, new float[] {Float.NaN, cx + 300}, new float[] {cy, cy}));
            view.input(() -> QuilloraEngine.nativeTouches(2, new int[] {0, 1, 2}, new float[] {cx - 300, cx + 300}, new float[] {cy}));
            view.input(() -> QuilloraEngine.nativeTouches(1, ids, new float[] {cx - 300, cx + 300}, new float[] {cy, cy}));
            view.input(() -> QuilloraEngine.nativeTouches(1, new int[0], new float[0], new float[0]));
            view.settle();
            saveAndLeave(view);
            QuilloraEngine.nativeDestroy();
        });
    }
}
