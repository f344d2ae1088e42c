package com.vantrel.quillora;

import java.util.HashMap;
import java.util.Map;

/**
 * The game's two sound effects on the phone. The native library calls the
 * static methods below (by name and signature, on the GL thread); they hand
 * the effects to the {@link Output} the app installs, on Android a
 * {@code SoundPoolOutput} (the platform's SoundPool decodes each short effect
 * once and mixes them on every device). Without an output nothing plays and
 * nothing fails. The game decides whether to play (its sound setting) and at
 * which volume; pause and resume follow the activity.
 *
 * <pre>
 *     QuilloraSound.setOutput(new SoundPoolOutput(getAssets()));   // onCreate, before nativeInit
 * </pre>
 */
public final class QuilloraSound {
    /** Where the effects go: a sound id per loaded file, played at a volume of 0 to 1. */
    public interface Output {
        /** Loads the effect at the engine's full path; an id above 0, or 0 when it cannot be played. */
        int load(String fullPath);

        void play(int soundId, float volume);

        void unload(int soundId);

        void pauseAll();

        void resumeAll();

        /** The game has ended: everything the output holds goes. */
        void release();
    }

    private static Output output;
    private static final Map<String, Integer> loaded = new HashMap<>();

    private QuilloraSound() {}

    /** Installs the output (null: none). Any thread. */
    public static synchronized void setOutput(Output newOutput) {
        output = newOutput;
        loaded.clear();
    }

    // ---- called by the native library

    /** (Ljava/lang/String;)Z: preloads an effect; false when it cannot be played. */
    public static synchronized boolean load(String fullPath) {
        if (output == null || fullPath == null) return false;
        Integer id = loaded.get(fullPath);
        if (id == null) {
            int made = output.load(fullPath);
            if (made <= 0) return false;
            id = made;
            loaded.put(fullPath, id);
        }
        return true;
    }

    /** (Ljava/lang/String;I)V: plays a loaded effect once at volume/1000. */
    public static synchronized void play(String fullPath, int volumeThousandths) {
        Integer id = loaded.get(fullPath);
        if (output == null || id == null) return;
        output.play(id, Math.max(0, Math.min(1000, volumeThousandths)) / 1000f);
    }

    /** (Ljava/lang/String;)V */
    public static synchronized void unload(String fullPath) {
        Integer id = loaded.remove(fullPath);
        if (output != null && id != null) output.unload(id);
    }

    /** ()V: the activity went to the background. */
    public static synchronized void pauseAll() {
        if (output != null) output.pauseAll();
    }

    /** ()V: the activity is in the foreground again. */
    public static synchronized void resumeAll() {
        if (output != null) output.resumeAll();
    }

    /** ()V: the game has ended (nativeDestroy). */
    public static synchronized void release() {
        loaded.clear();
        if (output != null) output.release();
    }
}
