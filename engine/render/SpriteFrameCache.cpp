// SpriteFrame and SpriteFrameCache: named frames of atlas sheets, loaded
// from TexturePacker-style plists.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Plist.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// Null until getInstance first runs and again after destroyInstance, so a pointer kept from
// getInstance must not be used past destroyInstance. The next getInstance then builds a new cache.
std::unique_ptr<SpriteFrameCache> g_frameCache;

// Keeps the trailing slash so that a file name can be appended directly: "ui/hero.plist" gives
// "ui/". A path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withExtension(const std::string& path, const std::string& ext) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, not to an extension: "v1.2/hero" becomes
    // "v1.2/hero.png", whereas "ui/hero.plist" becomes "ui/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

struct FrameFields {
    // Width and height are those of the upright frame even when rotated is set; addFrames swaps
    // them to find the region in the sheet.
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
};

// One frame's dictionary in any of the formats 0 to 3; false when a field is malformed.
bool readFrame(const PlistValue& entry, int format, FrameFields& out) {
    auto text = [&](const char* key) {
        const PlistValue* v = entry.find(key);
        return v ? v->asString() : std::string();
    };
    auto flag = [&](const char* key) {
        const PlistValue* v = entry.find(key);
        return v && v->asBool();
    };
    float x = 0, y = 0, w = 0, h = 0;
    // Missing or non-numeric values read as 0 here, so this branch does not fail by itself. An
    // entry without a width is turned away later, when addFrames rejects sizes of 0.
    if (format == 0) {
        auto num = [&](const char* key) {
            const PlistValue* v = entry.find(key);
            return v ? std::strtof(v->asString().c_str(), nullptr) : 0.0f;
        };
        out.rect = Rect(num("x"), num("y"), num("width"), num("height"));
        out.offset = Vec2(num("offsetX"), num("offsetY"));
        out.sourceSize = Size(num("originalWidth"), num("originalHeight"));
        return true;
    }
    if (format == 3) {
        if (!parsePlistRect(text("textureRect"), x, y, w, h)) return false;
        out.rect = Rect(x, y, w, h);
        out.rotated = flag("textureRotated");
        // The offset and source size are optional: an absent key leaves the default, but a key
        // that is present and does not parse rejects the whole frame. The rectangle is already
        // copied, so x, y, w and h can be reused.
        if (entry.find("spriteOffset") && !parsePlistPoint(text("spriteOffset"), x, y)) return false;
        out.offset = entry.find("spriteOffset") ? Vec2(x, y) : Vec2();
        if (entry.find("spriteSourceSize") && !parsePlistPoint(text("spriteSourceSize"), w, h)) return false;
        out.sourceSize = entry.find("spriteSourceSize") ? Size(w, h) : Size();
        return true;
    }
    if (!parsePlistRect(text("frame"), x, y, w, h)) return false;
    out.rect = Rect(x, y, w, h);
    // Format 1 shares these keys but its frames are taken as upright whatever the entry says; only
    // format 2 reads the flag.
    out.rotated = format == 2 && flag("rotated");
    if (entry.find("offset") && !parsePlistPoint(text("offset"), x, y)) return false;
    out.offset = entry.find("offset") ? Vec2(x, y) : Vec2();
    if (entry.find("sourceSize") && !parsePlistPoint(text("sourceSize"), w, h)) return false;
    out.sourceSize = entry.find("sourceSize") ? Size(w, h) : Size();
    return true;
}

// The sheet an atlas names in its metadata (beside the plist), else the plist's name with ".png".
std::string sheetPathOf(const PlistValue& root, const std::string& fullPlist) {
    // The name found in the metadata is taken relative to the plist's directory: "ui/hero.plist"
    // naming "sheet.png" gives "ui/sheet.png". The second key is consulted only when the first is
    // absent or empty.
    std::string sheetName;
    if (const PlistValue* metadata = root.find("metadata")) {
        if (const PlistValue* t = metadata->find("textureFileName")) sheetName = t->asString();
        if (sheetName.empty())
            if (const PlistValue* t = metadata->find("realTextureFileName")) sheetName = t->asString();
    }
    return sheetName.empty() ? withExtension(fullPlist, ".png") : directoryOf(fullPlist) + sheetName;
}

}  // namespace

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    SpriteFrame* frame = createRef<SpriteFrame>();
    if (!frame) return nullptr;
    frame->m_texture = texture;
    frame->m_rect = rectInPixels;
    frame->m_rotated = rotated;
    frame->m_offset = offset;
    frame->m_originalSize = originalSize;
    return frame;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_frameCache) g_frameCache = std::make_unique<SpriteFrameCache>();
    return g_frameCache.get();
}

void SpriteFrameCache::destroyInstance() {
    g_frameCache.reset();
}

// Only starts the decoding: the plist is not queued and does not count as loaded afterwards, so it
// is parsed again when its frames are added.
void SpriteFrameCache::decodeSheetAhead(const std::string& plist) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(plist);
    PlistValue root;
    std::string error;
    // A missing or broken atlas is reported when it is added.
    if (full.empty() || !parsePlist(files->getStringFromFile(full), root, error)) return;
    TextureCache::getInstance()->decodeAhead(sheetPathOf(root, full));
}

// Parses the plist just to learn its sheet, then queues it. The frames enter m_frames when the
// queue is worked off, so true here does not promise that the sheet will load; addFrames logs that
// failure later.
bool SpriteFrameCache::addSpriteFramesAhead(const std::string& plist) {
    if (isSpriteFramesWithFileLoaded(plist)) return true;
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(plist);
    PlistValue root;
    std::string error;
    // A missing or malformed atlas is reported now, as it would be when added.
    if (full.empty() || !parsePlist(files->getStringFromFile(full), root, error))
        return addSpriteFramesWithFile(plist);
    const std::string sheet = sheetPathOf(root, full);
    TextureCache::getInstance()->decodeAhead(sheet);
    // The sheet is kept as a full path because the queue is checked against the texture cache by
    // that key, and removal compares it with m_sheetOfFile.
    m_ahead.push_back(Ahead{plist, files->fullPathForFilename(sheet)});
    return true;
}

void SpriteFrameCache::addFramesDecodedAhead() {
    TextureCache* textures = TextureCache::getInstance();
    size_t ready = 0;
    // Stops at the first sheet still being decoded, so atlases are added in the order they were
    // queued and a later one still wins a shared frame name. With sheets A done, B decoding and C
    // done, only A is added. A sheet that is neither cached nor decoding counts as ready, so that
    // it cannot hold up the queue.
    while (ready < m_ahead.size() && (textures->getTextureForKey(m_ahead[ready].sheet) ||
                                      !textures->isDecodingAhead(m_ahead[ready].sheet)))
        ++ready;
    addAhead(ready);
}

// Taken off the list before they are added, so that none is added twice.
void SpriteFrameCache::addAhead(size_t count) {
    count = std::min(count, m_ahead.size());
    if (count == 0) return;
    std::vector<Ahead> first(m_ahead.begin(), m_ahead.begin() + long(count));
    // addFrames returns at once for a plist that is still queued, because
    // isSpriteFramesWithFileLoaded counts the queue too. Leaving the entries in place would
    // therefore add nothing.
    m_ahead.erase(m_ahead.begin(), m_ahead.begin() + long(count));
    for (const Ahead& a : first) addFrames(a.plist);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // Atlases queued earlier go in first, so that this one replaces their frames where names
    // collide, as it would have without the queue.
    addAhead();
    return addFrames(plist);
}

// A failure up to the loading of the sheet records nothing under the plist, so a later call tries
// again.
bool SpriteFrameCache::addFrames(const std::string& plist) {
    if (isSpriteFramesWithFileLoaded(plist)) return true;
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(plist);
    if (full.empty()) {
        logLine(LogLevel::Error, "render", "atlas not found: " + plist);
        return false;
    }
    PlistValue root;
    std::string error;
    if (!parsePlist(files->getStringFromFile(full), root, error)) {
        logLine(LogLevel::Error, "render", "atlas " + plist + ": " + error);
        return false;
    }
    const PlistValue* frames = root.find("frames");
    if (!frames || frames->type != PlistValue::Type::Dict) {
        logLine(LogLevel::Error, "render", "atlas " + plist + " has no frames");
        return false;
    }

    const PlistValue* metadata = root.find("metadata");
    // -1 stands for a format the metadata does not state; it is then worked out separately for
    // each entry from the keys it has.
    int format = -1;
    if (metadata)
        if (const PlistValue* f = metadata->find("format")) format = f->asInt(-1);
    const std::string sheetPath = sheetPathOf(root, full);
    Texture2D* sheet = TextureCache::getInstance()->addImage(sheetPath);
    if (!sheet) {
        logLine(LogLevel::Error, "render", "atlas " + plist + ": sheet not loaded: " + sheetPath);
        return false;
    }
    const float sheetW = float(sheet->getPixelsWide()), sheetH = float(sheet->getPixelsHigh());

    // Creates the plist's entry, and from here on it counts as loaded, even if the frames below
    // are all skipped.
    std::vector<std::string>& names = m_framesOfFile[plist];
    for (const auto& [name, entry] : frames->dict) {
        int entryFormat = format;
        // An entry with a "frame" key is read as format 2 rather than 1, so that its rotation flag
        // is honoured.
        if (entryFormat < 0) entryFormat = entry.find("textureRect") ? 3 : entry.find("frame") ? 2 : 0;
        FrameFields f;
        if (entry.type != PlistValue::Type::Dict || !readFrame(entry, entryFormat, f)) {
            logLine(LogLevel::Warn, "render", "atlas " + plist + ": frame " + name + " is malformed");
            continue;
        }
        // The region in the sheet is turned when the frame is rotated; it must lie inside the sheet.
        const float regionW = f.rotated ? f.rect.size.height : f.rect.size.width;
        const float regionH = f.rotated ? f.rect.size.width : f.rect.size.height;
        // A frame 30 wide and 50 high, rotated, at x = 100 covers 50 columns and ends at 150. In a
        // sheet 140 wide it is skipped, though the same frame upright would end at 130 and fit.
        if (f.rect.size.width <= 0 || f.rect.size.height <= 0 || f.rect.origin.x < 0 || f.rect.origin.y < 0 ||
            f.rect.origin.x + regionW > sheetW || f.rect.origin.y + regionH > sheetH) {
            logLine(LogLevel::Warn, "render",
                    "atlas " + plist + ": frame " + name + " lies outside its sheet");
            continue;
        }
        // Without a usable source size the frame is treated as untrimmed.
        if (f.sourceSize.width <= 0 || f.sourceSize.height <= 0) f.sourceSize = f.rect.size;
        SpriteFrame* frame = SpriteFrame::create(sheet, f.rect, f.rotated, f.offset, f.sourceSize);
        if (frame) m_frames[name] = frame;
        names.push_back(name);
        // An alias is another name for the same SpriteFrame object. It is recorded in names as
        // well, so that removing the atlas also removes its aliases.
        if (const PlistValue* aliases = entry.find("aliases")) {
            for (const PlistValue& alias : aliases->array) {
                if (frame) m_frames[alias.asString()] = frame;
                names.push_back(alias.asString());
            }
        }
    }
    m_sheetOfFile[plist] = FileUtils::getInstance()->fullPathForFilename(sheetPath);
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    // An atlas that is still queued has no frames in m_frames yet, so it is dropped without adding
    // it first.
    for (auto a = m_ahead.begin(); a != m_ahead.end(); ++a) {
        if (a->plist != plist) continue;
        // Copied because erasing the entry destroys it; the loop returns afterwards, so the
        // invalidated iterator is not advanced.
        const std::string sheet = a->sheet;
        m_ahead.erase(a);
        bool shared = false;
        for (const Ahead& other : m_ahead) shared = shared || other.sheet == sheet;
        for (const auto& other : m_sheetOfFile) shared = shared || other.second == sheet;
        if (!shared) TextureCache::getInstance()->removeTextureForKey(sheet);
        return;
    }
    auto names = m_framesOfFile.find(plist);
    if (names == m_framesOfFile.end()) return;
    const std::string sheet = m_sheetOfFile[plist];
    Texture2D* texture = TextureCache::getInstance()->getTextureForKey(sheet);
    for (const std::string& name : names->second) {
        // A later atlas may have replaced the frame under this name: keep that one.
        auto it = m_frames.find(name);
        if (it != m_frames.end() && it->second->getTexture() == texture) m_frames.erase(it);
    }
    m_framesOfFile.erase(names);
    // Erased before the search below, which would otherwise find this plist's own entry and take
    // the sheet for shared.
    m_sheetOfFile.erase(plist);
    for (const auto& other : m_sheetOfFile)
        if (other.second == sheet) return;  // another loaded atlas shares the sheet
    TextureCache::getInstance()->removeTextureForKey(sheet);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // Queued atlases are added first, so that a frame set by hand replaces theirs under the same
    // name. This happens even when the frame is null.
    addAhead();
    if (frame) m_frames[name] = frame;
}

// The pointer is borrowed from the cache. Queued atlases are added before the lookup, so a name
// from an atlas added ahead is found even if addFramesDecodedAhead has not run yet.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    addAhead();
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.get();
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    if (m_framesOfFile.count(plist) != 0) return true;
    // A queued atlas counts as loaded, which keeps it from being queued twice.
    return std::any_of(m_ahead.begin(), m_ahead.end(), [&](const Ahead& a) { return a.plist == plist; });
}

// Aliases appear as names of their own. Not const, since it may have to add queued atlases.
std::vector<std::string> SpriteFrameCache::frameNames() {
    addAhead();
    std::vector<std::string> names;
    names.reserve(m_frames.size());
    for (const auto& entry : m_frames) names.push_back(entry.first);
    return names;
}

}  // namespace eng
