// The director's own lifetime: what happens to a director nobody shut down.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/action/Action.h"
#include "tests/engine/scene/SceneFixture.h"

using namespace eng;
using scenetest::box;

// Death tests run in a child process, so the exit below ends the child only.
using DirectorDeathTest = scenetest::SceneTest;

// An app ended by exit() or a program that forgets shutDownEngine leaves the
// director running. Destroying it then would let nodes freed by its actions
// and listeners reach back into the half-destroyed director (under the address
// sanitizer: a use after free); it must stay as it is and the process end cleanly.
TEST_F(DirectorDeathTest, AProcessThatExitsWithTheEngineRunningEndsCleanly) {
    Node* node = box(0, 0, 100, 100);
    scene->addChild(node);
    // A node that only the handlers of an action and of a listener keep alive.
    RefPtr<Node> held(Node::create());
    node->runAction(Sequence::create({DelayTime::create(5), CallFunc::create([held] {})}));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [held](Touch*, Event*) { return true; };
    events()->addEventListenerWithSceneGraphPriority(listener, node);
    held.reset();
    tap(Vec2(50, 50));
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
}
