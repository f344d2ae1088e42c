// TileBoard: Node::visit's order (children below zero, the node, the rest),
// leaving out the tiles off the screen.
#include "game/board/TileBoard.h"

#include <algorithm>

namespace board {

TileBoard* TileBoard::create() {
    return eng::createRef<TileBoard>();
}

void TileBoard::setDrawnTiles(const std::vector<int>& tiles) {
    m_planned = true;
    // Clears the previous plan but keeps the vector's length, so an empty list draws no tiles at
    // all.
    std::fill(m_drawn.begin(), m_drawn.end(), 0);
    for (int t : tiles) {
        if (t >= int(m_drawn.size())) m_drawn.resize(size_t(t) + 1, 0);
        m_drawn[size_t(t)] = 1;
    }
}

bool TileBoard::isDrawn(const eng::Node& child) const {
    const int t = child.getTag();
    // Once a plan is set, a child whose tag is negative or past the list is left out too.
    return !m_planned || (t >= 0 && t < int(m_drawn.size()) && m_drawn[size_t(t)]);
}

void TileBoard::visit(eng::Renderer& renderer, const eng::AffineTransform& parentWorld,
                      uint8_t parentOpacity) {
    if (!isVisible()) return;
    const eng::AffineTransform world = parentWorld * getNodeToParentTransform();
    const uint8_t displayed = uint8_t(unsigned(getOpacity()) * parentOpacity / 255);
    // Without cascading, children start from full opacity, ignoring the parent's as well as the
    // board's own.
    const uint8_t forChildren = isCascadeOpacityEnabled() ? displayed : uint8_t(255);
    const std::vector<eng::Node*>& children = getChildren();
    size_t i = 0;
    // Relies on children being in ascending z order: this loop stops at the first one at zero or
    // above, and the second continues from the same index.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        if (isDrawn(*children[i])) children[i]->visit(renderer, world, forChildren);
    }
    draw(renderer, world, displayed);
    for (; i < children.size(); ++i) {
        if (isDrawn(*children[i])) children[i]->visit(renderer, world, forChildren);
    }
}

}  // namespace board
