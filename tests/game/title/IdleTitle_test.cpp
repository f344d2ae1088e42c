// The idle title screen draws no frame once it has settled, and draws again
// as soon as the player scrolls its list.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "tests/game/title/TitleFixture.h"

namespace titletest {
namespace {

class IdleTitle : public TitleFixture {
protected:
    unsigned drawnOver(int frames) {
        const unsigned before = eng::Director::getInstance()->getDrawnFrames();
        m_app->step(frames);
        return eng::Director::getInstance()->getDrawnFrames() - before;
    }
};

TEST_F(IdleTitle, DrawsNothingOnceSettledAndAgainWhenScrolled) {
    testsupport::AppHarness::Options options;
    options.withGL = true;
    boot(options);
    ASSERT_NE(runToTitle(), nullptr);
    // The board's atlas, decoded ahead on a worker, becomes a texture in some frame; then
    // nothing is left to change.
    for (int i = 0; i < 500 && eng::TextureCache::getInstance()->isDecodingAhead(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_app->step();
    }
    m_app->step(120);  // slides and fades of the arrival end
    EXPECT_EQ(drawnOver(120), 0u);
    const eng::Image idle = m_app->platform().screenshot();

    const unsigned before = eng::Director::getInstance()->getDrawnFrames();
    swipe(eng::Vec2(360, 500), eng::Vec2(360, 800));
    EXPECT_GT(eng::Director::getInstance()->getDrawnFrames() - before, 5u) << "the list follows the finger";
    m_app->step(240);
    EXPECT_EQ(drawnOver(60), 0u);
    EXPECT_NE(m_app->platform().screenshot().encodePNG(false), idle.encodePNG(false));
}

}  // namespace
}  // namespace titletest
