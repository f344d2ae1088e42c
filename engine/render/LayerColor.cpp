// LayerColor: a layer that fills its content rectangle with its colour.
#include "engine/render/LayerColor.h"

#include "engine/render/Renderer.h"

namespace eng {

LayerColor* LayerColor::create(const Color4B& color) {
    return createRef<LayerColor>([&](LayerColor& l) { return l.initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createRef<LayerColor>([&](LayerColor& l) { return l.initWithColor(color, width, height); });
}

bool LayerColor::initWithColor(const Color4B& color) {
    if (!Layer::init()) return false;
    // The colour is split: red, green and blue go to the node's colour, alpha to its opacity.
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The size is set after this call, so it replaces any size the base initialisation gave.
    if (!initWithColor(color)) return false;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    const Color3B& c = getColor();
    // Alpha is taken from the displayedOpacity argument, not from the node's own opacity, so the
    // caller decides how strongly the layer shows.
    renderer.submitSolidQuad(world, getContentSize(), Color4B(c.r, c.g, c.b, displayedOpacity));
}

}  // namespace eng
