// A running scene on a fresh director, frames of 1/60 s and injected touches,
// without GL: the director has no renderer, so nothing is drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event/Event.h"
#include "engine/scene/AppDesc.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"

namespace scenetest {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::shutDownEngine();
        scene = eng::Scene::create();
        director()->runWithScene(scene);
    }
    void TearDown() override { eng::shutDownEngine(); }

    static eng::Director* director() { return eng::Director::getInstance(); }
    static eng::EventDispatcher* events() { return director()->getEventDispatcher(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director()->mainLoop(1.0f / 60);
    }
    void down(const eng::Vec2& p, int id = 0) { events()->dispatchTouch(eng::TouchPhase::Began, id, p); }
    void move(const eng::Vec2& p, int id = 0) { events()->dispatchTouch(eng::TouchPhase::Moved, id, p); }
    void up(const eng::Vec2& p, int id = 0) { events()->dispatchTouch(eng::TouchPhase::Ended, id, p); }
    void tap(const eng::Vec2& p) {
        eng::app::tap(p, [this] { step(); });
    }
    // Finger down at `from`, one move per frame towards `to`, up at `to` (no frame after the last move).
    void drag(const eng::Vec2& from, const eng::Vec2& to, int steps) {
        eng::app::drag(0, from, to, steps, [this] { step(); });
    }

    eng::Scene* scene = nullptr;
};

// A node with a content size, placed by its lower-left corner (anchor (0, 0)).
inline eng::Node* box(float x, float y, float w, float h) {
    eng::Node* n = eng::Node::create();
    n->setContentSize(eng::Size(w, h));
    n->setPosition(x, y);
    return n;
}

// A node that sets a flag when it is destroyed.
class TrackedNode : public eng::Node {
public:
    static TrackedNode* create(bool* destroyed) {
        return eng::createRef<TrackedNode>([destroyed](TrackedNode& n) {
            n.m_destroyed = destroyed;
            return n.init();
        });
    }
    ~TrackedNode() override {
        if (m_destroyed) *m_destroyed = true;
    }

private:
    bool* m_destroyed = nullptr;
};

}  // namespace scenetest
