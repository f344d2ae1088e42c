// GameLayer: cell images, tiles and the preview.
//
// Each 5 x 5 block of cells is drawn once into a 380 x 380 pixel buffer (a
// tile) shown by a PixelSprite; changing a cell copies its new 76 x 76 image
// into the buffer and the sprite uploads the changed rows when it is next
// drawn. The preview holds the whole picture at 8 pixels per cell.
//
// Index
//   [SECTION] cell images
//   [SECTION] capturing
//   [SECTION] tiles
//   [SECTION] preview and shape pixels
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/app/GameData.h"
#include "game/board/GameLayer.h"

using namespace eng;
using namespace board;

namespace {

constexpr int kCell = 76;   // cell side in points and captured pixels
constexpr int kTile = 380;  // tile side (5 cells)
constexpr int kShape = 8;   // preview pixels per cell
const Color3B kBoardGray(235, 235, 235);

// Pixels of `image` as tightly packed RGBA rows (captures are RGBA already;
// an RGB image gets alpha 255).
PixelBuffer toRGBA(const Image& image) {
    const size_t count = size_t(image.getWidth()) * image.getHeight();
    if (image.getChannels() == 4) return PixelBuffer(image.getData(), image.getData() + count * 4);
    PixelBuffer out(count * 4);
    const uint8_t* src = image.getData();
    for (size_t i = 0; i < count; ++i) {
        out[4 * i] = src[3 * i];
        out[4 * i + 1] = src[3 * i + 1];
        out[4 * i + 2] = src[3 * i + 2];
        out[4 * i + 3] = 255;
    }
    return out;
}

// Copies red, green and blue of a 76 x 76 image into a block of an RGBA
// tile; the tile's alpha stays as it is, so the tile stays opaque.
bool isOpaqueRGBA(const uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (pixels[4 * i + 3] != 255) return false;
    }
    return true;
}

void copyCellRGB(uint8_t* block, size_t blockStride, const uint8_t* src, int srcBytesPerPixel,
                 bool blockOpaque) {
    if (srcBytesPerPixel == 4 && blockOpaque && isOpaqueRGBA(src, size_t(kCell) * kCell)) {
        // Both opaque: whole rows, the alpha stays 255 either way.
        for (int y = 0; y < kCell; ++y)
            memcpy(block + y * blockStride, src + size_t(y) * kCell * 4, kCell * 4);
        return;
    }
    if (srcBytesPerPixel == 4) {
        // Four bytes at a time: keep the destination's alpha byte, take the
        // source's colour bytes (byte order r, g, b, a in memory).
        uint32_t alphaMask;
        const uint8_t maskBytes[4] = {0, 0, 0, 0xff};
        memcpy(&alphaMask, maskBytes, 4);
        for (int y = 0; y < kCell; ++y) {
            uint8_t* d = block + y * blockStride;
            const uint8_t* s = src + size_t(y) * kCell * 4;
            for (int x = 0; x < kCell; ++x) {
                uint32_t dv, sv;
                memcpy(&dv, d + 4 * x, 4);
                memcpy(&sv, s + 4 * x, 4);
                dv = (dv & alphaMask) | (sv & ~alphaMask);
                memcpy(d + 4 * x, &dv, 4);
            }
        }
        return;
    }
    for (int y = 0; y < kCell; ++y) {
        uint8_t* d = block + y * blockStride;
        const uint8_t* s = src + size_t(y) * kCell * srcBytesPerPixel;
        for (int x = 0; x < kCell; ++x) {
            d[4 * x] = s[srcBytesPerPixel * x];
            d[4 * x + 1] = s[srcBytesPerPixel * x + 1];
            d[4 * x + 2] = s[srcBytesPerPixel * x + 2];
        }
    }
}

// A node of exactly `size` points holding `image` stretched over it, so that
// a capture is that many pixels whatever the image's own size.
Node* fitted(Node* image, float size) {
    Node* holder = Node::create();
    holder->setContentSize(Size(size, size));
    if (image) {
        const Size s = image->getContentSize();
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(0, 0);
        if (s.width > 0 && s.height > 0) image->setScale(size / s.width, size / s.height);
        holder->addChild(image);
    }
    return holder;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] cell images
// ---------------------------------------------------------------------------

Sprite* GameLayer::numberImage(int index) {
    char frame[20];
    snprintf(frame, sizeof frame, "board_num_%.2d.webp", index);
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    if (!sprite) {
        // A missing frame must not break the board: an empty cell of the same size.
        sprite = Sprite::createWithColor(kBoardGray, Size(kCell, kCell));
    }
    sprite->setAnchorPoint(Vec2(0, 0));
    return sprite;
}

Sprite* GameLayer::getMatchColorGrid(char index) {
    Sprite* square = Sprite::createWithColor(paletteColor(uint8_t(index)), Size(kCell, kCell));
    square->setAnchorPoint(Vec2(0, 0));
    return square;
}

Sprite* GameLayer::getMismatchColorGrid(char pictureIndex, char paintedIndex) {
    Sprite* number = numberImage(uint8_t(pictureIndex));
    Sprite* wash = number->getSpriteFrame() ? Sprite::createWithSpriteFrame(number->getSpriteFrame())
                                            : Sprite::createWithColor(kWhite3B, Size(kCell, kCell));
    wash->setColor(paletteColor(uint8_t(paintedIndex)));
    wash->setOpacity(180);
    wash->setAnchorPoint(Vec2(0, 0));
    wash->setPosition(0, 0);
    number->addChild(wash);
    return number;
}

std::vector<uint8_t> GameLayer::getImageData(char index, const Color3B* tint) {
    Sprite* number = numberImage(uint8_t(index));
    if (tint) number->setColor(*tint);
    const Image image = captureCell(number);
    const int bytes = m_cPixelBytes ? m_cPixelBytes : 4;
    if (image.empty()) return std::vector<uint8_t>(size_t(kCell) * kCell * bytes, 0);
    if (image.getChannels() == bytes) return image.pixels();
    std::vector<uint8_t> out(size_t(kCell) * kCell * bytes);
    const int in = image.getChannels();
    for (int p = 0; p < kCell * kCell; ++p) {
        for (int ch = 0; ch < 3; ++ch) out[p * bytes + ch] = image.getData()[p * in + ch];
        if (bytes == 4) out[p * bytes + 3] = 255;
    }
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] capturing
// ---------------------------------------------------------------------------

// Captures a cell image over the board's gray, as it looks inside a tile: a
// number frame with transparent parts then writes the same pixels that
// building the tile gives, not the capture's clear colour.
Image GameLayer::captureCell(Node* image) {
    Sprite* base = Sprite::createWithColor(kBoardGray, Size(kCell, kCell));
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(0, 0);
    base->addChild(image);
    Image captured = captureNode(base, 1.0f);
    if (captured.getWidth() != kCell || captured.getHeight() != kCell) {
        logf(LogLevel::Error, "board", "cell capture failed (%dx%d)", captured.getWidth(),
             captured.getHeight());
        return Image();
    }
    return captured;
}

// ---------------------------------------------------------------------------
// [SECTION] tiles
// ---------------------------------------------------------------------------

void GameLayer::tile_build(int t) {
    const int N = gridSide();
    const int D = tilesPerRow();
    const int row0 = 5 * (t / D), col0 = 5 * (t % D);

    Sprite* tile = Sprite::createWithColor(kBoardGray, Size(kTile, kTile));
    int placed = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const int cell = (row0 + i) * N + col0 + j;
            const uint8_t s = cellState(cell);
            if (s == kCellBlank) continue;
            const uint8_t v = pictureCell(cell);
            // Unpainted cells get the plain number now; the selected colour
            // is highlighted when loading ends.
            Sprite* image = s == kCellUnpainted ? numberImage(v)
                            : s == v            ? getMatchColorGrid(char(v))
                                                : getMismatchColorGrid(char(v), char(s));
            image->setAnchorPoint(Vec2(0, 0));
            image->setPosition(float(kCell * j), float(304 - kCell * i));
            tile->addChild(image);
            ++placed;
        }
    }
    if (placed == 0) return;  // all blank: no buffer, no sprite

    const Image image = captureNode(tile, 1.0f);
    PixelBufferPtr pixels;
    if (image.getWidth() == kTile && image.getHeight() == kTile) {
        if (m_cPixelBytes == 0) m_cPixelBytes = static_cast<signed char>(image.getBitPerPixel() / 8);
        pixels = std::make_shared<PixelBuffer>(toRGBA(image));
        // Cell writes keep the tile's alpha, so an opaque tile stays opaque.
        m_bTileOpaque[t] = isOpaqueRGBA(pixels->data(), size_t(kTile) * kTile);
    } else {
        logf(LogLevel::Error, "board", "tile %d capture failed (%dx%d)", t, image.getWidth(),
             image.getHeight());
        pixels = std::make_shared<PixelBuffer>(size_t(kTile) * kTile * 4, 0);
    }
    // Tile buffers are RGBA whatever the capture gave (RGB captures are widened).
    m_cPixelBytes = 4;
    m_pTilePixels[t] = pixels;

    PixelSprite* sprite = PixelSprite::create(pixels, kTile, kTile);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setTag(t);
    sprite->setPosition(float((t % D) * kTile), float((D - 1 - t / D) * kTile));
    sprite->setOpacity(m_pBoardNode->getOpacity());
    sprite->setContentCallback([this, t] { tile_apply_highlight(t); });
    // The texture is made now, two tiles a frame, so that the first zoom
    // does not have to make them all at once.
    sprite->flushUpload();
    m_pBoardNode->addChild(sprite);
    m_pTileSprites[t] = sprite;
}

void GameLayer::tile_write_cell(int cell, const uint8_t* pixels, int bytesPerPixel) {
    const int N = gridSide();
    const int r = cell / N, c = cell % N;
    const int t = c / 5 + (r / 5) * tilesPerRow();
    if (t >= int(m_pTilePixels.size()) || !m_pTilePixels[t] || !pixels) return;
    const size_t stride = size_t(kTile) * 4;
    const int y0 = kCell * (r % 5);
    uint8_t* block = m_pTilePixels[t]->data() + y0 * stride + size_t(kCell) * (c % 5) * 4;
    copyCellRGB(block, stride, pixels, bytesPerPixel, m_bTileOpaque[t]);
    if (m_pTileSprites[t]) m_pTileSprites[t]->invalidateRows(y0, kCell);
}

void GameLayer::tile_write_cell(int cell, const Image& image) {
    if (image.empty()) return;
    tile_write_cell(cell, image.getData(), image.getChannels());
}

// The tile's changed rows go up with its next draw; like a new sprite it
// takes the board's opacity of this moment (the board may be cross-fading).
void GameLayer::tile_redraw(int t) {
    PixelSprite* sprite = m_pTileSprites[t];
    if (!sprite) return;
    sprite->setOpacity(m_pBoardNode->getOpacity());
    if (PixelSprite::wholeUploads()) sprite->flushUpload();  // benchmark: a new texture at once
}

// Writes the images of a tile's unpainted cells whose colour's highlight
// changed since the tile was last brought up to date.
void GameLayer::tile_apply_highlight(int t) {
    // Leaving the board frees the buffers while the tiles may still be drawn.
    if (t >= int(m_nHighlightPending.size()) || t >= int(m_pTilePixels.size())) return;
    const uint32_t mask = m_nHighlightPending[t];
    m_nHighlightPending[t] = 0;
    if (!mask || !m_pTilePixels[t]) return;
    const int N = gridSide();
    const int D = tilesPerRow();
    const int row0 = 5 * (t / D), col0 = 5 * (t % D);
    bool written = false;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const int cell = (row0 + i) * N + col0 + j;
            if (cellState(cell) != kCellUnpainted) continue;
            const int v = pictureCell(cell);
            if (!(mask & (1u << v))) continue;
            tile_write_cell(cell, numberPixels(v, v == m_cColor).data(), 4);
            written = true;
        }
    }
    if (written) tile_redraw(t);
    ++m_nHighlightApplies;
}

// The number images do not depend on the palette, so each is captured once per board.
const std::vector<uint8_t>& GameLayer::numberPixels(int colour, bool highlighted) {
    std::vector<std::vector<uint8_t>>& cache = m_pNumberPixels[highlighted ? 1 : 0];
    if (cache.size() != size_t(paletteSize())) cache.resize(paletteSize());
    if (cache[colour].empty()) {
        std::vector<uint8_t> pixels = getImageData(char(colour), highlighted ? &kGray3B : nullptr);
        const int in = m_cPixelBytes ? m_cPixelBytes : 4;
        if (in != 4) {
            // Tile writes take RGBA; widen whatever the capture gave.
            std::vector<uint8_t> rgba(size_t(kCell) * kCell * 4, 255);
            for (int p = 0; p < kCell * kCell; ++p)
                for (int ch = 0; ch < 3; ++ch) rgba[p * 4 + ch] = pixels[p * in + ch];
            pixels.swap(rgba);
        }
        cache[colour] = std::move(pixels);
    }
    return cache[colour];
}

const PixelBuffer* GameLayer::tilePixels(int t) {
    if (t < 0 || t >= int(m_pTilePixels.size()) || !m_pTilePixels[t]) return nullptr;
    if (m_pTileSprites[t]) m_pTileSprites[t]->ensureContent();
    return m_pTilePixels[t].get();
}

bool GameLayer::hasBackgroundWork() const {
    for (PixelSprite* tile : m_pTileSprites) {
        if (tile && tile->hasPendingUpload()) return true;
    }
    return m_pPreview && m_pPreview->hasPendingUpload();
}

// A few milliseconds a frame go to the postponed work of tiles and of the
// preview that nobody has drawn yet (hidden or off screen), so that a later
// zoom finds them ready instead of doing it all in one frame.
void GameLayer::background_step() {
    // A frame whose draw already brought visible tiles up to date has spent its time.
    if (m_bDrawWasBusy) {
        m_bDrawWasBusy = false;
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(3000);
    if (m_pPreview && m_pPreview->hasPendingUpload()) m_pPreview->flushUpload();
    const int count = int(m_pTileSprites.size());
    for (int k = 0; k < count && Clock::now() < deadline; ++k) {
        const int t = (m_nBackgroundTile + k) % count;
        PixelSprite* tile = m_pTileSprites[t];
        if (!tile || !tile->hasPendingUpload()) continue;
        tile->flushUpload();
        m_nBackgroundTile = (t + 1) % count;
    }
}

// Only tiles that can be seen are drawn, so only they upload their changes;
// the others keep theirs until they come into view. Visibility is restored
// right after drawing, so the tree looks the same to everybody else.
void GameLayer::visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) {
    if (!s_bCullTiles || !m_pBoardNode || !m_pBoardNode->isVisible() || m_pTileSprites.empty()) {
        LayerColor::visit(renderer, parentWorld, parentOpacity);
        return;
    }
    const float s = m_pBoardNode->getScale();
    const Vec2 p = m_pBoardNode->getPosition();
    const float half = s * kCell * gridSide() / 2;
    const float left = p.x - half, bottom = p.y - half, side = kTile * s;
    const Rect screen(m_visibleOrigin.x, m_visibleOrigin.y, m_visibleSize.width, m_visibleSize.height);
    std::vector<PixelSprite*> culled;
    const int D = tilesPerRow();
    for (int t = 0; t < int(m_pTileSprites.size()); ++t) {
        PixelSprite* tile = m_pTileSprites[t];
        if (!tile || !tile->isVisible()) continue;
        const Rect r(left + (t % D) * side, bottom + (D - 1 - t / D) * side, side, side);
        if (!r.intersectsRect(screen)) {
            tile->setVisible(false);
            culled.push_back(tile);
        }
    }
    const int appliesBefore = m_nHighlightApplies;
    LayerColor::visit(renderer, parentWorld, parentOpacity);
    m_bDrawWasBusy = m_nHighlightApplies != appliesBefore;
    for (PixelSprite* tile : culled) tile->setVisible(true);
}

// ---------------------------------------------------------------------------
// [SECTION] preview and shape pixels
// ---------------------------------------------------------------------------

void GameLayer::buildPreviewPixels() {
    const int side = 8 * gridSide();
    char path[256];
    snprintf(path, sizeof path, ex_cGameType == 6 ? "%s.png" : "%s.webp", ex_szGamefile);
    Sprite* picture = Sprite::create(path);
    if (picture) {
        picture->setProgram(m_pGrayProgram.get());
    } else {
        logf(LogLevel::Warn, "board", "picture image %s missing", path);
    }
    const Image image = captureNode(fitted(picture, float(side)), 1.0f);
    // The decoded picture is needed only for this capture.
    TextureCache::getInstance()->removeTextureForKey(path);
    if (image.getWidth() == side && image.getHeight() == side) {
        m_pPreviewPixels = std::make_shared<PixelBuffer>(toRGBA(image));
    } else {
        m_pPreviewPixels = std::make_shared<PixelBuffer>(size_t(side) * side * 4, 0);
    }
}

std::vector<uint8_t> GameLayer::shapeImageData(int colour) {
    Sprite* shape = Sprite::createWithSpriteFrameName("result_shape_small_00.webp");
    if (shape) shape->setColor(paletteColor(colour));
    const Image image = captureNode(fitted(shape, float(kShape)), 1.0f);
    if (image.getWidth() != kShape || image.getHeight() != kShape) return PixelBuffer(kShape * kShape * 4, 0);
    return toRGBA(image);
}

void GameLayer::buildShapePixels() {
    m_pShapePixels.resize(paletteSize());
    for (int i = 0; i < paletteSize(); ++i) m_pShapePixels[i] = shapeImageData(i);
}

void GameLayer::previewimg_colored(unsigned char column, unsigned char row, unsigned char colour,
                                   bool refresh) {
    const int side = 8 * gridSide();
    const uint8_t* shape = m_pShapePixels[colour].data();
    uint8_t* preview = m_pPreviewPixels->data();
    for (int j = 0; j < kShape; ++j) {
        memcpy(preview + (size_t(8 * row + j) * side + 8 * column) * 4, shape + j * kShape * 4, kShape * 4);
    }
    m_nPreviewDirtyBegin = std::min<int>(m_nPreviewDirtyBegin, 8 * row);
    m_nPreviewDirtyEnd = std::max<int>(m_nPreviewDirtyEnd, 8 * row + 8);
    if (refresh) preview_rebuild();
}

// The preview sprite keeps its place, visibility, opacity and scale; the
// changed rows of its buffer go up once, with its next draw.
void GameLayer::preview_rebuild() {
    if (!m_pPreview) return;
    if (m_nPreviewDirtyEnd > m_nPreviewDirtyBegin)
        m_pPreview->invalidateRows(m_nPreviewDirtyBegin, m_nPreviewDirtyEnd - m_nPreviewDirtyBegin);
    m_nPreviewDirtyBegin = INT32_MAX;
    m_nPreviewDirtyEnd = 0;
    if (PixelSprite::wholeUploads()) m_pPreview->flushUpload();  // benchmark: a new texture at once
}
