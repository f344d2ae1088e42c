// The thread checks: once the engine thread is recorded, an engine-only
// entry point called from another thread aborts with its own name (the
// tests' build is one that aborts), the same call on the engine thread or
// before any set-up goes through, and files are written on the engine
// thread or the save writer's thread only.
#include "engine/base/ThreadCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SaveWriter.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/DesignSize.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "engine/scene/Scene.h"
#include "tests/support/TempDir.h"

namespace {

// Runs `call` on a thread of its own and waits for it.
void onOtherThread(const std::function<void()>& call) {
    std::thread(call).join();
}

struct Case {
    const char* what;
    std::function<void()> call;  // an engine-thread-only call
    const char* caller;          // the name the abort gives
    bool harmlessHere = true;    // false: it ends the engine or needs a GL context
};

class ThreadChecks : public ::testing::Test {
protected:
    void SetUp() override {
        // Forked children run the test body again, so threads before the fork do not matter.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        eng::setUpEngine({}, dir.path());
    }
    void TearDown() override { eng::shutDownEngine(); }

    // Calls on the engine thread's own objects, made here on the engine thread.
    std::vector<Case> cases() {
        eng::Scene* scene = eng::Scene::create();
        m_scene = scene;
        const uint8_t pixel[4] = {1, 2, 3, 4};
        return {
            {"retain", [scene] { scene->retain(); }, "retain"},
            {"release", [scene] { scene->release(); }, "release", false},
            {"autorelease", [scene] { scene->autorelease(); }, "autorelease"},
            {"a scene replaced", [scene] { eng::Director::getInstance()->replaceScene(scene); },
             "replaceScene"},
            {"a frame", [] { eng::Director::getInstance()->mainLoop(1.0f / 60); }, "mainLoop"},
            {"the scheduler", [] { (void)eng::Director::getInstance()->getScheduler(); }, "getScheduler"},
            {"the director's end", [] { eng::Director::destroyInstance(); }, "destroyInstance", false},
            {"a texture made",
             [pixel] {
                 (void)eng::Texture2D::createWithData(pixel, 4, eng::Texture2D::PixelFormat::RGBA8888, 1, 1);
             },
             "initPixels"},
            {"textures restored", [] { eng::Texture2D::restoreAll(); }, "restoreAll"},
            {"the renderer's frame",
             [] {
                 eng::Renderer().renderScene(nullptr, nullptr,
                                             eng::Size(eng::kDesignWidth, eng::kDesignHeight), 1, 1);
             },
             "renderScene", false},
            {"a file written", [this] { eng::FileUtils::writeFileAtomically(dir.path() + "f", "x", 1); },
             "writeFileAtomically"},
        };
    }

    testsupport::TempDir dir;
    eng::RefPtr<eng::Scene> m_scene;
};

}  // namespace

TEST_F(ThreadChecks, AnEngineCallFromAnotherThreadAbortsWithTheCallersName) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string message = std::string(c.caller) + " called on the wrong thread";
        EXPECT_DEATH(onOtherThread(c.call), message);
    }
}

TEST_F(ThreadChecks, TheSameCallsOnTheEngineThreadGoThrough) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        if (c.harmlessHere) c.call();
    }
    EXPECT_TRUE(eng::isEngineThread());
    EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), 1u);  // the frame ran
    EXPECT_EQ(eng::FileUtils::getInstance()->getStringFromFile(dir.path() + "f"), "x");
}

TEST_F(ThreadChecks, BeforeASetUpAndAfterTheShutDownNoThreadIsTheEngineThread) {
    eng::shutDownEngine();
    bool elsewhere = false;
    onOtherThread([&] { elsewhere = eng::isEngineThread(); });
    EXPECT_TRUE(elsewhere);

    eng::setUpEngine({}, dir.path());
    onOtherThread([&] { elsewhere = eng::isEngineThread(); });
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(eng::isEngineThread());
}

// Other threads hand their files to the save writer, whose thread may write them.
TEST_F(ThreadChecks, TheSaveWriterWritesAFileHandedOverFromAnotherThread) {
    const std::string path = dir.path() + "handed";
    onOtherThread([&] { eng::SaveWriter::getInstance()->write(path, {'o', 'k'}); });
    ASSERT_TRUE(eng::SaveWriter::getInstance()->flush());
    EXPECT_EQ(eng::FileUtils::getInstance()->getStringFromFile(path), "ok");
}
