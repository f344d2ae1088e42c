// LayerColor: a layer filled with one colour (the screens' backgrounds).
// Sized to the visible area unless a size is given; placed by its lower-left corner.
#pragma once

#include "engine/scene/Scene.h"

namespace eng {

class LayerColor : public Layer {
public:
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;
};

}  // namespace eng
