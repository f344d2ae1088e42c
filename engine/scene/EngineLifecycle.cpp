// EngineLifecycle: set-up and shut-down order (see EngineLifecycle.h).
#include "engine/scene/EngineLifecycle.h"

#if defined(__GLIBC__)
#include <malloc.h>  // Required for: mallopt()
#endif

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/ThreadCheck.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Program.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Worker.h"

namespace eng {

namespace {

// Blocks of this size and more (a 256 x 256 RGBA image) are mapped on their
// own and go back to the system when freed.
constexpr int kOwnMappingBytes = 256 * 1024;

// glibc raises its threshold for such mappings to the size of each mapped
// block freed, so after the first decoded atlas is freed, later images and
// textures are carved from its heap and what they free stays with the
// process (tens of MB over a visit to the board). A fixed threshold keeps
// them mapped on their own, as a phone's allocator keeps large blocks.
void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

}  // namespace

void setUpEngine(const std::vector<std::string>& searchPaths, const std::string& writableDir) {
    keepLargeBlocksMapped();
    shutDownEngine();
    recordEngineThread();
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths(searchPaths);
    files->setWritablePath(writableDir);
}

void shutDownEngine() {
    joinAllWorkers();
    HttpClient::destroyInstance();
    SaveWriter::destroyInstance();
    Director::destroyInstance();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    AudioEngine::destroyInstance();
    Settings::destroyInstance();
    AutoreleasePool::instance().drain();
    forgetEngineThread();
}

bool contextReplaced() {
    Renderer* renderer = renderctx::current();
    if (!renderer || !renderer->contextReplaced()) {
        logLine(LogLevel::Error, "render", "a new GL context without a renderer: nothing is made again");
        return false;
    }
    Program::restoreAll();
    Texture2D::restoreAll();
    logf(LogLevel::Info, "render", "the GL context was replaced: %zu programs and %zu textures made again",
         Program::liveCount(), Texture2D::counts().resident);
    return true;
}

void trimMemory(int level) {
    Texture2D::deleteDeferred();
    const size_t dropped = TextureCache::getInstance()->removeUnusedTextures();
    size_t gone = 0;
    if (Renderer* renderer = renderctx::current()) {
        renderer->trim();
        // What the last frame drew stays; everything else comes back when drawn.
        const size_t before = Texture2D::counts().residentBytes;
        Texture2D::dropUnused(renderer->getFrameNumber());
        gone = before - Texture2D::counts().residentBytes;
    }
    logf(LogLevel::Info, "render",
         "trim memory (level %d): %zu unused images forgotten, %zu KB of GL textures freed", level, dropped,
         gone / 1024);
}

void trimMemoryWithoutContext(int level) {
    renderctx::holdGlDeletes(true);
    const size_t dropped = TextureCache::getInstance()->removeUnusedTextures();
    renderctx::holdGlDeletes(false);
    logf(LogLevel::Info, "render",
         "trim memory (level %d) without a GL context: %zu unused images forgotten, %zu GL textures wait "
         "for the next frame",
         level, dropped, Texture2D::deferredCount());
}

}  // namespace eng
