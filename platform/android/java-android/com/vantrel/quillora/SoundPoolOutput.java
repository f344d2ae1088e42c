package com.vantrel.quillora;

import android.content.res.AssetFileDescriptor;
import android.content.res.AssetManager;
import android.media.AudioAttributes;
import android.media.SoundPool;
import java.io.IOException;

/**
 * The game's effects through the platform's SoundPool: each effect is
 * decoded once when the game preloads it and mixed on play. Effects packed
 * in the app's assets (the engine's path names a file inside the APK,
 * ".../base.apk/assets/snd/button.mp3") are opened through the AssetManager;
 * MP3 files are stored uncompressed in an APK, so they open as descriptors.
 */
public final class SoundPoolOutput implements QuilloraSound.Output {
    private static final String IN_ASSETS = ".apk/assets/";
    private final AssetManager assets;
    private final SoundPool pool;

    public SoundPoolOutput(AssetManager assets) {
        this.assets = assets;
        AudioAttributes attributes = new AudioAttributes.Builder()
                                         .setUsage(AudioAttributes.USAGE_GAME)
                                         .setContentType(AudioAttributes.CONTENT_TYPE_SONIFICATION)
                                         .build();
        pool = new SoundPool.Builder().setMaxStreams(4).setAudioAttributes(attributes).build();
    }

    @Override
    public int load(String fullPath) {
        int inAssets = fullPath.indexOf(IN_ASSETS);
        if (inAssets < 0) return pool.load(fullPath, 1);
        try (AssetFileDescriptor fd = assets.openFd(fullPath.substring(inAssets + IN_ASSETS.length()))) {
            return pool.load(fd, 1);
        } catch (IOException e) {
            return 0;
        }
    }

    @Override
    public void play(int soundId, float volume) {
        pool.play(soundId, volume, volume, 1, 0, 1.0f);
    }

    @Override
    public void unload(int soundId) {
        pool.unload(soundId);
    }

    @Override
    public void pauseAll() {
        pool.autoPause();
    }

    @Override
    public void resumeAll() {
        pool.autoResume();
    }

    @Override
    public void release() {
        pool.release();
    }
}
