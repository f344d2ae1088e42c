// TextureCache: one texture per image file, decoded on first use.
#include <sys/stat.h>

#include <memory>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

std::unique_ptr<TextureCache> g_textureCache;

bool fileStamp(const std::string& path, long long& modified, unsigned long long& bytes,
               unsigned long long& inode) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    bytes = (unsigned long long)st.st_size;
    inode = (unsigned long long)st.st_ino;
    return true;
}

}  // namespace

TextureCache* TextureCache::getInstance() {
    if (!g_textureCache) g_textureCache = std::make_unique<TextureCache>();
    return g_textureCache.get();
}

void TextureCache::destroyInstance() {
    g_textureCache.reset();
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        logLine(LogLevel::Error, "render", "image not found: " + path);
        return nullptr;
    }
    long long modified = 0;
    unsigned long long bytes = 0, inode = 0;
    fileStamp(full, modified, bytes, inode);
    auto it = m_textures.find(full);
    if (it != m_textures.end() && it->second.modified == modified && it->second.bytes == bytes &&
        it->second.inode == inode)
        return it->second.texture.get();

    Image image;
    if (!image.initWithImageFile(full)) {
        logLine(LogLevel::Error, "render", "image not loaded: " + image.error());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(image);
    if (!texture) return nullptr;
    m_textures[full] = Entry{texture, modified, bytes, inode};
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    auto it = m_textures.find(full.empty() ? path : full);
    return it == m_textures.end() ? nullptr : it->second.texture.get();
}

void TextureCache::removeTextureForKey(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    m_textures.erase(full.empty() ? path : full);
}

void TextureCache::removeAllTextures() {
    m_textures.clear();
}

size_t TextureCache::removeUnusedTextures() {
    size_t dropped = 0;
    for (auto it = m_textures.begin(); it != m_textures.end();) {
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
