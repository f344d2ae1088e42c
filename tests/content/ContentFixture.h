// Shared by the content-pack tests: the generated pack as the only search
// path of a headless engine (with GL, so atlases and animations load their
// sheets), a fresh writable directory, and readers for packaged files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempDir.h"

namespace contenttest {

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_unique<eng::HeadlessPlatform>();
        ASSERT_TRUE(platform->hasGL()) << "no GL ES 2 context on EGL surfaceless";
        platform->setUp({testsupport::contentDir()}, dir.path());
        eng::Director::getInstance()->runWithScene(eng::Scene::create());
    }
    void TearDown() override { platform.reset(); }

    static std::vector<uint8_t> asset(const std::string& name) {
        return eng::FileUtils::getInstance()->getDataFromFile(name);
    }
    static eng::Image image(const std::string& name) {
        eng::Image img;
        img.initWithImageFile(name);
        return img;
    }

    testsupport::TempDir dir;
    std::unique_ptr<eng::HeadlessPlatform> platform;
};

}  // namespace contenttest
