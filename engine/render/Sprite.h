// Sprite: a textured (or untextured, solid colour) quad, plus the sprite
// frames and the frame cache that load TexturePacker-style plist atlases.
//
// A sprite draws its texture rectangle over its content size, tinted by its
// colour and faded by its opacity (normal alpha blending, non-premultiplied).
// An untextured sprite (create() with setTextureRect, or createWithColor)
// draws its colour as a plain rectangle. A sprite may use another program
// (the gray program, for instance) through setProgram.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Program.h"  // held by RefPtr: complete types for every user
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace eng {

class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    bool init() { return true; }
    Texture2D* getTexture() const { return m_texture.get(); }
    const Rect& getRect() const { return m_rect; }  // in the sheet, pixels, y from the top
    bool isRotated() const { return m_rotated; }    // stored rotated 90 degrees clockwise
    // Trimmed frames: the trimmed rectangle's centre minus the original's, points, y up.
    const Vec2& getOffset() const { return m_offset; }
    const Size& getOriginalSize() const { return m_originalSize; }

private:
    RefPtr<Texture2D> m_texture;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
};

// Frames by name, loaded from plist atlases (format 1 or 2: frame, offset,
// rotated, sourceSize; format 3: textureRect, spriteOffset, textureRotated,
// spriteSourceSize). Rectangles are "{{x,y},{w,h}}" in sheet pixels, y from
// the top, with the unrotated size; offsets "{x,y}" with y up. The sheet's
// file name is taken from the plist's metadata (textureFileName, else
// realTextureFileName, else the plist's name with ".png"), relative to the
// plist; PNG and WebP sheets both work.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();
    // Loads an atlas (asset name); loading one already loaded does nothing. Returns false when missing or
    // malformed.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Starts decoding the atlas's sheet on a worker thread (see
    // TextureCache::decodeAhead), so that adding the atlas later costs no decoding.
    void decodeSheetAhead(const std::string& plist);
    // Loads an atlas whose frames the current frame does not need: it counts
    // as loaded at once, its sheet decodes on a worker, and its frames are
    // added in the director's frame that made the sheet a texture
    // (addFramesDecodedAhead). Any other use of the cache before that adds
    // them first (waiting for the decoding), so atlases are added in the
    // order they were asked for, as addSpriteFramesWithFile would. False,
    // logged, when the atlas is missing or malformed (nothing then waits).
    bool addSpriteFramesAhead(const std::string& plist);
    // The director, once per frame: adds the atlases loading ahead whose
    // sheets are textures now, or whose decoding ended without one.
    void addFramesDecodedAhead();
    bool hasFramesAhead() const { return !m_ahead.empty(); }
    // Drops the atlas's frames (sprites that use them keep them) and its sheet from the texture cache.
    void removeSpriteFramesFromFile(const std::string& plist);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name);  // null when unknown
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    std::vector<std::string> frameNames();

private:
    bool addFrames(const std::string& plist);
    // Adds the atlases loading ahead, the first `count` of them (all by default).
    void addAhead(size_t count = size_t(-1));
    struct Ahead {
        std::string plist, sheet;  // the sheet's full path
    };
    std::vector<Ahead> m_ahead;  // in the order asked for
    std::map<std::string, RefPtr<SpriteFrame>> m_frames;
    std::map<std::string, std::vector<std::string>> m_framesOfFile;
    std::map<std::string, std::string> m_sheetOfFile;  // plist -> its sheet's full path
};

// Textures loaded from image files, by the file's full path (so a picture
// image is decoded once, and an asset name and its absolute path share one
// texture). A file that changed on disk since it was loaded (an imported
// picture written again) is decoded afresh.
class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();
    TextureCache();
    ~TextureCache();
    Texture2D* addImage(const std::string& path);                // null when missing or undecodable (logged)
    Texture2D* getTextureForKey(const std::string& path) const;  // null when not loaded
    // Also drops a decoding ahead of the file that nobody took.
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();
    // Drops the textures nothing but the cache holds; returns how many went.
    size_t removeUnusedTextures();

    // Reads the image file now and decodes it on a worker thread, started
    // once the frame has been drawn (startDecoding), so that a decoding asked
    // for while a frame is made does not compete with its drawing; nothing
    // when it is loaded or decoding already. The director's loop makes it a
    // texture in a later frame (uploadDecoded); addImage of the file before
    // that waits for the decoding (or decodes it, not started yet) instead
    // of decoding again.
    void decodeAhead(const std::string& path);
    // The director, after drawing a frame: the decodings asked for start.
    void startDecoding();
    // Makes textures of up to `count` images whose decoding has finished
    // (the director calls it once per frame: an upload per frame keeps frames short).
    // Returns how many it made.
    int uploadDecoded(int count = 1);
    bool isDecodingAhead() const { return !m_decoding.empty(); }
    // Waits for the decodings ahead to finish, for at most `limit`: a frame
    // with time to spare gives it to them, which matters where they share
    // one core with frames that come back to back.
    void waitForDecoding(std::chrono::microseconds limit);
    // False while the file's decoding ahead has not finished (or not yet
    // started); addImage of it then would wait (or decode). True for a file
    // not decoding ahead.
    bool isDecodeDone(const std::string& path) const;
    // True while the file decodes ahead and has not been made a texture.
    bool isDecodingAhead(const std::string& path) const;

private:
    // A file's time, size and inode when it was read; files are replaced by
    // rename, so a new inode is a new file even within one time tick.
    struct FileStamp {
        long long modified = 0;
        unsigned long long bytes = 0;
        unsigned long long inode = 0;
        bool operator==(const FileStamp& o) const {
            return modified == o.modified && bytes == o.bytes && inode == o.inode;
        }
    };
    struct Entry {
        RefPtr<Texture2D> texture;
        FileStamp stamp;  // of the file when loaded
    };
    static FileStamp fileStamp(const std::string& path);
    struct Decoding;
    Texture2D* finishDecoding(std::map<std::string, std::unique_ptr<Decoding>>::iterator it);
    std::map<std::string, Entry> m_textures;
    std::map<std::string, std::unique_ptr<Decoding>> m_decoding;  // by full path
};

class Sprite : public Node {
public:
    // An untextured sprite: content size and rectangle set by setTextureRect.
    static Sprite* create();
    // A sprite of an image file (asset or absolute path); null when it cannot be loaded.
    static Sprite* create(const std::string& imageFile);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null when the frame is unknown (the call is logged).
    static Sprite* createWithSpriteFrameName(const std::string& name);
    // Untextured sprite of the given size and colour.
    static Sprite* createWithColor(const Color3B& color, const Size& size);

    bool init() override;
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture.get(); }
    // Sets the part of the texture to draw (pixels, y from the top) and the content size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    void setFlippedY(bool flipped) { m_flippedY = flipped; }
    bool isFlippedY() const { return m_flippedY; }

    // The program used to draw; the default program when none was set.
    void setProgram(Program* program);
    Program* getProgram() const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    RefPtr<Texture2D> m_texture;
    RefPtr<SpriteFrame> m_frame;
    RefPtr<Program> m_program;
    Rect m_rect;
    bool m_rectRotated = false;
    Vec2 m_trimOffset;   // lower-left corner of the drawn rectangle inside the content size
    Vec2 m_frameOffset;  // the frame's offset of the trimmed centre (y up)
    bool m_flippedY = false;
};

}  // namespace eng
