// Scene and Layer: full-screen containers. A scene is the root the director
// runs; every screen of the game is one layer alone in its scene. Both are
// sized to the visible area and placed by their lower-left corner.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

}  // namespace eng
