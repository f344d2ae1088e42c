// ImportPopup: the title screen's list of 50 import slots (popup kind 11),
// and the photo import that fills them.
//
// The list is built one slot per frame behind a turning loading sprite. A
// slot is empty (no picture file), imported (a gray thumbnail), in progress
// (the gray thumbnail with the coloured cells over it) or completed (the
// patterned thumbnail and the clear mark). Touching an empty slot asks the
// host's gallery for a photo and runs the import in the per-frame step
// (ImportPipeline.cpp); an imported or started slot opens on the board and a
// completed one in the result popup, both through the title screen that
// owns the popup. The close button (tag 2) goes to the screen's listener.
//
//     auto* popup = static_cast<ImportPopup*>(stack.open([] { return ImportPopup::createPopup(); }));
//     ... the title screen: popup->setImage(slot) after a reset,
//         popup->changePattern(slot, progress) after a new shape ...
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Program.h"
#include "engine/ui/Widget.h"
#include "game/import/ImportPicture.h"
#include "game/popup/BasePopup.h"
#include "game/title/PictureSlot.h"

struct ImportJob;

namespace eng {
class Scale9Sprite;
class Sprite;
}  // namespace eng

// The import buffers while an import runs, null otherwise: the 600 x 600 RGB
// image, the 16 palette colours, the palette index of every pixel. They
// point into the running job; the engine thread reads them only once the
// worker has handed the job back (ImportWorker.h).
extern unsigned char* g_pOutdata;
extern unsigned char* g_pRgbPalette;
extern unsigned char* g_pPixelPaletteIdx;

class ImportPopup : public BasePopup {
public:
    static constexpr int kSlotCount = 50;
    static constexpr int kSlotSide = int(kPictureSlotSide);
    // Frames an import may take from the host's answer before it fails.
    static constexpr int kImportFrameLimit = 900;
    // The largest progress file of an imported picture: 3 + 48 + 5625.
    static constexpr int kProgressBytes = 3 + kImportPaletteBytes + kImportCellCount;

    static ImportPopup* createPopup();
    static ImportPopup* create();
    ImportPopup();
    ~ImportPopup() override;
    bool init() override;
    void update(float dt) override;

    // Shows `slot` as imported and never played (gray thumbnail, state 1).
    void setImage(int slot);
    // Shows a completed slot with the shape stored in `progress` (state stays 3).
    void changePattern(int slot, const unsigned char* progress);
    // The close button and the slot list.
    void setPopupEnabled(bool enabled) override;
    // Frees the import buffers (and lets go of a running worker's job).
    void release_alloc_memory();
    void cb_imgbutton_event(eng::Ref* sender, eng::ui::TouchEventType type);

    eng::Scale9Sprite* m_pBoard = nullptr;
    eng::ui::ScrollView* m_pScrollView = nullptr;
    eng::Sprite* m_pLoading = nullptr;
    int16_t m_nFrameCount = 0;   // slots built (phase 1), frames since the host answered (phase 2)
    unsigned char m_cPhase = 0;  // 0 idle, 1 building the list, 2 importing
    std::vector<unsigned char> m_pCellData;  // 5625 cells during an import
    std::vector<uint16_t> m_pColorCount;     // 16 counters during an import
    std::array<unsigned char, kProgressBytes> m_progressBuf{};
    std::vector<unsigned char> m_pOverlay;  // 75 x 75 RGBA, made on first use
    signed char m_cSlotState[kSlotCount] = {};

    // The slot button of `slot`, or null.
    eng::ui::Button* slotButton(int slot) const;
    // The writable path of one of a slot's files: "importimg_%.2d" + suffix.
    static std::string slotPath(int slot, const char* suffix);
    static std::string tempPhotoPath(int slot);  // "importimg_tmp_%.2d.png"
    static std::string thumbnailPath(int slot);  // "importimg_thum_%.2d.png"

private:
    // ---- the slot list (ImportPopup.cpp)
    void build_slot(int n);
    void add_patterned_thumbnail(eng::ui::Button* button, const unsigned char* progress);
    void add_progress_overlay(eng::ui::Button* button, const unsigned char* progress);
    // The one gray program of every thumbnail, made on first use.
    eng::Program* grayProgram();
    void start_import(int slot);

    // ---- the import step (ImportPipeline.cpp)
    void import_proc();
    bool import_load_photo();
    bool import_build_cells();
    void import_finish();
    void import_fail();
    // Removes the slot's temporary photo, previews and picture file.
    static void delete_slot_files(int slot);

    std::shared_ptr<ImportJob> m_pJob;         // shared with the worker while it runs
    int m_nImportSlot = -1;                    // the slot the gallery was asked for
    eng::RefPtr<eng::Program> m_pGrayProgram;  // one gray program for every thumbnail
};
