/*
 * Resolves the folder named by the environment anew on each call and writes pictures into it. An
 * empty result from screenshotDir() means that no folder was asked for or that it could not be
 * made. In the second case the test is already marked as failed, so keepScreenshot() simply
 * returns.
 */
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/image/Image.h"

namespace testsupport {

std::string screenshotDir() {
    const char* asked = std::getenv("QUILLORA_SCREENSHOT_DIR");
    if (!asked || !*asked) return "";
    std::filesystem::path dir(asked);
    if (dir.is_relative()) {
        const char* pwd = std::getenv("PWD");
        const std::filesystem::path start = pwd && std::filesystem::path(pwd).is_absolute()
                                                ? std::filesystem::path(pwd)
                                                : std::filesystem::current_path();
        dir = start / dir;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Whether the folder exists decides here; ec only adds its message to the failure.
    if (!std::filesystem::is_directory(dir)) {
        ADD_FAILURE() << "QUILLORA_SCREENSHOT_DIR: cannot make the folder " << dir.string()
                      << (ec ? " (" + ec.message() + ")" : "");
        return "";
    }
    return dir.lexically_normal().string();
}

void keepScreenshot(const eng::Image& image, const std::string& name) {
    const std::string dir = screenshotDir();
    if (dir.empty()) return;
    const std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(image.saveToPNG(path, false)) << "cannot write the screenshot " << path;
}

}  // namespace testsupport
