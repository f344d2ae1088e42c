/*
 * Checks the picture table against sample entries and against the group sizes, and tries the
 * helper that cuts a file name from a path. A table entry is picked by category and index and
 * holds two strings, the thumbnail path first and the base path second. The tests share no state
 * and can run in any order.
 */
#include "game/title/CategoryInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NamingCase {
    int category, index;
    const char* thumbnail;
    const char* base;
};

TEST(CategoryInfo, PicturesAreNamedBySizeGroupAndNumber) {
    // The samples sit at the group borders. Category 0 has 18 pictures of size 400 (0 to 17), 18
    // of 600 (18 to 35) and 14 of 800 (36 to 49). Folders count from 1, so category 5 is folder 6.
    const NamingCase cases[] = {
        {0, 0, "thum/1/400_001.webp", "img/1/1_400_001"},  {0, 17, "thum/1/400_018.webp", "img/1/1_400_018"},
        {0, 18, "thum/1/600_001.webp", "img/1/1_600_001"}, {0, 36, "thum/1/800_001.webp", "img/1/1_800_001"},
        {0, 49, "thum/1/800_014.webp", "img/1/1_800_014"}, {2, 16, "thum/3/600_001.webp", "img/3/3_600_001"},
        {5, 16, "thum/6/400_017.webp", "img/6/6_400_017"}, {5, 17, "thum/6/600_001.webp", "img/6/6_600_001"},
        {5, 49, "thum/6/800_017.webp", "img/6/6_800_017"},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.index));
        EXPECT_STREQ(ex_szCategoryInfo[c.category][c.index][0], c.thumbnail);
        EXPECT_STREQ(ex_szCategoryInfo[c.category][c.index][1], c.base);
    }
}

TEST(CategoryInfo, EveryCategoryHoldsFiftyDistinctPictures) {
    for (int c = 0; c < kCategoryCount; ++c) {
        for (int i = 1; i < kPicturesPerCategory; ++i) {
            EXPECT_STRNE(ex_szCategoryInfo[c][i - 1][1], ex_szCategoryInfo[c][i][1]);
        }
        // The last picture closes the 800 group with its group's count.
        char expected[32];
        std::snprintf(expected, sizeof(expected), "img/%d/%d_800_%03d", c + 1, c + 1,
                      kCategoryGroupSizes[c][2]);
        EXPECT_STREQ(ex_szCategoryInfo[c][49][1], expected);
    }
}

TEST(CategoryInfo, BaseNameIsThePartAfterTheLastSlash) {
    char name[64];
    ex_getBaseName("img/1/1_400_001", name, sizeof(name));
    EXPECT_STREQ(name, "1_400_001");
    ex_getBaseName("/data/files/importimg_07", name, sizeof(name));
    EXPECT_STREQ(name, "importimg_07");
    // Without a slash the whole text is the base name.
    ex_getBaseName("noslash", name, sizeof(name));
    EXPECT_STREQ(name, "noslash");
}

}  // namespace
