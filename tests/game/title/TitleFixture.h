// Scenario fixture for the title screen: the whole app booted headless, run
// until the title screen has loaded its category, with helpers to touch its
// nodes the way a player would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "game/board/GameLayer.h"
#include "game/title/TitleLayer.h"
#include "tests/support/AppHarness.h"

namespace titletest {

class TitleFixture : public ::testing::Test {
protected:
    // Boots the app (options.launch is ignored: the fixture launches after prepare()).
    void boot(testsupport::AppHarness::Options options = {});
    // Runs frames until the title screen is shown and has finished loading.
    TitleLayer* runToTitle(int maxFrames = 400);
    TitleLayer* title() const;
    // The centre of `node` in world (design) coordinates.
    static eng::Vec2 centreOf(const eng::Node* node);
    // Taps the centre of `node`; steps one more frame after the release.
    void tapNode(const eng::Node* node);
    // Down at `from`, `steps` moves to `to`, up; one frame per step.
    void swipe(const eng::Vec2& from, const eng::Vec2& to, int steps = 10);
    void waitLoaded(int maxFrames = 120);
    // Host calls with this name so far.
    size_t calls(const std::string& method) const;
    std::vector<uint8_t> readFile(const std::string& path) const;
    // A finished progress file for built-in picture (category, index) with `shape`.
    std::vector<uint8_t> finishedProgress(int category, int index, int shape) const;
    std::string progressPath(int category, int index) const;

    // On the board: the visible menu item with `tag` under `root`, or null.
    static eng::Node* findTag(eng::Node* root, int tag);
    // Taps the board's zoom-in button `times` times.
    void zoomIn(GameLayer* board, int times);
    // Pans (drags of at most 250 points from the board's middle) until cell
    // `cell` is near the middle, or as near as the board's edge allows, then taps it.
    void tapCell(GameLayer* board, int cell);

    std::unique_ptr<testsupport::AppHarness> m_app;
};

}  // namespace titletest
