// Audio: short sound effects. Two backends: SDL2_mixer on the desktop (MP3),
// and a recording backend (headless, tests) that plays nothing and keeps a
// list of what was played, at which volume. Preloading decodes the file; a
// missing file is logged and playing it does nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

struct PlayedEffect {
    std::string path;
    float volume;  // effects volume at the moment of playing
    float pitch, pan, gain;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool preload(const std::string& fullPath) = 0;
    virtual void play(const std::string& fullPath, float volume, float pitch, float pan, float gain) = 0;
    virtual void unload(const std::string& fullPath) = 0;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();
    static void destroyInstance();
    // The backend in use; the recording backend until one is set.
    void setBackend(std::unique_ptr<AudioBackend> backend);

    void preloadEffect(const std::string& path);
    // Returns an id > 0, or 0 when nothing was played.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1, float pan = 0, float gain = 1);
    void unloadEffect(const std::string& path);
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return m_volume; }

    // Recording (kept by every backend): effects played so far.
    const std::vector<PlayedEffect>& played() const { return m_played; }
    void clearPlayed() { m_played.clear(); }
    const std::vector<std::string>& unloaded() const { return m_unloaded; }

private:
    std::unique_ptr<AudioBackend> m_backend;
    float m_volume = 1;
    unsigned m_nextId = 1;
    std::vector<PlayedEffect> m_played;
    std::vector<std::string> m_unloaded;
};

}  // namespace eng
