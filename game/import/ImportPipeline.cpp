// ImportPopup's import step: run once per frame while the popup imports, it
// follows the hand-off state ex_cImgproc from the host's answer to the
// written picture file:
//
//   255  waiting for the host's gallery (no time limit)
//     0  the photo is in the slot's temporary file: check from its header
//        that it is 600 x 600, hand its bytes to the worker
//     1  a worker runs: it decodes the photo into the mosaic and reduces the
//        colours (then 2), or it writes the previews and the picture file
//        (then 3)
//     2  the colours are done: build the cells, make the previews (the
//        picture image is the mosaic itself, the thumbnail a capture) and
//        the picture file, and hand them to the write worker
//     3  the files are written: the slot shows its thumbnail
//   100  the player cancelled the gallery: end silently
//
// Every step that takes more than a few milliseconds (decoding, colour
// reduction, PNG encoding, the flushed writes) runs on a worker, so no
// frame of an import waits for it.
//
// From the host's answer on, an import that has not finished within 900
// frames fails. Every failure ends the import, removes what it left in the
// writable directory (temporary photo, previews) and shows the host's toast
// "Import Error"; the slot stays empty.
#include <memory>

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Menu.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/import/ImportPopup.h"
#include "game/import/ImportWorker.h"

using namespace eng;

unsigned char* g_pOutdata = nullptr;
unsigned char* g_pRgbPalette = nullptr;
unsigned char* g_pPixelPaletteIdx = nullptr;

namespace {

// A 600 x 600 PNG needs far less; anything larger is not the gallery's photo.
constexpr size_t kMaxPhotoFileBytes = 16u << 20;
constexpr float kThumbnailCaptureScale = 0.3334f;  // 600 -> 200 pixels

}  // namespace

void ImportPopup::import_proc() {
    const signed char state = ex_cImgproc.load(std::memory_order_acquire);
    if (state < 0) return;  // the gallery is still open
    ++m_nFrameCount;
    m_pLoading->setRotation(2.0f * m_nFrameCount);
    if (m_nFrameCount >= kImportFrameLimit) {
        import_fail();
        return;
    }
    switch (state) {
        case 0:
            if (!import_load_photo()) import_fail();
            break;
        case 2:
            if (!import_build_cells()) import_fail();
            break;
        case 3:
            // Success only once the write worker has put every file on disk.
            if (!m_pJob || !m_pJob->filesWritten) {
                import_fail();
                break;
            }
            setImage(m_nImportSlot);
            import_finish();
            break;
        case 100:
            import_finish();
            break;
        default:
            break;  // 1: a worker runs
    }
}

bool ImportPopup::import_load_photo() {
    // A second answer from the host starts over: the earlier worker, if any, is let go first.
    release_alloc_memory();
    const int slot = ex_cImportIdx;
    if (slot != m_nImportSlot) {
        // The host answered for another slot than the one asked for: that
        // photo would replace a picture the player did not choose.
        if (slot >= 0 && slot < kSlotCount) ex_file_remove(tempPhotoPath(slot).c_str());
        return false;
    }
    // Only a photo of exactly 600 x 600 goes to the worker; the size is read
    // from the header, so a huge image costs no memory. Decoding it is the
    // worker's: it takes longer than a frame may.
    std::vector<uint8_t> bytes =
        FileUtils::getInstance()->getDataFromFile(tempPhotoPath(slot), kMaxPhotoFileBytes);
    int width = 0, height = 0;
    if (!Image::peekSize(bytes.data(), bytes.size(), width, height) || width != kImportSide ||
        height != kImportSide)
        return false;

    m_pJob = std::make_shared<ImportJob>();
    m_pJob->photo = std::move(bytes);
    g_pOutdata = m_pJob->outdata.data();
    g_pPixelPaletteIdx = m_pJob->pixelIdx.data();
    g_pRgbPalette = m_pJob->palette.data();
    m_pCellData.assign(kImportCellCount, 0);

    // From here until the worker publishes 2 this thread leaves the job alone.
    ex_cImgproc.store(1, std::memory_order_release);
    return ex_startImportWorker(m_pJob);
}

bool ImportPopup::import_build_cells() {
    if (!m_pJob->mosaicBuilt) return false;  // the photo could not be decoded
    m_pColorCount.assign(kImportMaxColors, 0);
    if (!ex_buildCells(g_pPixelPaletteIdx, g_pRgbPalette, m_pJob->colorCount, m_pCellData.data(),
                       m_pColorCount.data(), g_pOutdata))
        return false;

    // The picture image is the mosaic at its own size, so it needs no capture;
    // the thumbnail is the mosaic drawn at a third, filtered by the renderer.
    Texture2D* texture = Texture2D::createWithData(g_pOutdata, kImportOutdataBytes,
                                                   Texture2D::PixelFormat::RGB888, kImportSide, kImportSide);
    Sprite* sprite = texture ? Sprite::createWithTexture(texture) : nullptr;
    if (!sprite) return false;
    Image thumbnail = captureNode(sprite, kThumbnailCaptureScale);
    if (thumbnail.empty()) return false;
    Image full(kImportSide, kImportSide, 3,
               std::vector<uint8_t>(g_pOutdata, g_pOutdata + kImportOutdataBytes));
    std::vector<unsigned char> picture = ex_makeImportPictureFile(g_pRgbPalette, m_pCellData.data());
    if (picture.empty()) return false;

    // Encoding and writing the files is the write worker's; the job's buffers stay the engine thread's.
    m_pJob->previews.clear();
    m_pJob->previews.emplace_back(std::move(full), slotPath(m_nImportSlot, ".png"));
    m_pJob->previews.emplace_back(std::move(thumbnail), thumbnailPath(m_nImportSlot));
    m_pJob->pictureFile = std::move(picture);
    m_pJob->picturePath = slotPath(m_nImportSlot, ".dat");
    ex_cImgproc.store(1, std::memory_order_release);
    return ex_startWriteWorker(m_pJob);
}

void ImportPopup::import_finish() {
    // The delivered photo has served its purpose, whatever the outcome.
    ex_nPhotoAskedSlot.store(-1, std::memory_order_release);
    if (m_nImportSlot >= 0) ex_file_remove(tempPhotoPath(m_nImportSlot).c_str());
    m_cPhase = 0;
    m_nImportSlot = -1;
    ex_cImportIdx = -1;
    ex_cImgproc.store(-1, std::memory_order_release);
    m_pLoading->setVisible(false);
    m_pBackSprite->setLocalZOrder(0);
    release_alloc_memory();
    if (m_pMenu) m_pMenu->setEnabled(true);
    m_pScrollView->setEnabled(true);
}

void ImportPopup::import_fail() {
    const int slot = m_nImportSlot;
    import_finish();
    if (slot >= 0) delete_slot_files(slot);
    doToastMessage("Import Error");
}

void ImportPopup::delete_slot_files(int slot) {
    // Through the save writer: a write of the slot still queued (or failed,
    // waiting for a retry) must not bring a file back.
    for (const std::string& path :
         {tempPhotoPath(slot), slotPath(slot, ".png"), thumbnailPath(slot), slotPath(slot, ".dat")})
        ex_file_remove(path.c_str());
}

void ImportPopup::release_alloc_memory() {
    if (m_pJob) {
        // A worker still running keeps the buffers alive and frees them when it ends.
        ex_abandonImportJob(*m_pJob);
        m_pJob.reset();
    }
    g_pOutdata = nullptr;
    g_pRgbPalette = nullptr;
    g_pPixelPaletteIdx = nullptr;
    std::vector<unsigned char>().swap(m_pCellData);
    std::vector<uint16_t>().swap(m_pColorCount);
}
