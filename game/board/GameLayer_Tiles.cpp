// GameLayer: cell images, tiles and the preview.
//
// Each 5 x 5 block of cells is a tile of 380 x 380 points. A tile's pixels
// are a function of the picture, the progress and the highlight: they are
// composed on the CPU from the 76 x 76 cell images (captured once per board
// and kept, with their reduced copies), sent to a slot of a shared texture
// (TilePages.h), and not kept.
// Below scale 0.5 a tile's texture is a reduced one (TileLevels.h): a
// quarter or a sixteenth of the pixels to compose, send and hold. The tiles
// on screen and a ring of one tile around them have a texture; tiles further
// away keep theirs while all tile textures fit a budget (the least recently
// seen go first), so a pinch back and forth or a short pan finds them ready.
// Which tiles get or lose a texture in a draw is the streamer's plan
// (TileStreamer.h), carried out before the draw (tile_stream); the draw
// itself only draws.
// Tiles without a texture get one again from the board model when they come
// near the screen, so a cell painted while its tile was away shows when it
// comes back, and a new GL context or a trim of memory gets every tile back
// the same way. Changing a cell of a tile that has a texture uploads that
// cell's block at the texture's level. The preview holds the whole picture
// at 8 pixels per cell, in a kept buffer.
//
// Index
//   [SECTION] cell images
//   [SECTION] capturing
//   [SECTION] tiles
//   [SECTION] preview and shape pixels
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/app/GameData.h"
#include "game/board/CrossFade.h"
#include "game/board/GameLayer.h"

using namespace eng;
using namespace board;

namespace {

constexpr int kShape = 8;             // preview pixels per cell
constexpr int kPreviewBandRows = 40;  // preview rows captured in one loading frame
// The streamer's budget (TileStreamer.h). A draw starts tile work while it
// has done less than 24 full tiles' bytes (about 0.13 ms each here to
// compose and upload; a reduced tile counts a quarter or a sixteenth), where
// a new page counts twice its texture's bytes (about 0.4 ms a MB, for the
// memory it takes and clears): a zoom to half scale needs about 50 tiles in
// 13 pages, a pinch near the smallest scale the whole board at the smallest
// level in 5 pages. What is left waits for the next draws, so no frame of a
// zoom or pinch takes more than about 5 ms of it. Tile textures away from
// the screen and its ring are kept while all tile textures together stay
// within 24 MB (the ring at half scale alone is about 50 MB; a pinch below
// 0.5 needs about 25).
constexpr StreamBudget kTileBudget{size_t(24) << 20, 24 * tileBytes(0), 2};
constexpr int64_t kBackgroundMicros = 3000;  // a frame's time for the ring's tiles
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

// The board's gray, opaque: a blank cell and the ground of every tile.
const CellImage& grayCell() {
    static const CellImage gray = [] {
        PixelBuffer p(size_t(kCellSide) * kCellSide * 4);
        for (size_t i = 0; i < p.size(); i += 4) {
            p[i] = kBoardGray.r;
            p[i + 1] = kBoardGray.g;
            p[i + 2] = kBoardGray.b;
            p[i + 3] = 255;
        }
        return CellImage(std::move(p), kCellSide);
    }();
    return gray;
}

// The opacity `node`'s draw passes to its children (Node::visit's rule);
// the scene is given 255.
uint8_t opacityForChildren(const Node* node) {
    if (!node) return 255;
    const uint8_t displayed =
        uint8_t(unsigned(node->getOpacity()) * opacityForChildren(node->getParent()) / 255);
    return node->isCascadeOpacityEnabled() ? displayed : uint8_t(255);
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
        sprite = Sprite::createWithColor(kBoardGray, Size(kCellSide, kCellSide));
    }
    sprite->setAnchorPoint(Vec2(0, 0));
    return sprite;
}

Sprite* GameLayer::getMatchColorGrid(char index) {
    Sprite* square = Sprite::createWithColor(paletteColor(uint8_t(index)), Size(kCellSide, kCellSide));
    square->setAnchorPoint(Vec2(0, 0));
    return square;
}

Sprite* GameLayer::getMismatchColorGrid(char pictureIndex, char paintedIndex) {
    Sprite* number = numberImage(uint8_t(pictureIndex));
    Sprite* wash = number->getSpriteFrame() ? Sprite::createWithSpriteFrame(number->getSpriteFrame())
                                            : Sprite::createWithColor(kWhite3B, Size(kCellSide, kCellSide));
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
    if (image.empty()) return std::vector<uint8_t>(size_t(kCellSide) * kCellSide * 4, 0);
    return toRGBA(image);
}

// ---------------------------------------------------------------------------
// [SECTION] capturing
// ---------------------------------------------------------------------------

// Captures a cell image over the board's gray, as it looks inside a tile: a
// number frame with transparent parts then writes the same pixels that
// building the tile gives, not the capture's clear colour.
Image GameLayer::captureCell(Node* image) {
    Sprite* base = Sprite::createWithColor(kBoardGray, Size(kCellSide, kCellSide));
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(0, 0);
    base->addChild(image);
    Image captured = captureNode(base, 1.0f);
    if (captured.getWidth() != kCellSide || captured.getHeight() != kCellSide) {
        logf(LogLevel::Error, "board", "cell capture failed (%dx%d)", captured.getWidth(),
             captured.getHeight());
        return Image();
    }
    return captured;
}

// ---------------------------------------------------------------------------
// [SECTION] tiles
// ---------------------------------------------------------------------------

// The cell images, each captured once per board and kept (a few per colour).
// A right or wrong image depends on the current palette: a colour change
// forgets the ones of that colour (forgetCellImages).
const CellImage* GameLayer::cellImage(int cell) {
    const uint8_t s = cellState(cell);
    if (s == kCellBlank) return nullptr;
    const int v = pictureCell(cell);
    const int K = paletteSize();
    if (v >= K) return &grayCell();  // refused at reading; never drawn wrong
    if (s == kCellUnpainted) return &numberPixels(v, !m_bLoading && v == m_cColor);
    auto capture = [this](Sprite* image) {
        const Image captured = captureCell(image);
        return captured.empty() ? grayCell() : CellImage(toRGBA(captured), kCellSide);
    };
    if (s == v) {
        if (m_pMatchPixels.size() != size_t(K)) m_pMatchPixels.resize(K);
        if (m_pMatchPixels[v].empty()) m_pMatchPixels[v] = capture(getMatchColorGrid(char(v)));
        return &m_pMatchPixels[v];
    }
    if (s >= K) return &grayCell();
    if (m_pMismatchPixels.size() != size_t(K) * K) m_pMismatchPixels.resize(size_t(K) * K);
    CellImage& wrong = m_pMismatchPixels[size_t(v) * K + s];
    if (wrong.empty()) wrong = capture(getMismatchColorGrid(char(v), char(s)));
    return &wrong;
}

void GameLayer::forgetCellImages(int colour) {
    const int K = paletteSize();
    if (colour < int(m_pMatchPixels.size())) m_pMatchPixels[colour] = CellImage();
    if (m_pMismatchPixels.size() != size_t(K) * K) return;
    for (int v = 0; v < K; ++v) m_pMismatchPixels[size_t(v) * K + colour] = CellImage();
}

// Tile t's pixels at `level` from the board model, in rows `stride` bytes
// apart: the gray ground and each cell's image at (c j, c i), c = 76 >> level,
// row i from the top.
void GameLayer::tile_compose(int t, int level, uint8_t* out, size_t stride) {
    const int side = kTileSide >> level, cellSide = kCellSide >> level;
    const size_t cellRow = size_t(cellSide) * 4;
    const uint8_t* gray = grayCell().pixels(level);
    for (int y = 0; y < side; ++y) {
        for (int j = 0; j < kCellsPerTile; ++j) memcpy(out + y * stride + j * cellRow, gray, cellRow);
    }
    if (m_pProgress.empty() || m_pPicture.empty()) return;  // left the board: the model is gone
    forEachCellOfTile(gridSide(), t, [&](int cell, int i, int j) {
        const CellImage* image = cellImage(cell);
        if (!image) return;
        const uint8_t* pixels = image->pixels(level);
        uint8_t* block = out + size_t(cellSide) * i * stride + j * cellRow;
        for (int y = 0; y < cellSide; ++y) memcpy(block + y * stride, pixels + y * cellRow, cellRow);
    });
}

PixelBuffer GameLayer::tilePixels(int t, int level) {
    if (t < 0 || t >= int(m_pTileSprites.size()) || !m_pTileSprites[t]) return PixelBuffer();
    if (level < 0 || level >= kTileLevels) return PixelBuffer();
    PixelBuffer pixels(tileBytes(level));
    tile_compose(t, level, pixels.data(), size_t(kTileSide >> level) * 4);
    return pixels;
}

// Loading makes the tile's sprite (none for an all-blank tile) and captures
// the cell images it needs; its texture comes when it is near the screen.
void GameLayer::tile_build(int t) {
    const int D = tilesPerRow();
    int placed = 0;
    forEachCellOfTile(gridSide(), t, [&](int cell, int, int) {
        if (cellImage(cell)) ++placed;
    });
    if (placed == 0) return;  // all blank: no sprite

    Sprite* sprite = Sprite::create();
    sprite->setTextureRect(Rect(0, 0, kTileSide, kTileSide));
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setTag(t);
    sprite->setPosition(float((t % D) * kTileSide), float((D - 1 - t / D) * kTileSide));
    sprite->setOpacity(m_pBoardNode->getOpacity());
    sprite->setVisible(false);  // shown while it has a texture
    m_pBoardNode->addChild(sprite);
    m_pTileSprites[t] = sprite;
}

bool GameLayer::tile_is_resident(int t) const {
    return m_pTileSprites[t] && m_pTilePages && m_pTilePages->isResident(t);
}

// The tiles' slots, composed from the board model (a composed tile's
// highlight is up to date), and the streamer that chooses them.
void GameLayer::tile_make_pages() {
    m_pTilePages = std::make_unique<TilePages>(
        tileCount(),
        [this](int t, int level, uint8_t* out, size_t stride) {
            tile_compose(t, level, out, stride);
            if (t < int(m_nHighlightPending.size())) m_nHighlightPending[t] = 0;
        },
        std::array<uint8_t, 4>{kBoardGray.r, kBoardGray.g, kBoardGray.b, 255});
    m_tileStreamer = TileStreamer(tileCount(), kTileBudget);
}

// Gives tile t a slot of its pixels at `level` composed now. The page makes
// them again the same way when GL loses it (a new context, a trim).
bool GameLayer::tile_make_resident(int t, int level) {
    Sprite* sprite = m_pTileSprites[t];
    if (!sprite || !m_pTilePages) return true;
    if (!m_pTilePages->place(t, level)) {
        tile_evict(t);
        return false;
    }
    sprite->setTexture(m_pTilePages->texture(t));
    sprite->setTextureRect(m_pTilePages->rect(t));
    // A reduced tile is drawn enlarged, so the tile covers its 380 points at every level.
    sprite->setScale(float(1 << level));
    sprite->setVisible(true);
    ++m_nTileUploads;
    m_nTileUploadBytes += tileBytes(level);
    return true;
}

void GameLayer::tile_evict(int t) {
    Sprite* sprite = m_pTileSprites[t];
    if (!sprite) return;
    if (m_pTilePages) m_pTilePages->drop(t);
    sprite->setTexture(nullptr);
    sprite->setVisible(false);
    m_nHighlightPending[t] = 0;  // composed afresh when it comes back
}

// Cell `cell` changed in the model: a tile with a texture gets the cell's
// new block at the texture's level at once; one without gets it when it is composed.
void GameLayer::tile_write_cell(int cell) {
    const int N = gridSide();
    const int t = tileOfCell(N, cell);
    if (t >= int(m_pTileSprites.size()) || !tile_is_resident(t)) return;
    const int level = m_pTilePages->level(t);
    const int side = kCellSide >> level;
    const CellImage* image = cellImage(cell);
    m_nTileUploadBytes += size_t(side) * side * 4;
    m_pTilePages->writeCell(t, cell / N % kCellsPerTile, cell % N % kCellsPerTile,
                            (image ? *image : grayCell()).pixels(level));
}

// Like a new sprite, a changed tile takes the board's opacity of this
// moment (the board may be cross-fading).
void GameLayer::tile_redraw(int t) {
    if (Sprite* sprite = m_pTileSprites[t]) sprite->setOpacity(m_pBoardNode->getOpacity());
}

// Writes the images of a tile's unpainted cells whose colour's highlight
// changed since the tile was last brought up to date.
void GameLayer::tile_apply_highlight(int t) {
    const uint32_t mask = m_nHighlightPending[t];
    m_nHighlightPending[t] = 0;
    if (!mask || !tile_is_resident(t)) return;
    forEachCellOfTile(gridSide(), t, [&](int cell, int, int) {
        if (cellState(cell) == kCellUnpainted && (mask & (1u << pictureCell(cell)))) tile_write_cell(cell);
    });
}

// The number images do not depend on the palette, so each is captured once per board.
const CellImage& GameLayer::numberPixels(int colour, bool highlighted) {
    std::vector<CellImage>& cache = m_pNumberPixels[highlighted ? 1 : 0];
    if (cache.size() != size_t(paletteSize())) cache.resize(paletteSize());
    if (cache[colour].empty()) {
        cache[colour] = CellImage(getImageData(char(colour), highlighted ? &kGray3B : nullptr), kCellSide);
    }
    return cache[colour];
}

// Where the board is, for the streamer and the ring's work.
TileView GameLayer::tileView() const {
    TileView view;
    view.board.N = gridSide();
    if (m_pBoardNode) {
        view.board.scale = m_pBoardNode->getScale();
        view.board.centre = m_pBoardNode->getPosition();
    }
    view.screen = Rect(m_visibleOrigin.x, m_visibleOrigin.y, m_visibleSize.width, m_visibleSize.height);
    view.shown = m_pBoardNode && m_pBoardNode->isVisible();
    view.cull = s_bCullTiles;
    return view;
}

bool GameLayer::hasBackgroundWork() const {
    const TileView view = tileView();
    const int level = tileLevelForScale(view.board.scale);
    if (m_pTilePages) {
        const PageLayout& pages = m_pTilePages->layout();
        for (int t = 0; t < int(m_pTileSprites.size()); ++t) {
            if (m_pTileSprites[t] && pages.needsTexture(t, level) && tileInView(view, t, 1)) return true;
        }
    }
    return m_pPreview && m_pPreview->hasPendingUpload();
}

// A few milliseconds a frame go to the preview's postponed upload and to
// the tiles of the ring around the screen (not during a pinch), so that a
// pan finds them ready.
// The time is the game's clock: a test that fixes it makes the whole ring in
// one frame, the same on every machine.
void GameLayer::background_step() {
    // A frame whose draw already made tiles has spent its time.
    if (m_bDrawWasBusy) {
        m_bDrawWasBusy = false;
        return;
    }
    const auto microsNow = [] {
        const ex_Time t = ex_clock_now();
        return t.sec * 1000000 + t.usec;
    };
    const int64_t deadline = microsNow() + kBackgroundMicros;
    if (m_pPreview && m_pPreview->hasPendingUpload()) m_pPreview->flushUpload();
    // While two fingers change the scale, the ring waits: each frame may
    // want another level, and the frame has the screen's tiles to draw.
    if (m_cTouchState == 4) return;
    if (!m_pTilePages) return;
    const TileView view = tileView();
    const int level = tileLevelForScale(view.board.scale);
    const PageLayout& pages = m_pTilePages->layout();  // kept in step as tiles are placed
    for (int t = 0; t < int(m_pTileSprites.size()) && microsNow() < deadline; ++t) {
        if (m_pTileSprites[t] && pages.needsTexture(t, level) && tileInView(view, t, 1))
            tile_make_resident(t, level);
    }
}

// Before each draw of the board (a step the director runs): the streamer's
// plan for this draw (TileStreamer.h) carried out, the tiles' program for
// the draw chosen, and the tiles on screen handed to the board to draw.
void GameLayer::tile_stream() {
    if (!m_pBoardNode) return;
    if (m_pTileSprites.empty() || !m_pTilePages) {
        m_pBoardNode->drawAllTiles();  // a board being left: the tiles that still have a texture
        return;
    }
    const int N = gridSide();
    std::vector<TileState> tiles(m_pTileSprites.size());
    for (int t = 0; t < int(tiles.size()); ++t) {
        TileState& tile = tiles[t];
        tile.exists = m_pTileSprites[t] != nullptr;
        const uint32_t mask = m_nHighlightPending[t];
        tile.highlight = mask != 0;
        if (!tile.exists || !mask) continue;
        forEachCellOfTile(N, t, [&](int cell, int, int) {
            if (cellState(cell) == kCellUnpainted && (mask & (1u << pictureCell(cell))))
                ++tile.highlightCells;
        });
    }
    const TilePlan plan = m_tileStreamer.nextDraw(tileView(), std::move(tiles), m_pTilePages->layout());

    const int uploadsBefore = m_nTileUploads;
    bool placing = true;  // until a page cannot be made: the rest waits for the next draws
    for (const TileStep& step : plan.steps) {
        switch (step.kind) {
            case TileStep::Kind::Evict:
                tile_evict(step.tile);
                break;
            case TileStep::Kind::Place:
                if (placing) placing = tile_make_resident(step.tile, step.level);
                break;
            case TileStep::Kind::Highlight:
                tile_apply_highlight(step.tile);
                ++m_nTileUploads;
                break;
        }
    }
    Program* tileProgram = tile_fade_in_one_pass() ? m_pFadeProgram.get() : nullptr;
    for (int t : plan.drawn) m_pTileSprites[t]->setProgram(tileProgram);
    m_pBoardNode->setDrawnTiles(plan.drawn);
    m_bDrawWasBusy = m_nTileUploads != uploadsBefore;
}

// In the cross-fade the tiles draw in one pass (CrossFade.h) when what lies
// under them is what the program mixes: this layer's colour, drawn opaque,
// the preview, then the board. The layer's place and opacity are those its
// draw will be given (Node::visit's rule, from the scene down).
bool GameLayer::tile_fade_in_one_pass() {
    const Node* parent = getParent();
    if (!s_bOnePassFade || !m_pFadeProgram || !m_pPreview || !m_pPreview->isVisible() ||
        !m_pBoardNode->isVisible() || opacityForChildren(parent) != 255 || getOpacity() != 255)
        return false;
    // Its texture, up to date, is what the tiles sample.
    if (m_pPreview->hasPendingUpload()) m_pPreview->flushUpload();
    const AffineTransform parentWorld = parent ? parent->getNodeToWorldTransform() : AffineTransform();
    const AffineTransform previewWorld =
        parentWorld * getNodeToParentTransform() * m_pPreview->getNodeToParentTransform();
    return setCrossFadeUnder(*m_pFadeProgram.get(), *m_pPreview, previewWorld, m_pPreview->getOpacity(),
                             getColor(), m_pBoardNode->getColor(), m_pBoardNode->getOpacity());
}

// ---------------------------------------------------------------------------
// [SECTION] preview and shape pixels
// ---------------------------------------------------------------------------

// The gray picture for the preview, a band of rows at a time (a band a
// loading frame keeps each frame short); the decoded image goes with the
// last band. Rows a failed capture leaves are transparent. A band costs
// about 0.2 ms plus 7 us a row here, and loading has 50 to 200 frames for
// 400 to 800 rows: small bands keep every loading frame light.
void GameLayer::preview_capture_band() {
    const int side = 8 * gridSide();
    if (!m_pPreviewPixels) m_pPreviewPixels = std::make_shared<PixelBuffer>(size_t(side) * side * 4, 0);
    const int top = m_nPreviewRows;
    const int rows = std::min(kPreviewBandRows, side - top);
    if (Sprite* picture = Sprite::create(m_sPreviewImage)) {
        picture->setProgram(m_pGrayProgram.get());
        const Image image = captureNodeRows(fitted(picture, float(side)), 1.0f, top, rows);
        if (image.getWidth() == side && image.getHeight() == rows) {
            const PixelBuffer pixels = toRGBA(image);
            memcpy(m_pPreviewPixels->data() + size_t(top) * side * 4, pixels.data(), pixels.size());
        }
        m_nPreviewRows = int16_t(top + rows);
    } else {
        logf(LogLevel::Warn, "board", "picture image %s missing", m_sPreviewImage.c_str());
        m_nPreviewRows = int16_t(side);
    }
    if (m_nPreviewRows == side) TextureCache::getInstance()->removeTextureForKey(m_sPreviewImage);
}

// The preview's shape of a painted cell: the small shape tinted with the
// palette colour, 8 x 8 points.
Node* GameLayer::shapeNode(int colour) {
    Sprite* shape = Sprite::createWithSpriteFrameName("result_shape_small_00.webp");
    if (shape) shape->setColor(paletteColor(colour));
    return fitted(shape, float(kShape));
}

std::vector<uint8_t> GameLayer::shapeImageData(int colour) {
    const Image image = captureNode(shapeNode(colour), 1.0f);
    if (image.getWidth() != kShape || image.getHeight() != kShape) return PixelBuffer(kShape * kShape * 4, 0);
    return toRGBA(image);
}

// All colours' shapes in one capture, side by side: one read-back instead of
// one per colour. Each shape covers whole pixels of its own, so its pixels are
// those of a capture of it alone.
void GameLayer::buildShapePixels() {
    const int K = paletteSize();
    m_pShapePixels.assign(K, PixelBuffer(kShape * kShape * 4, 0));
    Node* strip = Node::create();
    strip->setContentSize(Size(float(kShape * K), float(kShape)));
    for (int i = 0; i < K; ++i) {
        Node* shape = shapeNode(i);
        shape->setPosition(float(kShape * i), 0);
        strip->addChild(shape);
    }
    const Image image = captureNode(strip, 1.0f);
    if (image.getWidth() != kShape * K || image.getHeight() != kShape) return;
    const PixelBuffer pixels = toRGBA(image);
    for (int i = 0; i < K; ++i) {
        for (int y = 0; y < kShape; ++y)
            memcpy(m_pShapePixels[i].data() + y * kShape * 4,
                   pixels.data() + (size_t(y) * kShape * K + kShape * i) * 4, kShape * 4);
    }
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
