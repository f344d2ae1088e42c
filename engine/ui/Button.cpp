// Button: an image button (see Widget.h).
#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace eng {
namespace ui {

// Builds a button from a normal image node plus optional pressed and disabled ones, keeps them as
// centred children and shows one at a time. Both factories end in initWithNodes, which sizes the
// button to the normal image and records that image's scale. From then on, setEnabled and the
// highlight changes that arrive through onPressStateChanged lead to updateImages, which picks the
// visible image and the zoom from m_enabled and m_highlighted.
Button* Button::create(const std::string& normalFrame, const std::string& pressedFrame,
                       const std::string& disabledFrame) {
    Node* normal = Sprite::createWithSpriteFrameName(normalFrame);
    if (!normal) return nullptr;
    Node* pressed = pressedFrame.empty() ? nullptr : Sprite::createWithSpriteFrameName(pressedFrame);
    Node* disabled = disabledFrame.empty() ? nullptr : Sprite::createWithSpriteFrameName(disabledFrame);
    return createWithNodes(normal, pressed, disabled);
}

Button* Button::createWithNodes(Node* normal, Node* pressed, Node* disabled) {
    return createRef<Button>([&](Button& b) { return b.initWithNodes(normal, pressed, disabled); });
}

bool Button::initWithNodes(Node* normal, Node* pressed, Node* disabled) {
    if (!Widget::init() || !normal) return false;
    setTouchEnabled(true);
    const Size size = normal->getContentSize();
    setContentSize(size);
    // updateImages overwrites the scale of all three images, so the normal image's scale is kept
    // here as the base. The pressed and disabled images take this scale too, not their own.
    m_baseScaleX = normal->getScaleX();
    m_baseScaleY = normal->getScaleY();
    for (Node* image : {normal, pressed, disabled}) {
        if (!image) continue;
        image->setAnchorPoint(Vec2(0.5f, 0.5f));
        image->setPosition(Vec2(size.width / 2, size.height / 2));
        addChild(image);
    }
    m_normal = normal;
    m_pressed = pressed;
    m_disabled = disabled;
    updateImages();
    return true;
}

void Button::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    // setHighlighted reports only real changes, so the updateImages call below is still needed for
    // a button that was not highlighted.
    if (!enabled) setHighlighted(false);
    updateImages();
}

void Button::setColor(const Color3B& c) {
    Node::setColor(c);
    for (Node* image : {m_normal, m_pressed, m_disabled})
        if (image) image->setColor(c);
}

void Button::setOpacity(uint8_t o) {
    Node::setOpacity(o);
}

void Button::onPressStateChanged() {
    updateImages();
}

void Button::updateImages() {
    Node* shown = m_normal;
    if (!m_enabled && m_disabled)
        shown = m_disabled;
    else if (m_enabled && m_highlighted && m_pressed)
        shown = m_pressed;
    // The zoom applies only while an enabled button is pressed. With a base scale of 2 and
    // m_zoomScale of 0.1 the factor is 1.1 and the images are drawn at 2.2; on release the factor
    // returns to 1 and the scale to 2.
    const bool zoom = m_enabled && m_highlighted && m_pressedAction && m_zoomScale != 0;
    const float factor = zoom ? 1.0f + m_zoomScale : 1.0f;
    for (Node* image : {m_normal, m_pressed, m_disabled}) {
        if (!image) continue;
        image->setVisible(image == shown);
        image->setScaleX(m_baseScaleX * factor);
        image->setScaleY(m_baseScaleY * factor);
    }
}

}  // namespace ui
}  // namespace eng
