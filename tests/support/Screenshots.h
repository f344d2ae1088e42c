// Screenshots that tests keep for a person to look at, when
// QUILLORA_SCREENSHOT_DIR names a folder (nothing is kept otherwise). The
// folder is made when it is missing; a relative name is taken from the
// folder the tests were started in (ctest runs each test in the build
// tree, but the shell's PWD stays where the developer typed the command).
// A screenshot that cannot be written fails the test, so that a run asked
// for pictures never passes without them.
//
//     testsupport::keepScreenshot(platform.screenshot(), "road_2_title");   // DIR/road_2_title.png
#pragma once

#include <string>

namespace eng {
class Image;
}

namespace testsupport {

// The absolute screenshot folder, made if missing; empty when none is asked for.
std::string screenshotDir();
// Writes `image` as NAME.png into the screenshot folder (RGB), if one is asked for.
void keepScreenshot(const eng::Image& image, const std::string& name);

}  // namespace testsupport
