package com.vantrel.quillora.test;

import com.vantrel.quillora.QuilloraSound;
import java.util.ArrayList;
import java.util.List;

/** A sound output that records what reaches it ("load snd/button.mp3", "play 1 0.5", "pauseAll", ...). */
public final class RecordingSound implements QuilloraSound.Output {
    private final List<String> calls = new ArrayList<>();
    private final List<String> paths = new ArrayList<>();

    public synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    /** The effect file of a sound id ("snd/button.mp3"). */
    public synchronized String pathOf(int id) {
        return paths.get(id - 1);
    }

    @Override public synchronized int load(String fullPath) {
        String name = fullPath.substring(fullPath.lastIndexOf("snd/"));
        paths.add(name);
        calls.add("load " + name);
        return paths.size();
    }

    @Override public synchronized void play(int soundId, float volume) { calls.add("play " + pathOf(soundId) + " " + volume); }
    @Override public synchronized void unload(int soundId) { calls.add("unload " + pathOf(soundId)); }
    @Override public synchronized void pauseAll() { calls.add("pauseAll"); }
    @Override public synchronized void resumeAll() { calls.add("resumeAll"); }
    @Override public synchronized void release() { calls.add("release"); }
}
