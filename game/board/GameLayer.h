// GameLayer: the colouring board, the screen on which one picture is painted.
//
// The board joins the picture file and the player's progress file into the
// board model, draws the grid as (N/5)^2 tiles of 5 x 5 cells composed from
// cached cell images (two tiles per frame behind a turning loading image;
// slots in shared textures for the tiles near the screen and, within a
// budget, recently seen ones; reduced tiles below half scale), shows a
// gray preview of the whole picture at the smallest zoom, and paints cells by
// tap, long press and drag, with pinch and button zoom, pan and a paged
// palette that highlights the selected colour's cells.
//
// The layer's methods are split over several files by sub-area:
//   GameLayer.cpp          [SECTION] construction, loading, per-frame update
//   GameLayer_File.cpp     [SECTION] picture and progress files (board model)
//   GameLayer_Order.cpp    [SECTION] the paint order file beside the progress file
//   GameLayer_Tiles.cpp    [SECTION] cell images, tiles, preview
//   GameLayer_Touch.cpp    [SECTION] touch states, painting, counting, finishing
//   GameLayer_Zoom.cpp     [SECTION] scales, clamp, pan, pinch, zoom buttons
//   GameLayer_Palette.cpp  [SECTION] colour buttons, highlight, colour change
//   GameLayer_Popups.cpp   [SECTION] board popups, game and popup buttons, back key, leaving
//   GameLayer_Items.cpp    [SECTION] magic item, brush, spray, item animation
//   GameLayer_Finder.cpp   [SECTION] remaining-cell finder (arrow, glide, ring)
//   GameLayer_Hint.cpp     [SECTION] zoom hint
//
// Use: set ex_szGamefile and ex_cGameType, then
//     Director::getInstance()->replaceScene(GameLayer::createScene());
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/event/Event.h"
#include "engine/render/LayerColor.h"
#include "engine/ui/Widget.h"
#include "game/board/PaintOrder.h"
#include "game/board/PictureFile.h"
#include "game/board/PixelSprite.h"
#include "game/board/TileBoard.h"
#include "game/board/TileLevels.h"
#include "game/board/TilePages.h"
#include "game/board/TileStreamer.h"
#include "game/popup/PopupStack.h"

namespace eng {
class Sprite;
class Label;
class Menu;
class MenuItemSprite;
class Program;
class Image;
}  // namespace eng

// The item animation in progress: set to 1 (by the animation's completion)
// when it has ended; 1 when it is the spray's, 0 for the brush's.
extern signed char g_cItemAniDone;
extern signed char g_cItemAniFlag;

class GameLayer : public eng::LayerColor {
public:
    static eng::Scene* createScene();
    static GameLayer* create();
    static constexpr const char* kAtlas = "gfx/ingame.plist";
    // Starts decoding the board's atlas on a worker (the screen that opens
    // boards calls it while it waits for the player), so that making a board
    // costs no decoding once the texture has been uploaded.
    static void prepareAhead();
    bool init() override;
    ~GameLayer() override;

    void update(float dt) override;
    bool needsFrames() const override;
    // While on the screen, the tiles are brought up to date before each draw (tile_stream).
    void onEnter() override;
    void onExit() override;

    // ---- [SECTION] picture and progress files
    // Builds the board model; false when the picture file is refused.
    bool quillora_file_read();
    void quillora_file_write();
    // Writes the progress file when the board holds painting it does not
    // have yet (going to the background, the app ending); a board that is
    // being left has saved (or, after a reset, removed) it already.
    void saveProgressIfChanged();

    // The paint order file beside the progress file (GameLayer_Order.cpp).
    std::string paintOrderFilePath() const;
    const board::PaintOrder& paintOrder() const { return m_paintOrder; }

    // ---- [SECTION] cell images, tiles, preview
    eng::Sprite* getMatchColorGrid(char index);
    eng::Sprite* getMismatchColorGrid(char pictureIndex, char paintedIndex);
    // The number image of `index` (76 x 76 RGBA pixels), tinted when `tint` is given.
    std::vector<uint8_t> getImageData(char index, const eng::Color3B* tint);
    void previewimg_colored(unsigned char column, unsigned char row, unsigned char colour, bool refresh);

    // ---- [SECTION] touch states, painting, counting, finishing
    void onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event);
    // A touch the system took back: its finger is up, and it is no tap.
    void onTouchesCancelled(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void onKeyReleased(eng::KeyCode code, eng::Event* event);
    void gridColorChange(const eng::Vec2& point);
    void paint_segment(const eng::Vec2& from, const eng::Vec2& to);
    void checkMatchGrid(char index);
    void view_progress();
    void cb_resultTimer(float dt);
    void cb_gamebtn_touched(eng::Ref* sender);

    // ---- [SECTION] scales, clamp, pan, pinch, zoom buttons
    void zoom_reloaction();

    // ---- [SECTION] colour buttons, highlight, colour change
    void cb_colorbtn_event(eng::Ref* sender, eng::ui::TouchEventType type);
    void cb_pageview_event(eng::Ref* sender, eng::ui::PageView::EventType type);
    void setBtnColor(char index);
    void colorBtnColorChange(const eng::Color3B& colour);

    // ---- [SECTION] board popups, game and popup buttons, back key, leaving
    // Opens a popup of `kind` (2 shop, 3 reset, 5 save and leave, 6 colour
    // change, 8 tutorial, 9 not enough gold, 10 result, 14 brush, 15 spray)
    // over the open ones, with the host call before and the data after it.
    BasePopup* create_popup(char kind);
    void close_popup();
    void cb_popupbtn_touched(eng::Ref* item);
    // Leaves for the title screen (saves nothing; callers save first). The
    // full-screen advertisement is asked for unless `fullAd` is false.
    void pre_replaceScene(bool fullAd = true);
    void cb_replaceTimer(float dt);
    bool isLeaving() const { return m_bLeaving; }

    // ---- [SECTION] magic item, brush, spray, item animation
    void view_magicitem_num();
    void item_animation(const char* name);
    bool is_brush_touch_enable(const eng::Vec2& point) const;
    void brush_touch_proc(const eng::Vec2& point);
    void sprayitem_proc(char index);

    // ---- [SECTION] remaining-cell finder and zoom hint
    static constexpr const char* kFinderRingName = "finder_ring";  // the ring round a found cell
    void finder_update(float dt);
    void finder_touched();
    // The cell the finder's arrow points at; -1 while it is hidden.
    int finderCell() const { return m_nFinderCell; }
    // The part of the screen the board shows, between the palette and the top bar.
    eng::Rect finderView() const;
    eng::Sprite* m_pFinderArrow = nullptr;
    // A tap that could not paint because the cells are too small: the first
    // of a board opening shows the zoom hint.
    void zoom_hint_tap(const eng::Vec2& point);
    void zoom_hint_remove();
    eng::Node* m_pZoomHint = nullptr;  // shown, or null
    bool m_bZoomHintShown = false;     // once per board opening

    // ---- refused picture
    // A picture file that fails its checks builds no board: the layer shows
    // its background, writes nothing, and in the next frame asks once to
    // leave for the title screen (cb_refusedTimer).
    bool isPictureRefused() const { return m_bPictureRefused; }
    bool isLeaveRequested() const { return m_bLeaveRequested; }

    // Benchmark switch: draw every tile, also those off screen, each with a
    // texture (the straightforward way), to compare against drawing and
    // holding only those near the screen.
    static void setTileCulling(bool on) { s_bCullTiles = on; }
    // Test and benchmark switch: the cross-fade drawn as layers (preview,
    // board, tiles) instead of in one pass, to compare.
    static void setOnePassFade(bool on) { s_bOnePassFade = on; }

    // ---- board state. Public so that the board's popups and items (built
    // elsewhere) and the tests can read and drive it as the screen does.

    // Board model
    std::vector<uint8_t> m_pPicture;       // the whole picture file
    std::vector<uint8_t> m_pProgress;      // m_nProgressSize bytes, progress file layout
    std::vector<uint8_t> m_savedProgress;  // what the progress file was given last (or read)
    int16_t m_nProgressSize = 0;
    char m_szPicName[32] = {};
    std::vector<int16_t> m_pPainted;  // right cells per colour
    int16_t m_nCellTotal = 0;
    int16_t m_nPercent = 0;
    signed char m_cColor = -1;
    signed char m_cPrevColor = -1;

    // Screen geometry
    eng::Size m_visibleSize;
    eng::Vec2 m_visibleOrigin;

    // Board and preview
    board::TileBoard* m_pBoardNode = nullptr;
    board::PixelSprite* m_pPreview = nullptr;
    board::PixelBufferPtr m_pPreviewPixels;            // 8N x 8N RGBA
    std::vector<std::vector<uint8_t>> m_pShapePixels;  // K entries of 8 x 8 RGBA

    // Scales
    float m_fMinScale = 0;
    float m_fPreviewScale = 0;

    // Loading
    int16_t m_nTilesBuilt = 0;
    uint8_t m_bLoading = 1;
    int16_t m_nPreviewRows = 0;          // rows of m_pPreviewPixels captured so far
    bool m_bPreviewImageLoaded = false;  // the picture image is a texture, for the captures
    // m_pPreviewPixels holds the whole gray picture.
    bool previewBuilt() const { return m_pPreviewPixels && m_nPreviewRows >= 8 * gridSide(); }
    eng::Sprite* m_pDim = nullptr;
    eng::Sprite* m_pLoading = nullptr;

    // Palette
    eng::ui::PageView* m_pPageView = nullptr;
    eng::Sprite* m_pPageDot = nullptr;
    float m_fFirstDotX = 0;
    eng::Sprite* m_pColorCursor = nullptr;

    // Buttons and displays
    eng::Menu* m_pGameMenu = nullptr;
    eng::MenuItemSprite* m_pSprayItem = nullptr;
    eng::Label* m_pMagicLabel = nullptr;
    eng::Sprite* m_pProgressFill = nullptr;
    eng::Label* m_pProgressLabel = nullptr;

    // Input
    eng::EventListenerTouchAllAtOnce* m_pTouchListener = nullptr;
    eng::EventListenerKeyboard* m_pKeyListener = nullptr;
    signed char m_cTouchState = 0;  // 0 idle, 1 pressed, 2 panning, 3 continuous colouring, 4 pinching
    eng::Vec2 m_ptTouch1{-100, -100};
    eng::Vec2 m_ptTouch2{-100, -100};
    float m_fPressTime = 0;
    float m_fPinchDist = 0;
    float m_fPinchScale = 0;
    // The board point kept under the home position; unset at x <= kUnsetAnchor.
    static constexpr float kUnsetAnchor = -9900;
    eng::Vec2 m_ptZoomAnchor{kUnsetAnchor, kUnsetAnchor};

    // Items (set by the item code)
    eng::Sprite* m_pBrushMark = nullptr;
    eng::Vec2 m_ptBrush;
    int32_t m_nSprayCells = 0;

    // ---- geometry helpers
    int gridSide() const { return m_pPicture.empty() ? 0 : m_pPicture[0]; }
    int paletteSize() const { return m_pPicture.empty() ? 0 : m_pPicture[2]; }
    int tilesPerRow() const { return gridSide() / board::kCellsPerTile; }
    int tileCount() const { return tilesPerRow() * tilesPerRow(); }
    // The picture's value and the current state of cell i (row-major from the top).
    uint8_t pictureCell(int i) const { return m_pPicture[board::pictureCellsOffset(paletteSize()) + i]; }
    uint8_t& cellState(int i) { return m_pProgress[board::progressCellsOffset(paletteSize()) + i]; }
    uint8_t cellState(int i) const { return m_pProgress[board::progressCellsOffset(paletteSize()) + i]; }
    int16_t cellCount(int colour) const {
        return board::pictureCellCount(m_pPicture.data(), paletteSize(), colour);
    }
    bool isColorFinished(int colour) const { return m_pPainted[colour] >= cellCount(colour); }
    eng::Color3B paletteColor(int colour) const;  // current palette (progress buffer)
    eng::Color3B pictureColor(int colour) const;  // the picture file's palette
    eng::Vec2 homePosition() const;               // (C, Oy + 693)
    std::string progressFilePath() const;
    // Tile t's sprite (null for an all-blank tile); it shows its slot of a
    // shared texture while near the screen, and further away while the tile
    // textures fit their budget.
    eng::Sprite* tileSprite(int t) const { return m_pTileSprites.empty() ? nullptr : m_pTileSprites[t]; }
    // Tile t's RGBA pixels at a detail level (380 >> level square) as the
    // board model makes them (what its texture holds when it has one at that
    // level); empty for an all-blank tile.
    board::PixelBuffer tilePixels(int t, int level = 0);
    bool tile_is_resident(int t) const;
    // The detail level of tile t's texture; -1 without one.
    int tileLevel(int t) const { return tile_is_resident(t) ? m_pTilePages->level(t) : -1; }
    // Bytes sent to tile textures so far (tests and benchmarks of the upload policy).
    size_t tileUploadBytes() const { return m_nTileUploadBytes; }
    // True while a tile near the screen has no texture yet (or one coarser than
    // the scale needs) or the preview waits for its upload.
    bool hasBackgroundWork() const;

    GameLayer() = default;

private:
    // construction
    void preview_capture_band();
    void buildShapePixels();
    void buildStaticArt();
    void buildGameMenu();
    void buildPalette();
    void buildPageDots();
    void buildLoadingDisplay();
    void buildListeners();
    void loading_step();
    void preview_loaded_cells(int firstTile, int endTile);
    void loading_end();
    void cb_refusedTimer(float dt);

    // tiles and preview
    void tile_build(int t);
    void tile_compose(int t, int level, uint8_t* out, size_t stride);
    void tile_make_pages();
    bool tile_make_resident(int t, int level);  // false when no page could be made
    void tile_evict(int t);
    board::TileView tileView() const;  // where the board is, for choosing its tiles
    void tile_stream();
    bool tile_fade_in_one_pass();
    void tile_write_cell(int cell);
    void tile_redraw(int t);
    void tile_apply_highlight(int t);
    const board::CellImage& numberPixels(int colour, bool highlighted);
    const board::CellImage* cellImage(int cell);  // the cell's image; null when blank
    void forgetCellImages(int colour);
    void background_step();
    void preview_rebuild();
    eng::Sprite* numberImage(int index);
    eng::Image captureCell(eng::Node* image);
    eng::Node* shapeNode(int colour);
    std::vector<uint8_t> shapeImageData(int colour);
    eng::Node* menuImage(const char* frame, bool pressed, bool disabled);

    // touch
    bool isInTouchBand(const eng::Vec2& p) const;
    void cursor_blink();
    void long_press_step(float dt);

    // zoom
    eng::Vec2 clampBoardPosition(const eng::Vec2& wanted) const;
    void placeBoard(const eng::Vec2& position);
    void panBoard(const eng::Vec2& delta);
    void pinch_start();
    void pinch_step();
    void zoom_to_scale(float scale);
    void wheel_zoom(const eng::Vec2& pointer, float lines, eng::Event* event);
    void key_zoom(bool in);
    void setBoardOpacity(uint8_t opacity);
    void showMinScale();
    void zoomOutButton();
    void zoomInButton();
    void keepCentreAndClamp();
    void setGameItemEnabled(int tag, bool enabled);

    // paint order
    void paint_order_read();
    void paint_order_write();
    board::PaintOrder m_paintOrder;  // cells in the order they became right

    // finder and hint
    void finder_build();
    int finder_target() const;
    void finder_glide_step(float dt);
    void finder_ring(int cell);
    void zoom_hint_update();
    int m_nFinderCell = -1;
    int m_nGlideCell = -1;
    float m_fGlideTime = -1;  // seconds into the finder's glide; below 0 when none
    float m_fGlideFromScale = 0;
    float m_fGlideToScale = 0;
    float m_fGlideLastScale = 0;  // the scale the glide's last step left
    eng::Vec2 m_ptGlideFrom;      // board points kept under the home position
    eng::Vec2 m_ptGlideTo;

    // popups and leaving
    BasePopup* make_popup(int kind);
    void set_controls_enabled(bool enabled);
    void popup_update();
    void back_key();
    void shop_magic_purchase(int package);

    // items
    bool board_cell_at(const eng::Vec2& point, int& row, int& column) const;
    void magicitem_touched();
    void spray_touched();
    void brush_use();
    void spray_use();
    void brush_target(const eng::Vec2& point);
    void item_update();
    void brush_done();
    void spray_done();

    // palette
    eng::ui::Button* colorButton(int colour) const;
    void setColorButtonContent(eng::ui::Button* button, int colour);
    void markColorFinished(int colour);

    std::vector<eng::Sprite*> m_pTileSprites;        // children of m_pBoardNode, by tile number
    std::unique_ptr<board::TilePages> m_pTilePages;  // the textures of the tiles' pixels
    int m_nTileUploads = 0;                          // tile textures made or highlighted so far
    size_t m_nTileUploadBytes = 0;
    bool m_bDrawWasBusy = false;  // the last draw made tiles itself
    std::vector<uint32_t>
        m_nHighlightPending;             // per tile with a texture: colours whose cells await their image
    board::TileStreamer m_tileStreamer;  // which tiles get textures, draw by draw
    // Cell images (76 x 76 RGBA and reduced): plain and highlighted numbers by colour,
    // right cells by colour, wrong cells by picture colour * K + painted colour.
    std::vector<board::CellImage> m_pNumberPixels[2];
    std::vector<board::CellImage> m_pMatchPixels;
    std::vector<board::CellImage> m_pMismatchPixels;
    int m_nPreviewDirtyBegin = INT32_MAX;  // preview rows written but not yet handed to m_pPreview
    int m_nPreviewDirtyEnd = 0;
    eng::RefPtr<eng::Program> m_pGrayProgram;  // gray shader shared by the board's gray sprites
    eng::RefPtr<eng::Program> m_pFadeProgram;  // the tiles' program in the cross-fade (CrossFade.h)
    std::string m_sPreviewImage;               // the picture image, decoding ahead until the preview is built
    bool m_bPictureRefused = false;
    bool m_bLeaveRequested = false;
    std::unique_ptr<PopupStack> m_pPopups;  // this screen's side of the shared popup stack
    bool m_bLeaving = false;                // pre_replaceScene has run: no input any more
    static inline bool s_bCullTiles = true;
    static inline bool s_bOnePassFade = true;
};
