// Audio: short sound effects. Two backends: SDL2_mixer on the desktop (MP3),
// and a recording backend (headless, tests) that plays nothing. Whatever the
// backend, the engine keeps a list of what was played, at which effects
// volume, pitch, pan and gain, so tests can see it.
//
// Names are resolved through FileUtils (asset names or absolute paths); the
// backend always gets the full path. Preloading decodes the file; a missing
// or undecodable file is logged and playing it does nothing (returns 0).
// Not here: music streams, looping, stopping or pausing single effects.
//
//     AudioEngine::getInstance()->preloadEffect("snd/button.mp3");
//     AudioEngine::getInstance()->setEffectsVolume(0.5f);
//     AudioEngine::getInstance()->playEffect("snd/button.mp3");
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {

struct PlayedEffect {
    std::string path;  // the name as given to playEffect
    float volume;      // effects volume at the moment of playing
    float pitch, pan, gain;
};

// An effect file larger than this is refused unread (effects are a few KB;
// a huge archive entry must not be read whole to find that out).
constexpr size_t kMaxEffectBytes = 4u << 20;

// What a backend must do. The engine calls it on the engine thread only.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Decodes (or at least checks) the file; false when it cannot be played.
    virtual bool preload(const std::string& fullPath) = 0;
    // Plays a preloaded file once. volume and gain are 0..1, pan -1..1, pitch 1 is normal.
    virtual void play(const std::string& fullPath, float volume, float pitch, float pan, float gain) = 0;
    virtual void unload(const std::string& fullPath) = 0;
    // The app went to the background / came back: effects still sounding hold / go on.
    virtual void pauseAll() {}
    virtual void resumeAll() {}
};

// Plays nothing: accepts every readable file.
class RecordingAudioBackend : public AudioBackend {
public:
    bool preload(const std::string& fullPath) override;
    void play(const std::string&, float, float, float, float) override {}
    void unload(const std::string&) override {}
};

class AudioEngine {
public:
    static AudioEngine* getInstance();
    static void destroyInstance();
    // The backend in use; the recording backend until one is set. Preloaded effects are forgotten.
    void setBackend(std::unique_ptr<AudioBackend> backend);

    void preloadEffect(const std::string& path);
    // Returns an id > 0, or 0 when nothing was played (missing or undecodable file).
    // Effects always play once: `loop` is refused with a log line and the effect plays once.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1);
    void unloadEffect(const std::string& path);
    void setEffectsVolume(float volume);  // clamped to 0..1
    // Background and foreground: the backend holds its sounding effects; while
    // paused nothing new is played (playEffect returns 0).
    void pauseAll();
    void resumeAll();
    bool isPaused() const { return m_paused; }
    float getEffectsVolume() const { return m_volume; }

    // Recording (kept whatever the backend): effects played so far, and every unload request.
    const std::vector<PlayedEffect>& played() const { return m_played; }
    void clearPlayed() { m_played.clear(); }
    const std::vector<std::string>& unloaded() const { return m_unloaded; }

    AudioEngine();
    ~AudioEngine();

private:
    // Preloads when needed; the full path, or "" when the effect cannot be played.
    std::string ensureLoaded(const std::string& path);

    std::unique_ptr<AudioBackend> m_backend;
    std::set<std::string> m_loaded;  // full paths preloaded in the backend
    float m_volume = 1;
    bool m_paused = false;
    unsigned m_nextId = 1;
    std::vector<PlayedEffect> m_played;
    std::vector<std::string> m_unloaded;
};

}  // namespace eng
