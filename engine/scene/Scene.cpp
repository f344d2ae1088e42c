// Scene and Layer: full-screen containers placed by their lower-left corner.
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace eng {

namespace {

void initFullScreen(Node& node) {
    node.setIgnoreAnchorPointForPosition(true);
    node.setAnchorPoint(Vec2(0.5f, 0.5f));
    node.setContentSize(Director::getInstance()->getVisibleSize());
}

}  // namespace

Scene* Scene::create() {
    return createRef<Scene>();
}

bool Scene::init() {
    if (!Node::init()) return false;
    initFullScreen(*this);
    return true;
}

Layer* Layer::create() {
    return createRef<Layer>();
}

bool Layer::init() {
    if (!Node::init()) return false;
    initFullScreen(*this);
    return true;
}

}  // namespace eng
