package com.vantrel.quillora.test;

import com.vantrel.quillora.QuilloraActivity;
import com.vantrel.quillora.QuilloraEngine;
import com.vantrel.util.MoreManager;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The game as an Android app drives it, on a real JVM: the library loaded
 * with System.load, the view's calls made on a GL thread with a GL ES 2
 * context current, the activity's callbacks from other threads.
 *
 *     Scenario lifecycle LIB HELPER CONTENT WRITABLE             the whole life of the app, twice
 *     Scenario frames    LIB HELPER CONTENT WRITABLE java|native system|own
 *     Scenario inbound   LIB HELPER CONTENT WRITABLE             8 threads of callbacks during frames
 */
public final class Scenario {
    // The view's surface: a phone of another shape than the design's 720 x 1280.
    static final int WIDTH = 1080, HEIGHT = 2340;
    static final String GL_THREAD = "GLThread 7";

    static String library, content, writable;

    public static void main(String[] args) throws Exception {
        library = args[1];
        content = args[3];
        writable = args[4];
        System.load(args[2]);
        System.load(library);
        QuilloraActivity.setHost(new RecordingHost());
        switch (args[0]) {
            case "lifecycle": onGlThread(Scenario::lifecycle); break;
            case "frames": frames(args[5], args[6]); break;
            case "inbound": inbound(); break;
            case "ondemand": OnThePhone.onDemand(); break;
            case "paused": OnThePhone.paused(); break;
            case "background": OnThePhone.background(args); break;
            case "paintkill": OnThePhone.paintKill(); break;
            case "korean": OnThePhone.korean(); break;
            case "trim": OnThePhone.trim(); break;
            case "touches": OnThePhone.touches(); break;
            case "sound": OnThePhone.sound(args[5]); break;
            default: throw new IllegalArgumentException("unknown scenario " + args[0]);
        }
        System.out.println("scenario " + args[0] + " passed");
    }

    // ---- checks

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void checkEquals(Object expected, Object actual, String what) {
        if (!expected.equals(actual)) throw new AssertionError(what + "\n  expected: " + expected + "\n  actual:   " + actual);
    }

    interface Body {
        void run() throws Exception;
    }

    /** Runs body on a thread named as a GL view's, and waits; its failure is rethrown here. */
    static void onGlThread(Body body) throws Exception {
        Throwable[] failure = new Throwable[1];
        Thread gl = new Thread(() -> {
            try {
                check(NativeHelper.makeContextCurrent(), "no GL ES 2 context");
                body.run();
            } catch (Throwable t) {
                failure[0] = t;
            } finally {
                NativeHelper.releaseContext();
            }
        }, GL_THREAD);
        gl.start();
        gl.join();
        if (failure[0] instanceof Exception) throw (Exception) failure[0];
        if (failure[0] != null) throw new AssertionError(failure[0]);
    }

    /** Runs frames as a view does (one every few milliseconds) for the given real time. */
    static void run(double seconds) throws InterruptedException {
        long end = System.nanoTime() + (long) (seconds * 1e9);
        while (System.nanoTime() < end) {
            QuilloraEngine.nativeDrawFrame();
            Thread.sleep(4);
        }
    }

    /** Runs n frames, for work the game spreads over frames (the title's list, the board's tiles). */
    static void frames(int n) throws InterruptedException {
        for (int i = 0; i < n; i++) {
            QuilloraEngine.nativeDrawFrame();
            Thread.sleep(4);
        }
    }

    /** Runs frames until the game has called `name` `times` times in all; fails after 10 s. */
    static void runUntil(String name, int times) throws InterruptedException {
        long end = System.nanoTime() + 10_000_000_000L;
        while (Recorder.count(name) < times) {
            check(System.nanoTime() < end, "the game never called " + name + " " + times + " times: " + Recorder.foldedLines());
            QuilloraEngine.nativeDrawFrame();
            Thread.sleep(4);
        }
    }

    /** A tap at design point (x, y), y up: down, a frame, up, in surface pixels. */
    static void tap(float x, float y) throws InterruptedException {
        float px = x * WIDTH / 720f, py = (1280 - y) * HEIGHT / 1280f;
        QuilloraEngine.nativeTouch(0, 0, px, py);
        run(0.02);
        QuilloraEngine.nativeTouch(1, 0, px, py);
        run(0.02);
    }

    static byte[] file(String name) throws IOException {
        return Files.readAllBytes(new File(writable, name).toPath());
    }

    static int itemFileGold() throws IOException {
        return ByteBuffer.wrap(file("quilloraitem.dat")).order(ByteOrder.LITTLE_ENDIAN).getInt(0);
    }

    /** Cells of the bird picture's progress file not painted yet. */
    static int unpaintedCells() throws IOException {
        byte[] progress = file("1_400_001_1.tmp");
        int n = progress[0] & 0xff, colours = progress[2] & 0xff;
        checkEquals(3 + 3 * colours + n * n, progress.length, "progress file size");
        int count = 0;
        for (int i = 3 + 3 * colours; i < progress.length; i++) if (progress[i] == 33) count++;
        return count;
    }

    static void checkAllOnThread(String thread) {
        for (Recorder.Call call : Recorder.calls())
            checkEquals(thread, call.thread, "the thread of " + call.line());
    }

    /** Launch through the logo to the title screen; the calls the game made on the way. */
    static List<String> launchToTitle() throws InterruptedException {
        QuilloraEngine.nativeSurfaceCreated();
        QuilloraEngine.nativeSurfaceChanged(WIDTH, HEIGHT);
        runUntil("ump_getConsentOn", 1);  // the title screen asks when it is made
        return Recorder.foldedLines();
    }

    // ---- the whole life of the app

    static void lifecycle() throws Exception {
        // Unusable directories are refused, with the reason logged.
        String missing = writable + "missing/";
        File archive = new File(writable, "content.zip");
        Files.write(archive.toPath(), new byte[] {'P', 'K', 3, 4});
        check(!QuilloraEngine.nativeInit(missing, content), "a missing writable directory is refused");
        check(!QuilloraEngine.nativeInit(null, content), "a null writable directory is refused");
        check(!QuilloraEngine.nativeInit(writable, missing), "a missing content folder is refused");
        check(!QuilloraEngine.nativeInit(writable, writable), "a folder without a content pack is refused");
        check(!QuilloraEngine.nativeInit(writable, archive.getPath()), "a damaged archive is refused");
        archive.delete();
        // Before init nothing runs and nothing fails.
        QuilloraEngine.nativeDrawFrame();
        QuilloraEngine.nativeBackKey();
        QuilloraEngine.nativeSetCaBundle(writable + "no-such-bundle.pem");
        QuilloraEngine.nativeSetCaBundle(null);
        // Every callback of the activity reaches the library (each is dropped, and logged, before init).
        QuilloraActivity.setCountryLangVername("US".getBytes(), "en_US".getBytes(), "1.0".getBytes());
        QuilloraActivity.setChargePrices("$1".getBytes());
        QuilloraActivity.setReward(10);
        QuilloraActivity.setRewardAdGold(10);
        QuilloraActivity.setRewardAdLoaded();
        QuilloraActivity.setSavedData(1, 2, (byte) 3);
        QuilloraActivity.picPngData(0, new byte[] {1, 2}, 2);
        QuilloraActivity.galleryCancel();
        QuilloraActivity.setGooPlayMessage(new byte[] {1, 0});

        check(QuilloraEngine.nativeInit(writable, content), "nativeInit");
        // The activity sends its country, language and version (and here a purchase) right after init.
        Thread ui = new Thread(() -> {
            QuilloraActivity.setCountryLangVername("US".getBytes(), "en_US".getBytes(), "1.0".getBytes());
            QuilloraActivity.setCharge(50);
        }, "main-ui");
        ui.start();
        ui.join();

        RecordingHost.throwIn = "doBannerAdOn";
        checkEquals(Arrays.asList("agm_getLanguage ()Ljava/lang/String;", "ump_consentRequest ()V",
                                  "doGoldItemChanges (IIB)V 150 100 0",
                                  "ump_getConsentProcessEnd ()Z", "doAllAdOff ()V", "ump_getConsentOn ()Z"),
                    launchToTitle(), "the launch");
        checkEquals(10, Recorder.count("ump_getConsentProcessEnd"), "logo ticks polling the consent flow");
        checkEquals(150, itemFileGold(), "gold in the item file");
        for (String name : new String[] {"quillorainfo.dat", "quilloraitem.dat", "quillorauuid.dat", "quilloratype.dat",
                                         "quilloraaddi.dat"})
            check(new File(writable, name).isFile(), name + " written at the first launch");

        // The first picture, its tutorial closed, left through the save dialog.
        frames(120);  // the title's list is built over frames
        Recorder.clear();
        tap(180, 790);
        frames(90);   // the board's tiles are built over frames, then the tutorial opens
        run(0.4);
        tap(623, 1030);  // the tutorial's close button
        runUntil("doBannerAdOn", 1);
        QuilloraEngine.nativeBackKey();
        runUntil("doMiddleAdOn", 1);
        tap(560, 212);  // save and leave
        runUntil("ump_getConsentOn", 1);
        checkEquals(Arrays.asList("doBannerAdOn ()V", "doMiddleAdOn ()V", "doGoldItemChanges (IIB)V 150 100 0",
                                  "doAllAdOff ()V", "doFullAdOn ()V", "doAllAdOff ()V", "ump_getConsentOn ()Z"),
                    Recorder.foldedLines(), "the first board visit (doBannerAdOn throws, the game goes on)");
        RecordingHost.throwIn = "";
        int unpainted = unpaintedCells();

        // Again, zoomed in, painting one cell with colour 5.
        frames(120);
        Recorder.clear();
        tap(180, 790);
        runUntil("doBannerAdOn", 1);  // loaded
        tap(560, 268);  // zoom in, twice
        run(0.3);
        tap(560, 268);
        run(0.3);
        tap(648, 177);  // colour 5
        tap(30, 427);   // a cell numbered 5 at the left edge
        QuilloraEngine.nativeBackKey();
        runUntil("doMiddleAdOn", 1);
        tap(560, 212);
        runUntil("ump_getConsentOn", 1);
        checkEquals(unpainted - 1, unpaintedCells(), "one more cell painted and saved");

        // Background: frames advance nothing; foreground goes on.
        QuilloraEngine.nativeTrimMemory(60);
        QuilloraEngine.nativeSurfaceCreated();  // a second context: logged as replaced
        Recorder.clear();
        QuilloraEngine.nativePause();
        run(0.3);
        QuilloraEngine.nativeResume();
        run(0.3);
        checkAllOnThread(GL_THREAD);
        QuilloraEngine.nativeDestroy();

        // A callback after the end is dropped; the library starts again in the same process.
        Thread late = new Thread(() -> QuilloraActivity.setCharge(1000), "late-ui");
        late.start();
        late.join();
        check(QuilloraEngine.nativeInit(writable, content), "nativeInit again");
        Recorder.clear();
        QuilloraEngine.nativeSurfaceCreated();
        QuilloraEngine.nativeSurfaceChanged(WIDTH, HEIGHT);
        run(0.35);
        int ticks = Recorder.count("ump_getConsentProcessEnd");
        check(ticks >= 1 && ticks < 10, "the logo ticks before the pause: " + ticks);
        QuilloraEngine.nativePause();
        run(1.2);
        checkEquals(ticks, Recorder.count("ump_getConsentProcessEnd"), "logo ticks while paused");
        QuilloraEngine.nativeResume();
        runUntil("ump_getConsentOn", 1);
        checkEquals(Arrays.asList("agm_getLanguage ()Ljava/lang/String;", "ump_consentRequest ()V",
                                  "ump_getConsentProcessEnd ()Z", "doAllAdOff ()V", "ump_getConsentOn ()Z"),
                    Recorder.foldedLines(), "the second launch");
        checkEquals(10, Recorder.count("ump_getConsentProcessEnd"), "logo ticks of the second launch");
        checkAllOnThread(GL_THREAD);
        QuilloraEngine.nativeDestroy();
        checkEquals(150, itemFileGold(), "gold after the dropped late callback");

        // A start with another writable directory saves there, from the defaults.
        File other = new File(writable, "other/");
        check(other.mkdir(), "a second writable directory");
        check(QuilloraEngine.nativeInit(other.getPath() + "/", content), "nativeInit with another directory");
        QuilloraEngine.nativeSurfaceCreated();
        run(0.1);
        byte[] gold = Files.readAllBytes(new File(other, "quilloraitem.dat").toPath());
        checkEquals(100, ByteBuffer.wrap(gold).order(ByteOrder.LITTLE_ENDIAN).getInt(0), "default gold in the new directory");
        QuilloraEngine.nativeDestroy();
    }

    // ---- frames from a Java or a native thread, with the classes in either loader

    static void frames(String thread, String loader) throws Exception {
        boolean own = QuilloraActivity.class.getClassLoader() != ClassLoader.getSystemClassLoader();
        checkEquals(loader.equals("own"), own, "the activity's class loader is the " + loader + " one");
        check(QuilloraEngine.nativeInit(writable, content), "nativeInit");
        String expectedThread;
        if (thread.equals("java")) {
            onGlThread(() -> {
                launchToTitle();
                QuilloraEngine.nativeDestroy();
            });
            expectedThread = GL_THREAD;
        } else {
            checkEquals("", NativeHelper.driveOnNativeThread(library, 2.5, WIDTH, HEIGHT),
                        "the native thread's run");
            expectedThread = "quillora-native";  // attached by the library
        }
        List<String> lines = Recorder.foldedLines();
        checkEquals(Arrays.asList("agm_getLanguage ()Ljava/lang/String;", "ump_consentRequest ()V",
                                  "ump_getConsentProcessEnd ()Z", "doAllAdOff ()V", "ump_getConsentOn ()Z"),
                    lines, "the calls of a launch to the title screen");
        checkAllOnThread(expectedThread);
    }

    // ---- callbacks from 8 threads while frames run

    /**
     * Started threads "host-0".. that each call setCharge(t + 1) and
     * setRewardAdGold(2) in turn, perThread calls in all; addedGold is what
     * they add together.
     */
    static List<Thread> startSenders(int threads, int perThread) {
        List<Thread> senders = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            final int gold = t + 1;
            senders.add(new Thread(() -> {
                for (int i = 0; i < perThread; i++) {
                    if (i % 2 == 0) QuilloraActivity.setCharge(gold);
                    else QuilloraActivity.setRewardAdGold(2);
                }
            }, "host-" + t));
        }
        for (Thread sender : senders) sender.start();
        return senders;
    }

    static int addedGold(int threads, int perThread) {
        int added = 0;
        for (int t = 0; t < threads; t++) added += (perThread / 2) * (t + 1) + (perThread / 2) * 2;
        return added;
    }

    static void inbound() throws Exception {
        check(QuilloraEngine.nativeInit(writable, content), "nativeInit");
        final int threads = 8, perThread = 50;
        onGlThread(() -> {
            launchToTitle();
            Recorder.clear();
            List<Thread> senders = startSenders(threads, perThread);
            while (senders.stream().anyMatch(Thread::isAlive)) run(0.01);
            for (Thread sender : senders) sender.join();
            run(0.1);
            // The installed-package callback of the more-games class reaches the game too.
            checkEquals(0, MoreManager.NativeInstallPackage("com.vantrel.other"), "NativeInstallPackage");
            run(0.05);
            QuilloraEngine.nativeDestroy();
        });
        int expected = 100 + addedGold(threads, perThread);
        List<Recorder.Call> reports = new ArrayList<>();
        for (Recorder.Call call : Recorder.calls())
            if (call.name.equals("doGoldItemChanges")) reports.add(call);
        // The reports of one frame's callbacks come as one, with the gold the item file holds.
        check(!reports.isEmpty() && reports.size() <= threads * perThread,
              "between one report and one per callback: " + reports.size());
        int last = 0;
        for (Recorder.Call call : reports) {
            int gold = Integer.parseInt(call.args.split(" ")[0]);
            check(gold > last, "gold only grows: " + last + " then " + gold);
            last = gold;
        }
        checkEquals(expected, last, "the gold reported last");
        checkEquals(expected, itemFileGold(), "the gold in the item file");
        checkAllOnThread(GL_THREAD);
    }
}
