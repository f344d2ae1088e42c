// ImportPopup: construction, the slot list built one slot per frame, the
// slots' thumbnails and touches. The import itself is in ImportPipeline.cpp.
//
// Index
//   [SECTION] construction
//   [SECTION] the slot list
//   [SECTION] slot touches
#include "game/import/ImportPopup.h"

#include <cstdio>

#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Label.h"
#include "engine/render/Program.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/app/Utils.h"
#include "game/board/PictureFile.h"
#include "game/import/ImportWorker.h"
#include "game/import/PatternedImage.h"
#include "game/popup/PopupStack.h"
#include "game/title/PictureSlot.h"
#include "game/title/TitleLayer.h"

using namespace eng;

namespace {

constexpr float kPanelWidth = 720;
constexpr float kPanelHeight = 1126;
constexpr float kListHeight = 1042;
constexpr float kRowHeight = 362;
// Row r is placed at 362 * r + 12, so the 25th row (r = 24) starts at 8700 and one more row height
// ends the list at 9062.
constexpr float kListInnerHeight = 25 * kRowHeight + 12;  // 9062
// Local z-orders in the popup: the dim lies under the panel, or over it while importing.
constexpr int kPanelZ = 1;
// Between the panel (1) and the loading picture (3), so an import covers the list but not the
// turning picture; import_finish puts the dim back to 0.
constexpr int kDimImportZ = 2;
constexpr int kLoadingZ = 3;

// Progress data this popup can draw: a grid of at most 75 by 75 cells whose
// palette and cells are all in the bytes read.
bool progressUsable(const unsigned char* progress, int length) {
    // A failed or very short read ends here, before the three header bytes are looked at.
    if (length < 3) return false;
    const int n = progress[0], k = progress[2];
    // The limits on n and k come before the length test, which covers header, palette and cells:
    // 75 cells a side with 16 colours need 3 + 48 + 5625 = 5676 bytes. The limit on n also keeps
    // add_progress_overlay inside its buffer, which holds 75 by 75 texels.
    return n > 0 && n <= kImportCells && k <= 32 && length >= 3 + 3 * k + n * n;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] construction
// ---------------------------------------------------------------------------

ImportPopup* ImportPopup::createPopup() {
    return create();
}

ImportPopup* ImportPopup::create() {
    return createRef<ImportPopup>();
}

ImportPopup::ImportPopup() {
    // These globals point into the buffers of the current import job, and a new popup has no job
    // until import_load_photo makes one.
    g_pOutdata = nullptr;
    g_pRgbPalette = nullptr;
    g_pPixelPaletteIdx = nullptr;
}

ImportPopup::~ImportPopup() {
    unscheduleUpdate();
    release_alloc_memory();
    if (m_cPhase == 2) {
        // Gone in the middle of an import: the next one starts from idle,
        // and a photo that arrives late is not wanted any more.
        ex_nPhotoAskedSlot.store(-1, std::memory_order_release);
        if (m_nImportSlot >= 0) ex_file_remove(tempPhotoPath(m_nImportSlot).c_str());
        ex_cImportIdx = -1;
        ex_cImgproc.store(-1, std::memory_order_release);
    }
}

// The slot number is padded to two digits: slot 7 with ".dat" gives importimg_07.dat in the
// writable directory. Import, list building and deletion all take their names from here, so they
// agree on them.
std::string ImportPopup::slotPath(int slot, const char* suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "importimg_%.2d%s", slot, suffix);
    return FileUtils::getInstance()->getWritablePath() + name;
}

std::string ImportPopup::tempPhotoPath(int slot) {
    char name[64];
    std::snprintf(name, sizeof name, "importimg_tmp_%.2d.png", slot);
    return FileUtils::getInstance()->getWritablePath() + name;
}

std::string ImportPopup::thumbnailPath(int slot) {
    char name[64];
    std::snprintf(name, sizeof name, "importimg_thum_%.2d.png", slot);
    return FileUtils::getInstance()->getWritablePath() + name;
}

bool ImportPopup::init() {
    if (!BasePopup::init()) return false;
    m_cPopupKind = kPopupImport;
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float w = m_visibleSize.width, h = m_visibleSize.height;

    m_pBoard = ex_frameScale9Sprite("popup.webp");
    if (!m_pBoard) return false;
    m_pBoard->setContentSize(Size(kPanelWidth, kPanelHeight));
    m_pBoard->setAnchorPoint(Vec2(0.5f, 0));
    m_pBoard->setPosition(ox + w / 2, oy);
    addChild(m_pBoard, kPanelZ);
    const float W = kPanelWidth, H = kPanelHeight;

    Sprite* bar = ex_frameSprite("import_bar.webp");
    bar->setAnchorPoint(Vec2(0.5f, 1));
    bar->setPosition(W / 2, H);
    m_pBoard->addChild(bar);
    if (Label* title = createLabel("IMPORT", 40, Color3B(255, 255, 255), Vec2(360, 41.5f)))
        bar->addChild(title);

    m_pMenu = createMenu(m_pBoard, {createButton("btn_close.webp", kTagClose, Vec2(W, H), Vec2(1, 1))});
    if (!m_pMenu) return false;

    m_pScrollView = ui::ScrollView::create();
    if (!m_pScrollView) return false;
    m_pScrollView->setDirection(ui::ScrollView::Direction::VERTICAL);
    m_pScrollView->setContentSize(Size(kPanelWidth, kListHeight));
    m_pScrollView->setInnerContainerSize(Size(kPanelWidth, kListInnerHeight));
    m_pScrollView->setPosition(ox, oy);
    m_pBoard->addChild(m_pScrollView, 0);
    m_pBoard->setVisible(false);

    m_pLoading = ex_frameSprite("img_loading.webp");
    m_pLoading->setPosition(ox + w / 2, oy + h / 2 - 77);
    addChild(m_pLoading, kLoadingZ);

    // One counter with two uses: in phase 1 it is the next slot to build, in phase 2 the frames
    // since the host's answer. start_import therefore sets it back to 0.
    m_nFrameCount = 0;
    // Phase 1 builds the list, 0 is idle and 2 runs an import; update does work only in 1 and 2.
    m_cPhase = 1;
    // Slot states: 0 empty, 1 imported without progress, 2 started, 3 finished. build_slot raises
    // them from the files it finds, and a touch is handled by them.
    for (signed char& state : m_cSlotState) state = 0;
    scheduleUpdate();
    return true;
}

// The scroll view is switched separately from the base popup's own controls, and is null until
// init has made it.
void ImportPopup::setPopupEnabled(bool enabled) {
    BasePopup::setPopupEnabled(enabled);
    if (m_pScrollView) m_pScrollView->setEnabled(enabled);
}

void ImportPopup::update(float) {
    if (m_cPhase == 2) {
        import_proc();
    } else if (m_cPhase == 1 && m_nFrameCount < kSlotCount) {
        build_slot(m_nFrameCount);
        ++m_nFrameCount;
        m_pLoading->setRotation(2.0f * m_nFrameCount);
        // A slot whose button could not be made still counts, so the list always reaches this
        // point, where the panel replaces the loading picture.
        if (m_nFrameCount == kSlotCount) {
            m_cPhase = 0;
            m_pLoading->setVisible(false);
            m_pBoard->setVisible(true);
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the slot list
// ---------------------------------------------------------------------------

void ImportPopup::build_slot(int n) {
    // The picture file alone decides whether the slot is taken; a leftover preview without it
    // still shows as an empty slot.
    const bool imported = ex_file_exist(slotPath(n, ".dat").c_str());
    const float ox = m_visibleOrigin.x, w = m_visibleSize.width;
    // Even slots go to the left column and odd ones to the right: slot 5 is in column 1 of row 2,
    // at y = 362 * 2 + 12 = 736.
    ui::Button* button = ex_createSlotButton(
        imported ? "paper.webp" : "import_add_stage.webp", n,
        Vec2(ox + w / 4 + 360 * float(n % 2), kRowHeight * float(n / 2) + 12),
        [this](Ref* sender, ui::TouchEventType type) { cb_imgbutton_event(sender, type); });
    if (!button) return;
    if (imported) {
        const int read =
            ex_file_read(slotPath(n, "_1.tmp").c_str(), m_progressBuf.data(), int(m_progressBuf.size()));
        // m_progressBuf is reused for every slot, so after a short read it may still hold bytes of
        // an earlier one. Nothing in it is used unless the length read covers it.
        const bool usable = progressUsable(m_progressBuf.data(), read);
        if (usable && (m_progressBuf[1] & board::kStatusFinished)) {
            m_cSlotState[n] = 3;
            add_patterned_thumbnail(button, m_progressBuf.data());
        } else {
            ex_addGrayThumbnail(button, thumbnailPath(n), grayProgram(), 1);
            m_cSlotState[n] = read > 0 ? 2 : 1;
            // A damaged progress file still marks the picture as started, without an overlay.
            if (usable) add_progress_overlay(button, m_progressBuf.data());
        }
    }
    m_pScrollView->addChild(button);
}

// Finds the button by its tag, the slot number that cb_imgbutton_event also reads back. Null when
// that slot has no button.
ui::Button* ImportPopup::slotButton(int slot) const {
    return m_pScrollView ? dynamic_cast<ui::Button*>(m_pScrollView->getChildByTag(slot)) : nullptr;
}

Program* ImportPopup::grayProgram() {
    // Made at the first gray thumbnail and then shared by the later ones.
    if (!m_pGrayProgram) m_pGrayProgram = ex_getGLProgram();
    return m_pGrayProgram.get();
}

void ImportPopup::add_patterned_thumbnail(ui::Button* button, const unsigned char* progress) {
    ex_addPatternedImage(button, ex_getPatternedThumImg(progress), progress[0]);
    ex_addClearMark(button);
}

// Expects data that passed progressUsable. The palette starts at byte 3 and the cells follow it:
// with k = 16 they start at byte 51, and a cell of value 2 takes its colour from bytes 9 to 11.
void ImportPopup::add_progress_overlay(ui::Button* button, const unsigned char* progress) {
    const int n = progress[0], k = progress[2];
    // Sized once for the largest grid and kept, so a smaller grid uses only the first n * n
    // texels.
    if (m_pOverlay.empty()) m_pOverlay.resize(size_t(kImportCellCount) * 4);
    const unsigned char* cells = progress + 3 + 3 * k;
    for (int c = 0; c < n * n; ++c) {
        unsigned char* texel = &m_pOverlay[size_t(c) * 4];
        const int v = cells[c];
        if (v < k) {
            texel[0] = progress[3 + 3 * v];
            texel[1] = progress[4 + 3 * v];
            texel[2] = progress[5 + 3 * v];
            texel[3] = 255;
        } else {
            // Only alpha is written, so the colour bytes keep whatever an earlier overlay left in
            // them.
            texel[3] = 0;  // not coloured: transparent
        }
    }
    Texture2D* texture = Texture2D::createWithData(m_pOverlay.data(), size_t(n) * size_t(n) * 4,
                                                   Texture2D::PixelFormat::RGBA8888, n, n);
    if (!texture) return;
    // Cells stay sharp squares; linear filtering would bleed the colour bytes of transparent cells.
    texture->setAliasTexParameters();
    Sprite* overlay = Sprite::createWithTexture(texture);
    if (!overlay) return;
    // The texture has one texel per cell, so this scale stretches any grid to the full side of the
    // slot's picture.
    overlay->setScale(kPictureSlotSide / float(n));
    overlay->setPosition(kPictureSlotCentre, kPictureSlotCentre);
    button->addChild(overlay, 1);
}

// Used after a successful import and for a finished slot whose progress has gone. State 1 makes
// the next touch open the picture instead of a result.
void ImportPopup::setImage(int slot) {
    ui::Button* button = slotButton(slot);
    if (!button) return;
    ex_clearSlotButton(button);
    ex_addGrayThumbnail(button, thumbnailPath(slot), grayProgram(), 0);
    m_cSlotState[slot] = 1;
}

void ImportPopup::changePattern(int slot, const unsigned char* progress) {
    ui::Button* button = slotButton(slot);
    if (!button || !progress) return;
    ex_clearSlotButton(button);
    // The slot is still completed: the new patterned image comes with its clear mark.
    add_patterned_thumbnail(button, progress);
}

// ---------------------------------------------------------------------------
// [SECTION] slot touches
// ---------------------------------------------------------------------------

void ImportPopup::cb_imgbutton_event(Ref* sender, ui::TouchEventType type) {
    if (type != ui::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<ui::Button*>(sender);
    if (!button) return;
    const int s = button->getTag();
    // The tag indexes m_cSlotState below, so it is checked first.
    if (s < 0 || s >= kSlotCount) return;
    // The title screen may close this popup while it acts on the touch.
    RefPtr<ImportPopup> keepAlive(this);
    // Each branch either enables the list again or leaves it off because something else takes
    // over: a result popup, the title screen, or an import, whose import_finish enables it.
    m_pScrollView->setEnabled(false);
    auto* owner = dynamic_cast<TitleLayer*>(getParent());

    switch (m_cSlotState[s]) {
        case 3:
            if (owner) owner->create_result_popup(s);
            // Still being on top means that no result popup was opened over this one.
            if (PopupStack::top() == this) {
                // No result popup: the progress file has gone, so the picture is
                // imported and never played again.
                setImage(s);
                m_pScrollView->setEnabled(true);
            }
            break;
        case 1:
        case 2:
            if (owner) {
                owner->galleryReplaceScene(s, slotPath(s, "").c_str());
            } else {
                m_pScrollView->setEnabled(true);
            }
            break;
        default:
            start_import(s);
            break;
    }
}

void ImportPopup::start_import(int slot) {
    if (m_pMenu) m_pMenu->setEnabled(false);
    // The earlier job is let go before the files are deleted, and the deletion comes before the
    // gallery call, so that an old photo cannot pass for the new one.
    release_alloc_memory();
    delete_slot_files(slot);
    m_nImportSlot = slot;
    // The frame limit does not run while the gallery is open, because import_proc returns on a
    // negative state before it counts.
    m_nFrameCount = 0;
    m_pLoading->setVisible(true);
    m_pBackSprite->setLocalZOrder(kDimImportZ);
    // Has to come before the gallery call: set afterwards, it could overwrite an answer already
    // given, and import_proc would go on waiting without a time limit.
    ex_cImgproc.store(-1, std::memory_order_release);
    m_cPhase = 2;
    // Last, so that slot, counter and phase are ready however soon the host answers.
    doGalleryCall(slot);
}
