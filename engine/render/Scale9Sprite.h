// Scale9Sprite: a nine-slice sprite. The frame is cut by its cap insets
// (left, top, right, bottom in pixels; all zero means a third of each side);
// corners keep their size, edges stretch in one direction and the centre in
// both, to fill the content size.
#pragma once

#include <string>

#include "engine/render/Sprite.h"

namespace eng {

struct CapInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class Scale9Sprite : public Node {
public:
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frame, const CapInsets& insets = {});
    static Scale9Sprite* create(const std::string& imageFile, const CapInsets& insets = {});
    bool initWithSpriteFrame(SpriteFrame* frame, const CapInsets& insets);

    void setContentSize(const Size& s) override;
    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    RefPtr<SpriteFrame> m_frame;
    CapInsets m_insets;
};

}  // namespace eng
