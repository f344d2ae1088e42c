// Sprite: a textured (or untextured, solid colour) quad, plus the sprite
// frames and the frame cache that load TexturePacker-style plist atlases.
//
// A sprite draws its texture rectangle over its content size, tinted by its
// colour and faded by its opacity (normal alpha blending, non-premultiplied).
// An untextured sprite (create() with setTextureRect, or createWithColor)
// draws its colour as a plain rectangle. A sprite may use another program
// (the gray program, for instance) through setProgram.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

class Texture2D;
class Program;

class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    Texture2D* getTexture() const { return m_texture.get(); }
    const Rect& getRect() const { return m_rect; }       // in the sheet, pixels, y from the top
    bool isRotated() const { return m_rotated; }         // stored rotated 90 degrees clockwise
    const Vec2& getOffset() const { return m_offset; }   // trimmed-frame offset
    const Size& getOriginalSize() const { return m_originalSize; }

private:
    RefPtr<Texture2D> m_texture;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
};

// Frames by name, loaded from plist atlases (format 2 or 3: frame, offset,
// rotated, sourceSize; or textureRect, spriteOffset, textureRotated,
// spriteSourceSize). The sheet's file name is taken from the plist's
// metadata (textureFileName / realTextureFileName), relative to the plist.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();
    // Loads an atlas (asset name); loading one already loaded does nothing. Returns false when missing or malformed.
    bool addSpriteFramesWithFile(const std::string& plist);
    void removeSpriteFramesFromFile(const std::string& plist);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;  // null when unknown
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    std::vector<std::string> frameNames() const;

private:
    std::map<std::string, RefPtr<SpriteFrame>> m_frames;
    std::map<std::string, std::vector<std::string>> m_framesOfFile;
};

// Textures loaded from image files, by file name (so a picture image is decoded once).
class TextureCache {
public:
    static TextureCache* getInstance();
    static void destroyInstance();
    Texture2D* addImage(const std::string& path);  // null when missing or undecodable
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();

private:
    std::map<std::string, RefPtr<Texture2D>> m_textures;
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
    Vec2 m_trimOffset;   // where the trimmed rectangle sits inside the content size
    Size m_trimSize;
    bool m_flippedY = false;
};

}  // namespace eng
