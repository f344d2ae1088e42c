// TextureCache: one texture per image file, decoded on first use or ahead
// of it on a worker thread.
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/ThreadPriority.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// Keeps the textures in a map from a file's full path to the texture and the file's stamp. A
// texture is made at once by addImage, or in stages: decodeAhead reads the bytes, startDecoding
// hands them to a worker, and uploadDecoded or addImage collects the image. Staged work sits in
// m_decoding until finishDecoding takes it out and, on success, puts a texture in m_textures.
// Neither map has a lock; a worker touches only the bytes moved into its task.
std::unique_ptr<TextureCache> g_textureCache;

}  // namespace

// A file that cannot be read gives the zero stamp.
TextureCache::FileStamp TextureCache::fileStamp(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return stamp;
    // Nanoseconds tell apart two writes within one second: 2 s and 5 ns give 2000000005.
    stamp.modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.bytes = (unsigned long long)st.st_size;
    // A file renamed over the old one can keep its size and time, but the inode then differs.
    stamp.inode = (unsigned long long)st.st_ino;
    return stamp;
}

TextureCache* TextureCache::getInstance() {
    if (!g_textureCache) g_textureCache = std::make_unique<TextureCache>();
    return g_textureCache.get();
}

void TextureCache::destroyInstance() {
    g_textureCache.reset();
}

// An image decoding on its worker, with the file's stamp when it was read;
// before its worker starts, the file's bytes.
struct TextureCache::Decoding {
    std::future<std::unique_ptr<Image>> image;  // null when undecodable
    FileStamp stamp;
    std::vector<uint8_t> data;  // until started
    bool started = false;
};

namespace {

std::unique_ptr<Image> decodeImage(const std::vector<uint8_t>& data) {
    auto image = std::make_unique<Image>();
    if (!image->initWithImageData(data.data(), data.size())) image.reset();
    return image;
}

}  // namespace

TextureCache::TextureCache() = default;
// Decodings still running are waited for by their futures.
TextureCache::~TextureCache() = default;

void TextureCache::decodeAhead(const std::string& path) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    // Stamps are not compared here: a path with a texture is skipped even if its file changed, and
    // addImage notices that.
    if (full.empty() || m_textures.count(full) || m_decoding.count(full)) return;
    auto decoding = std::make_unique<Decoding>();
    // The stamp is taken before the read. If the file changes in between, the stamp is the older
    // one and addImage decodes again; the other order could pair old bytes with a new stamp.
    decoding->stamp = fileStamp(full);
    // The file is read here (the engine thread owns the file utilities); only decoding moves.
    decoding->data = FileUtils::getInstance()->getDataFromFile(full);
    if (decoding->data.empty()) return;
    m_decoding[full] = std::move(decoding);
}

void TextureCache::startDecoding() {
    for (auto it = m_decoding.begin(); it != m_decoding.end();) {
        Decoding& decoding = *it->second;
        if (decoding.started) {
            ++it;
            continue;
        }
        try {
            // The async policy matters: a deferred task would never report ready to the polls in
            // uploadDecoded and isDecodeDone.
            decoding.image = std::async(std::launch::async, [data = std::move(decoding.data)] {
                lowerCurrentThreadPriority();  // it decodes beside the frames
                return decodeImage(data);
            });
        } catch (const std::system_error&) {
            // The bytes have already been moved into the task, so the entry could not be tried
            // again.
            it = m_decoding.erase(it);  // no thread: addImage decodes on first use
            continue;
        }
        decoding.started = true;
        ++it;
    }
}

Texture2D* TextureCache::finishDecoding(std::map<std::string, std::unique_ptr<Decoding>>::iterator it) {
    // The key is copied and the decoding moved out first, because the erase destroys both the key
    // and the entry.
    const std::string full = it->first;
    std::unique_ptr<Decoding> decoding = std::move(it->second);
    m_decoding.erase(it);
    // get() blocks until a running worker is done; an entry not yet started is decoded here, on
    // the calling thread.
    std::unique_ptr<Image> image = decoding->started ? decoding->image.get() : decodeImage(decoding->data);
    if (!image) return nullptr;
    Texture2D* texture = Texture2D::createWithImageFile(*image, full);  // a new GL context decodes it again
    if (!texture) return nullptr;
    m_textures[full] = Entry{texture, decoding->stamp};
    return texture;
}

int TextureCache::uploadDecoded(int count) {
    int made = 0;
    for (auto it = m_decoding.begin(); it != m_decoding.end() && made < count;) {
        if (!it->second->started ||
            it->second->image.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // finishDecoding erases this entry, so the next position is taken first; erasing from a
        // map leaves other iterators valid.
        auto next = std::next(it);
        // A failed image leaves the map without being counted, so with count 1 the loop goes on to
        // the next ready one.
        if (finishDecoding(it)) ++made;
        it = next;
    }
    return made;
}

void TextureCache::waitForDecoding(std::chrono::microseconds limit) {
    // One deadline is shared by all entries: of 8000 microseconds, a first image that takes 6000
    // leaves 2000 for the rest.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& entry : m_decoding) {
        if (!entry.second->started) continue;
        if (entry.second->image.wait_until(deadline) != std::future_status::ready) return;
    }
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        logLine(LogLevel::Error, "render", "image not found: " + path);
        return nullptr;
    }
    const FileStamp stamp = fileStamp(full);
    auto it = m_textures.find(full);
    // A different stamp means the file changed, so the code goes on and a successful load replaces
    // the entry.
    if (it != m_textures.end() && it->second.stamp == stamp) return it->second.texture.get();
    auto decoding = m_decoding.find(full);
    if (decoding != m_decoding.end()) {
        // This is read before finishDecoding, which destroys the entry. An image from an older
        // file is not returned; the fresh load below replaces its texture.
        const bool current = decoding->second->stamp == stamp;
        Texture2D* texture = finishDecoding(decoding);
        if (texture && current) return texture;
    }

    Image image;
    if (!image.initWithImageFile(full)) {
        logLine(LogLevel::Error, "render", "image not loaded: " + image.error());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImageFile(image, full);  // a new GL context decodes it again
    if (!texture) return nullptr;
    m_textures[full] = Entry{texture, stamp};
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    // A path that no longer resolves is looked up as given, so a full path still finds its
    // texture.
    auto it = m_textures.find(full.empty() ? path : full);
    return it == m_textures.end() ? nullptr : it->second.texture.get();
}

bool TextureCache::isDecodeDone(const std::string& path) const {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    auto it = m_decoding.find(full);
    // A path with no entry counts as done, whether it was collected or never asked for; one
    // waiting to start does not.
    return it == m_decoding.end() ||
           (it->second->started &&
            it->second->image.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

bool TextureCache::isDecodingAhead(const std::string& path) const {
    return m_decoding.count(FileUtils::getInstance()->fullPathForFilename(path)) != 0;
}

void TextureCache::removeTextureForKey(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    m_textures.erase(full.empty() ? path : full);
    m_decoding.erase(full);  // a running decode is waited for by its future
}

void TextureCache::removeAllTextures() {
    m_textures.clear();
    m_decoding.clear();
}

size_t TextureCache::removeUnusedTextures() {
    size_t dropped = 0;
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of one is the cache's own reference, so nobody else holds the texture.
        if (it->second.texture->getReferenceCount() == 1) {
            it = m_textures.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

}  // namespace eng
