// ColorChgPopup: picks a new colour for the selected palette entry from a
// colour wheel picture.
//
// The wheel's own pixels are the colour model: touching (or dragging over)
// the wheel takes the colour of the pixel under the finger. Two swatches show
// the current colour and the new one. The refresh button (tag 18, handled
// here) goes back to the colour the picture itself gives the entry; OK (tag 1)
// and close (tag 2) go to the screen's listener, which on OK reads
// m_newColor. The popup never changes the board itself.
//
//     auto* popup = ColorChgPopup::createPopup();
//     popup->setCurrentColor(current, picture);   // at once: shows the cursor
//     ... on OK: colorBtnColorChange(popup->m_newColor)
//
// The wheel picture is captured once into m_pWheelImage (622 x 627 pixels for
// the packaged frame, rows from the top); reads are bounded by the captured
// image, so a wheel frame of another size cannot be read past its end.
#pragma once

#include "engine/base/Types.h"
#include "engine/image/Image.h"
#include "game/popup/BasePopup.h"

namespace eng {
class EventListenerTouchOneByOne;
class Sprite;
class Touch;
}  // namespace eng

class ColorChgPopup : public BasePopup {
public:
    // How far (per channel, inclusive) the second search pass accepts a pixel.
    static constexpr int kSearchTolerance = 20;

    // Allocates, sets up and returns the popup (autoreleased), or null.
    static ColorChgPopup* createPopup();
    bool init() override;
    void cleanup() override;

    // The entry's colour now (current) and in the picture file (picture).
    void setCurrentColor(const eng::Color3B& current, const eng::Color3B& picture);
    // True, with the colour, when the touch lies on the wheel.
    bool getTouchColor(const eng::Touch* touch, eng::Color3B& out) const;
    // The same for a point in scene coordinates.
    bool getPointColor(const eng::Vec2& point, eng::Color3B& out) const;
    void cb_popupmenu_touched(eng::Ref* item) override;

    // Where the search for `target` puts the cursor and which colour it
    // takes: the first pixel in row-major order that equals it, else the first
    // within kSearchTolerance per channel, else the wheel's centre pixel.
    struct SearchResult {
        int row = 0, column = 0;
        eng::Color3B colour;
        bool found = false;
    };
    SearchResult searchWheel(const eng::Color3B& target) const;

    eng::Sprite* m_pWheel = nullptr;
    eng::Image m_pWheelImage;
    eng::Sprite* m_pCurView = nullptr;
    eng::Sprite* m_pNewView = nullptr;
    eng::Color3B m_curColor{0, 0, 0};
    eng::Color3B m_newColor{0, 0, 0};
    eng::Color3B m_picColor{0, 0, 0};
    eng::Sprite* m_pCursor = nullptr;
    eng::EventListenerTouchOneByOne* m_pTouchListener = nullptr;

private:
    eng::Color3B wheelPixel(int row, int column) const;
    void pick(const eng::Vec2& point, const eng::Color3B& colour);
    void search_and_show(const eng::Color3B& target);
};
