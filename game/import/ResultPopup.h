// ResultPopup: shows a finished picture as a patterned image and lets the
// player choose its cell shape from a strip of 15 shapes.
//
// The strip is dragged horizontally inside a band of the screen; the shape
// nearest the cursor grows, and one within 50 points of it is selected and
// redraws the picture (only when the selection changes). On release the strip
// snaps to the nearest shape, or slides back in 0.1 s when dragged past
// either end. The chosen shape stays in the popup until patternChanged()
// writes it into the caller's progress data. Buttons: OK (3), share (20),
// remove (21), all reported to the listener.
//
// A picture whose paint order is known (setReplayFile) also gets a replay
// button, which paints the picture again in its shown shape in four
// seconds, and an export button, which writes that replay as an animated
// WebP beside the progress file and hands it to the host (doShareImage).
// Both are the popup's own; without a sound order file they are absent.
//
//     auto* popup = static_cast<ResultPopup*>(stack.open([] { return ResultPopup::createPopup(); }));
//     popup->setImageData(progress);        // the caller keeps `progress` alive
//     popup->setReplayFile(progressPath);   // optional: the replay, when its order is known
//     ...  on OK: if (popup->patternChanged()) write progress back
#pragma once

#include <string>
#include <vector>

#include "game/import/PaintReplay.h"
#include "game/import/PatternedImage.h"
#include "game/popup/BasePopup.h"

namespace eng {
class EventListenerTouchOneByOne;
class MenuItemSprite;
class Node;
class Sprite;
class Touch;
}  // namespace eng

class ResultPopup : public BasePopup {
public:
    // The strip's x when shape 0 is under the cursor; shape i is there at kStripX - 125 i.
    static constexpr float kStripX = 330;
    static constexpr float kShapeStep = 125;
    static constexpr float kStripMinX = kStripX - (kShapeCount - 1) * kShapeStep;  // -1420
    // The strip's band in scene coordinates (for a visible area 1280 high).
    static constexpr float kBandBottom = 275;
    static constexpr float kBandTop = 415;

    static ResultPopup* createPopup();
    static ResultPopup* create();
    bool init() override;
    void update(float dt) override;
    void cleanup() override;

    // Takes the progress data of a finished picture (not owned), puts its shape
    // under the cursor, draws the picture and enables the strip. The caller
    // vouches that the data is as long as its header says.
    void setImageData(unsigned char* progress);
    // The same for data of `length` bytes read from a file; data shorter than
    // its header says is refused (false): no picture, the strip stays off.
    bool setImageData(unsigned char* progress, size_t length);
    // Reads the paint order beside progress file `progressPath` and, when it
    // is sound for the popup's picture, shows the replay and export buttons;
    // false (and no buttons) otherwise. After setImageData.
    bool setReplayFile(const std::string& progressPath);
    // The replay and export buttons' actions (the buttons call them).
    void replay_start();
    // Starts writing the replay's animation beside the progress file (on a
    // worker); once it is written the popup hands it to the host
    // (doShareImage). False when there is no replay or an export runs.
    bool replay_export();
    bool isExporting() const { return m_pExportJob != nullptr; }
    bool isReplaying() const { return m_fReplayTime >= 0; }
    // Writes the selected shape (with the finished bit) into byte 1 of the
    // progress data; false when it is the stored shape already.
    bool patternChanged();
    void setPopupEnabled(bool enabled) override;
    // The scale-and-select pass for the strip's current position.
    void scroll_refresh();

    eng::Node* m_pBoard = nullptr;
    eng::Node* m_pShapeStrip = nullptr;
    eng::EventListenerTouchOneByOne* m_pTouchListener = nullptr;
    unsigned char* m_pProgress = nullptr;
    signed char m_cSelShape = 0;
    signed char m_cDrawnShape = 0;
    signed char m_cAutoScroll = 0;  // 0 idle, 1 sliding back, 2 slide just ended
    unsigned char m_cColorNum = 0;
    eng::Sprite* m_pImageSprite = nullptr;
    std::vector<unsigned char> m_pImageBuf;
    std::vector<ShapeStamp> m_ppShapeColor;

    // Number of times the picture was drawn (the redraw happens only on a new shape).
    int m_nImageDraws = 0;

    // The replay: the order of the cells, where the export goes, the buttons.
    std::vector<uint16_t> m_vReplayOrder;
    std::string m_sReplayImagePath;
    eng::MenuItemSprite* m_pReplayItem = nullptr;
    eng::MenuItemSprite* m_pExportItem = nullptr;
    float m_fReplayTime = -1;                       // seconds into the replay; below 0 when none runs
    size_t m_nReplayShown = 0;                      // cells the picture shows now during the replay
    std::shared_ptr<ReplayExportJob> m_pExportJob;  // the export being written, or null

    void cb_popupmenu_touched(eng::Ref* item) override;

private:
    void create_image();
    void replay_step(float dt);
    void export_step();
    void replay_draw(size_t shown);
    void cb_autoscroll_done();
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);
    void slide_back(float targetX);
};
