// AudioEngine: resolves effect names, keeps the backend's preloaded set and
// records every effect played.
#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {
std::unique_ptr<AudioEngine> g_instance;
}

AudioEngine* AudioEngine::getInstance() {
    if (!g_instance) g_instance = std::make_unique<AudioEngine>();
    return g_instance.get();
}

void AudioEngine::destroyInstance() {
    g_instance.reset();
}

AudioEngine::AudioEngine() : m_backend(std::make_unique<RecordingAudioBackend>()) {}

// The body runs before the members are destroyed, so m_backend is still there to take the unloads.
AudioEngine::~AudioEngine() {
    for (const auto& full : m_loaded) m_backend->unload(full);
}

// Paths in m_loaded belong to the old backend, so they are unloaded there before the swap;
// clearing the set makes ensureLoaded preload them again in the new one. Null installs a recording
// backend, so m_backend is never null.
void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    for (const auto& full : m_loaded) m_backend->unload(full);
    m_loaded.clear();
    m_backend = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
}

std::string AudioEngine::ensureLoaded(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        logf(LogLevel::Warn, "AudioEngine", "effect %s not found", path.c_str());
        return "";
    }
    // Keyed by full path, so two names resolving to one file share a preload. Failures are not
    // remembered; the next call tries again.
    if (m_loaded.count(full)) return full;
    if (!m_backend->preload(full)) {
        logf(LogLevel::Warn, "AudioEngine", "effect %s cannot be decoded", full.c_str());
        return "";
    }
    m_loaded.insert(full);
    return full;
}

void AudioEngine::preloadEffect(const std::string& path) {
    ensureLoaded(path);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    if (loop) logf(LogLevel::Warn, "AudioEngine", "looping is not supported; %s plays once", path.c_str());
    // Checked before ensureLoaded, so a call while paused neither loads nor records anything and
    // uses up no id.
    if (m_paused) return 0;
    std::string full = ensureLoaded(path);
    if (full.empty()) return 0;
    m_backend->play(full, m_volume, pitch, pan, gain);
    m_played.push_back(PlayedEffect{path, m_volume, pitch, pan, gain});
    return m_nextId++;
}

void AudioEngine::unloadEffect(const std::string& path) {
    // Recorded before the lookup, so requests for missing or never loaded effects are listed too.
    m_unloaded.push_back(path);
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty() || !m_loaded.erase(full)) return;
    m_backend->unload(full);
}

void AudioEngine::setEffectsVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioEngine::pauseAll() {
    // Pauses are not counted: after two pauseAll calls, one resumeAll resumes, and the backend
    // hears each change once.
    if (m_paused) return;
    m_paused = true;
    m_backend->pauseAll();
}

void AudioEngine::resumeAll() {
    if (!m_paused) return;
    m_paused = false;
    m_backend->resumeAll();
}

}  // namespace eng
