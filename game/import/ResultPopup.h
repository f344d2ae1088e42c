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
//     auto* popup = static_cast<ResultPopup*>(stack.open([] { return ResultPopup::createPopup(); }));
//     popup->setImageData(progress);        // the caller keeps `progress` alive
//     ...  on OK: if (popup->patternChanged()) write progress back
#pragma once

#include <vector>

#include "game/import/PatternedImage.h"
#include "game/popup/BasePopup.h"

namespace eng {
class EventListenerTouchOneByOne;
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

private:
    void create_image();
    void cb_autoscroll_done();
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);
    void slide_back(float targetX);
};
