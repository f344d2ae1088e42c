// EngineLifecycle: set-up and shut-down order (see EngineLifecycle.h).
#include "engine/scene/EngineLifecycle.h"

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"

namespace eng {

// Brings the engine's singletons up and down in a fixed order and handles host notices about
// memory and the GL context. Set-up starts with a full shut-down, so it can be repeated; it
// replaces the file utilities itself, since shutDownEngine leaves them out.
void setUpEngine(const std::vector<std::string>& searchPaths, const std::string& writableDir) {
    shutDownEngine();
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths(searchPaths);
    files->setWritablePath(writableDir);
}

void shutDownEngine() {
    HttpClient::destroyInstance();
    SaveWriter::destroyInstance();
    // Goes before the caches: purging the scenes releases their nodes while the director and both
    // caches still exist.
    Director::destroyInstance();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    AudioEngine::destroyInstance();
    Settings::destroyInstance();
    AutoreleasePool::instance().drain();
}

void contextReplaced() {
    logLine(LogLevel::Warn, "render",
            "the GL context was replaced: textures and programs made before are lost");
}

void trimMemory(int level) {
    // Drops textures with a reference count of 1, held by the cache alone; level is only logged.
    const size_t dropped = TextureCache::getInstance()->removeUnusedTextures();
    logf(LogLevel::Info, "render", "trim memory (level %d): %zu unused textures dropped", level, dropped);
}

}  // namespace eng
