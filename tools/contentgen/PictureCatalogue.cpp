// Names by category, size group and number.
#include "tools/contentgen/PictureCatalogue.h"

#include <cstdio>

#include "tools/contentgen/EmojiCatalogue.h"

namespace contentgen {

// Builds one entry per picture by walking the categories, then the three size groups, then the
// numbers inside a group. `index` runs on across the groups while `number` restarts at 1, and
// codepoint stays 0 until a caller picks an emoji.
std::vector<PictureSpec> catalogue() {
    std::vector<PictureSpec> specs;
    for (int c = 0; c < kCategories; ++c) {
        const SizeGroups groups = sizeGroups(c);
        int index = 0;
        for (int g = 0; g < 3; ++g)
            for (int number = 1; number <= groups.count[g]; ++number, ++index) {
                PictureSpec s;
                s.category = c;
                s.index = index;
                s.imageSize = 400 + 200 * g;
                s.number = number;
                char base[64], thumb[64];
                // Names count categories from 1: category 0, size 400, number 7 gives
                // img/1/1_400_007.
                std::snprintf(base, sizeof base, "img/%d/%d_%d_%.3d", c + 1, c + 1, s.imageSize, number);
                std::snprintf(thumb, sizeof thumb, "thum/%d/%d_%.3d.webp", c + 1, s.imageSize, number);
                s.base = base;
                s.thumb = thumb;
                specs.push_back(s);
            }
    }
    return specs;
}

}  // namespace contentgen
