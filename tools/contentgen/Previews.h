// Screen previews for review: the title screen and the colouring board put
// together from the generated frames at the positions the screens use, so
// that sizes and looks can be judged before (and beside) the real screens.
// Written with the contact sheets, outside the pack.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/contentgen/Atlas.h"

namespace contentgen {

// `thumbnails`: the first pictures of the shown category, in index order.
bool writeScreenPreviews(const std::map<std::string, Atlas>& atlases, const std::vector<Pixels>& thumbnails,
                         const std::string& sheetsDir);

}  // namespace contentgen
