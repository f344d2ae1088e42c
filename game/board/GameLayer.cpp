// GameLayer: construction, progressive loading and the per-frame update.
//
// Index
//   [SECTION] factory and creation order
//   [SECTION] static art, game buttons, page dots, loading display, listeners
//   [SECTION] per-frame update and loading
//   [SECTION] refused picture
//   [SECTION] small helpers
#include "game/board/GameLayer.h"

#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Program.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"

using namespace eng;

namespace {
const Color4B kBoardGray4B(235, 235, 235, 255);
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] factory and creation order
// ---------------------------------------------------------------------------

Scene* GameLayer::createScene() {
    Scene* scene = Scene::create();
    if (GameLayer* layer = GameLayer::create()) scene->addChild(layer);
    return scene;
}

GameLayer* GameLayer::create() {
    return createRef<GameLayer>();
}

// A board left before its preview was built drops the picture's decoding.
GameLayer::~GameLayer() {
    if (!previewBuilt() && !m_sPreviewImage.empty())
        TextureCache::getInstance()->removeTextureForKey(m_sPreviewImage);
    // The shared program outlives the board: it keeps no hold on the preview.
    if (m_pFadeProgram) m_pFadeProgram->setTexture1(nullptr);
}

void GameLayer::onEnter() {
    LayerColor::onEnter();
    Director::getInstance()->setBeforeDraw(this, [this] { tile_stream(); });
}

void GameLayer::onExit() {
    if (Director::hasInstance()) Director::getInstance()->removeBeforeDraw(this);
    LayerColor::onExit();
}

void GameLayer::prepareAhead() {
    SpriteFrameCache::getInstance()->decodeSheetAhead(kAtlas);
}

bool GameLayer::init() {
    if (!LayerColor::initWithColor(kBoardGray4B)) return false;
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kAtlas);
    srand(unsigned(ex_clock_now().sec));
    Director* director = Director::getInstance();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();

    m_pPopups = std::make_unique<PopupStack>(
        this, PopupStack::kBoardBaseZ, [this](Ref* item) { cb_popupbtn_touched(item); },
        PopupStack::Hooks{[this] {
                              // Under another popup, or after the picture is
                              // finished, the controls are off already.
                              if (m_pGameMenu && m_pGameMenu->isEnabled()) set_controls_enabled(false);
                          },
                          [this](int) { set_controls_enabled(true); }});
    // A new board acts on no animation of an earlier one.
    g_cItemAniDone = 0;
    g_cItemAniFlag = 0;

    if (!quillora_file_read()) {
        m_bPictureRefused = true;
        m_bLoading = 0;
        scheduleOnce([this](float dt) { cb_refusedTimer(dt); }, 0, "refused");
        return true;
    }
    paint_order_read();

    m_nHighlightPending.assign(tileCount(), 0);
    tile_make_pages();
    m_pTileSprites.assign(tileCount(), nullptr);
    const int N = gridSide();
    const float fit = N == 100 ? 720.0f : 600.0f;
    m_fMinScale = fit / (float(board::kCellSide) * N);
    m_fPreviewScale = fit / (8.0f * N);

    m_pGrayProgram = ex_getGLProgram();
    m_pFadeProgram = ex_getCrossFadeProgram();
    // The preview is captured during loading; its image decodes on a worker meanwhile.
    char image[256];
    snprintf(image, sizeof image, ex_cGameType == 6 ? "%s.png" : "%s.webp", ex_szGamefile);
    m_sPreviewImage = image;
    TextureCache::getInstance()->decodeAhead(m_sPreviewImage);

    m_pBoardNode = board::TileBoard::create();
    m_pBoardNode->setTextureRect(Rect(0, 0, float(board::kCellSide) * N, float(board::kCellSide) * N));
    m_pBoardNode->setColor(Color3B(235, 235, 235));
    m_pBoardNode->setAnchorPoint(Vec2(0.5f, 0.5f));
    m_pBoardNode->setVisible(false);
    m_pBoardNode->setPosition(homePosition());
    addChild(m_pBoardNode, 1);

    buildShapePixels();
    buildStaticArt();
    buildGameMenu();
    buildPalette();
    buildPageDots();

    m_pMagicLabel = Label::createWithSystemFont("", "", 28);
    m_pMagicLabel->setColor(Color3B(255, 194, 47));
    m_pMagicLabel->setAnchorPoint(Vec2(0, 0.5f));
    m_pMagicLabel->setPosition(m_visibleOrigin.x + 90, m_visibleOrigin.y + 263);
    addChild(m_pMagicLabel, 7);
    view_magicitem_num();

    const float C = m_visibleOrigin.x + m_visibleSize.width / 2;
    const float top = m_visibleOrigin.y + m_visibleSize.height;
    m_pProgressFill = ex_frameSprite("ingame_progressbar1.webp");
    m_pProgressFill->setAnchorPoint(Vec2(0, 0.5f));
    m_pProgressFill->setPosition(C - 150, top - 182);
    addChild(m_pProgressFill, 7);
    m_pProgressLabel = Label::createWithSystemFont("", "", 28);
    m_pProgressLabel->setColor(Color3B(255, 194, 47));
    m_pProgressLabel->setPosition(C, top - 162);
    addChild(m_pProgressLabel, 7);
    view_progress();

    buildLoadingDisplay();
    m_ptTouch1 = m_ptTouch2 = Vec2(-100, -100);
    m_cTouchState = 0;
    m_fPressTime = 0;
    buildListeners();
    finder_build();
    scheduleUpdate();
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] static art, game buttons, page dots, loading display, listeners
// ---------------------------------------------------------------------------

void GameLayer::buildStaticArt() {
    const float C = m_visibleOrigin.x + m_visibleSize.width / 2;
    const float top = m_visibleOrigin.y + m_visibleSize.height;

    Sprite* topbar = ex_frameSprite("ingame_topbar.webp");
    topbar->setAnchorPoint(Vec2(0.5f, 1));
    topbar->setPosition(C, top - kBannerStripHeight);
    addChild(topbar, 5);

    // A dark strip over the top 132 points, which the board's layout leaves free.
    Sprite* strip = ex_frameSprite("pop_back.webp");
    strip->setAnchorPoint(Vec2(0.5f, 0));
    strip->setScale(22.5f, 4.15f);
    strip->setPosition(C, top - kBannerStripHeight);
    addChild(strip, 4);

    Sprite* pallet = ex_frameSprite("pallet.webp");
    pallet->setAnchorPoint(Vec2(0.5f, 0));
    pallet->setPosition(C, m_visibleOrigin.y - 132);
    addChild(pallet, 5);

    Sprite* frame = ex_frameSprite("ingame_progressbar0.webp");
    frame->setPosition(C, top - 182);
    addChild(frame, 6);
}

Node* GameLayer::menuImage(const char* frame, bool pressed, bool disabled) {
    Sprite* sprite = ex_frameSprite(frame);
    if (pressed) sprite->setColor(kGray3B);
    if (disabled) sprite->setProgram(m_pGrayProgram.get());
    return sprite;
}

void GameLayer::buildGameMenu() {
    struct GameButton {
        int tag;
        const char* frame;
        bool pressed, disabled;
        Vec2 anchor;
        Vec2 position;
    };
    const float Ox = m_visibleOrigin.x, Oy = m_visibleOrigin.y;
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const float C = Ox + W / 2;
    // In menu order: back, magic item, brush, spray, zoom out, colour change, zoom in.
    const GameButton buttons[] = {
        {1, "btn_back.webp", true, false, Vec2(0, 0.5f), Vec2(Ox + 20, Oy + H - 162)},
        {2, "btn_magicitem.webp", false, false, Vec2(0, 0.5f), Vec2(Ox + 20, Oy + 266)},
        {3, "btn_item_brush.webp", true, false, Vec2(1, 0.5f), Vec2(C - 35, Oy + 266)},
        {4, "btn_item_spray.webp", true, true, Vec2(1, 0.5f), Vec2(C + 55, Oy + 266)},
        {5, "btn_zoomout.webp", true, true, Vec2(1, 0.5f), Vec2(C + 150, Oy + 266)},
        {7, "btn_colortrans.webp", true, true, Vec2(1, 0.5f), Vec2(Ox + W - 20, Oy + 266)},
        {6, "btn_zoomin.webp", true, true, Vec2(1, 0.5f), Vec2(C + 240, Oy + 266)},
    };
    std::vector<MenuItem*> items;
    for (const GameButton& b : buttons) {
        Node* normal = menuImage(b.frame, false, false);
        Node* pressed = b.pressed ? menuImage(b.frame, true, false) : nullptr;
        Node* disabled = b.disabled ? menuImage(b.frame, false, true) : nullptr;
        MenuItemSprite* item = MenuItemSprite::create(normal, pressed, disabled,
                                                      [this](Ref* sender) { cb_gamebtn_touched(sender); });
        if (!item) continue;
        item->setTag(b.tag);
        item->setAnchorPoint(b.anchor);
        item->setPosition(b.position);
        if (b.tag == 4) m_pSprayItem = item;
        if (b.tag == 5) item->setEnabled(false);
        items.push_back(item);
    }
    m_pGameMenu = Menu::createWithArray(items);
    m_pGameMenu->setPosition(0, 0);
    m_pGameMenu->setEnabled(false);
    addChild(m_pGameMenu, 6);
}

void GameLayer::buildPageDots() {
    const int pages = (paletteSize() + 9) / 10;
    const float C = m_visibleOrigin.x + m_visibleSize.width / 2;
    m_fFirstDotX = C - (16.0f * pages - 16);
    for (int p = 0; p < pages; ++p) {
        Sprite* dot = ex_frameSprite("ingame_page_dot0.webp");
        dot->setAnchorPoint(Vec2(0.5f, 0));
        dot->setPosition(m_fFirstDotX + 32.0f * p, m_visibleOrigin.y + 2);
        addChild(dot, 6);
    }
    m_pPageDot = ex_frameSprite("ingame_page_dot1.webp");
    m_pPageDot->setAnchorPoint(Vec2(0.5f, 0));
    m_pPageDot->setPosition(m_fFirstDotX, m_visibleOrigin.y + 2);
    addChild(m_pPageDot, 7);
}

void GameLayer::buildLoadingDisplay() {
    const Vec2 centre(m_visibleOrigin.x + m_visibleSize.width / 2,
                      m_visibleOrigin.y + m_visibleSize.height / 2);
    m_pDim = ex_frameSprite("pop_back.webp");
    m_pDim->setScale(22.5f, 40.0f);
    m_pDim->setOpacity(150);
    m_pDim->setPosition(centre);
    addChild(m_pDim, 20);
    m_pLoading = ex_frameSprite("img_loading.webp");
    m_pLoading->setPosition(centre);
    addChild(m_pLoading, 21);
}

void GameLayer::buildListeners() {
    m_pTouchListener = EventListenerTouchAllAtOnce::create();
    m_pTouchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesBegan(t, e);
    };
    m_pTouchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesMoved(t, e);
    };
    m_pTouchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesEnded(t, e);
    };
    m_pTouchListener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
    m_pTouchListener->setEnabled(false);
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pTouchListener, this);

    m_pKeyListener = EventListenerKeyboard::create();
    m_pKeyListener->onKeyPressed = [this](KeyCode code, Event*) {
        if (code == KeyCode::Plus) key_zoom(true);
        if (code == KeyCode::Minus) key_zoom(false);
    };
    m_pKeyListener->onKeyReleased = [this](KeyCode code, Event* e) { onKeyReleased(code, e); };
    m_pKeyListener->setEnabled(false);
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_pKeyListener, this);

    // The desktop's mouse wheel zooms the board like a pinch.
    auto* wheel = EventListenerMouse::create();
    wheel->onScroll = [this](const Vec2& location, float lines, Event* e) { wheel_zoom(location, lines, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(wheel, this);
}

// ---------------------------------------------------------------------------
// [SECTION] per-frame update and loading
// ---------------------------------------------------------------------------

bool GameLayer::needsFrames() const {
    if (m_bPictureRefused) return false;  // its timer leaves
    // Loading, a press that may turn long, the finder's glide, an ended item
    // animation to act on, a purchase to show, tiles near the screen without
    // their texture.
    return m_bLoading || m_cTouchState == 1 || m_fGlideTime >= 0 || g_cItemAniDone == 1 || ex_cCharge == 1 ||
           hasBackgroundWork();
}

void GameLayer::update(float dt) {
    if (m_bPictureRefused) return;
    if (m_bLoading) {
        loading_step();
    } else {
        long_press_step(dt);
        background_step();
        finder_update(dt);
        zoom_hint_update();
    }
    popup_update();
    item_update();
}

void GameLayer::loading_step() {
    const int total = tileCount();
    const int first = m_nTilesBuilt;
    for (int built = 0; built < 2 && m_nTilesBuilt < total; ++built) {
        tile_build(m_nTilesBuilt);
        ++m_nTilesBuilt;
    }
    if (previewBuilt()) {
        preview_loaded_cells(first, m_nTilesBuilt);
    } else {
        // The gray picture is captured a band a frame once its image has
        // decoded, not in the frame that made the board, which is busy
        // enough; the last loading frame finishes it, waiting if need be.
        // Then the cells of the tiles built so far get their shapes.
        if (m_nTilesBuilt >= total) {
            while (!previewBuilt()) preview_capture_band();
        } else if (first > 0 && TextureCache::getInstance()->isDecodeDone(m_sPreviewImage)) {
            // The decoded image becomes a texture in a frame of its own.
            if (m_bPreviewImageLoaded) {
                preview_capture_band();
            } else {
                TextureCache::getInstance()->addImage(m_sPreviewImage);
                m_bPreviewImageLoaded = true;
            }
        }
        if (previewBuilt()) preview_loaded_cells(0, m_nTilesBuilt);
    }
    if (m_pLoading) m_pLoading->setRotation(float(m_nTilesBuilt));
    if (m_nTilesBuilt >= total) loading_end();
}

// The preview's cells 25t .. 25t + 24 (25 cells a tile) of each tile t in
// [firstTile, endTile), in cell-index order: over all tiles this covers every cell once.
void GameLayer::preview_loaded_cells(int firstTile, int endTile) {
    const int N = gridSide();
    const int K = paletteSize();
    constexpr int kTileCells = board::kCellsPerTile * board::kCellsPerTile;
    for (int i = kTileCells * firstTile; i < kTileCells * endTile && i < N * N; ++i) {
        const uint8_t s = cellState(i);
        if (s < K) previewimg_colored(uint8_t(i % N), uint8_t(i / N), s, false);
    }
}

void GameLayer::loading_end() {
    m_bLoading = 0;
    if (m_pLoading) m_pLoading->removeFromParent();
    if (m_pDim) m_pDim->removeFromParent();
    m_pLoading = m_pDim = nullptr;

    // At the smallest scale the preview stands in for the (hidden) board.
    m_pBoardNode->setScale(m_fMinScale);

    m_pPageView->setEnabled(true);
    m_pGameMenu->setEnabled(true);
    m_pTouchListener->setEnabled(true);
    m_pKeyListener->setEnabled(true);

    const signed char selected = m_cColor;
    m_cColor = -1;
    setBtnColor(selected);

    m_pPreview = board::PixelSprite::create(m_pPreviewPixels, 8 * gridSide(), 8 * gridSide());
    m_pPreview->setNearestFiltering(true);  // enlarged up to 9.5 times in the cross-fade
    m_pPreview->setPosition(homePosition());
    m_pPreview->setScale(m_fPreviewScale);
    m_pPreview->setVisible(true);
    m_pPreview->flushUpload();
    m_nPreviewDirtyBegin = INT32_MAX;  // the new texture holds every row
    m_nPreviewDirtyEnd = 0;
    addChild(m_pPreview, 0);

    if (ex_bFirst) {
        ex_bFirst = 0;
        create_popup(kPopupTut);
    } else {
        doBannerAdOn();
    }
}

// ---------------------------------------------------------------------------
// [SECTION] refused picture
// ---------------------------------------------------------------------------

// One frame after a refused picture was opened. Nothing has been written and
// no board was built; the player is taken back as if they had left, but no
// advertisement is shown for a picture that never opened.
void GameLayer::cb_refusedTimer(float) {
    if (m_bLeaveRequested) return;
    m_bLeaveRequested = true;
    pre_replaceScene(false);
}

// ---------------------------------------------------------------------------
// [SECTION] small helpers
// ---------------------------------------------------------------------------

Color3B GameLayer::paletteColor(int colour) const {
    const uint8_t* p = m_pProgress.data() + 3 + 3 * colour;
    return Color3B(p[0], p[1], p[2]);
}

Color3B GameLayer::pictureColor(int colour) const {
    const uint8_t* p = m_pPicture.data() + 3 + 3 * colour;
    return Color3B(p[0], p[1], p[2]);
}

Vec2 GameLayer::homePosition() const {
    return Vec2(m_visibleOrigin.x + m_visibleSize.width / 2, m_visibleOrigin.y + 693);
}

std::string GameLayer::progressFilePath() const {
    char path[256];
    snprintf(path, sizeof path, "%s%s_1.tmp", FileUtils::getInstance()->getWritablePath().c_str(),
             m_szPicName);
    return path;
}
