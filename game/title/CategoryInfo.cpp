/*
 * Writes the catalogue's paths at compile time and exposes them as a table of string pointers.
 * This takes two steps: makeCatalogueText fills fixed character arrays, then makeCatalogueTable
 * points into the finished kCatalogueText, which must therefore be defined first and live as long
 * as the table. ex_getBaseName stands apart and cuts a path down to its last part at run time.
 */
#include "game/title/CategoryInfo.h"

#include <cstring>

namespace {

constexpr int kSizeGroups[3] = {400, 600, 800};

// A thumbnail path such as "thum/1/400_001.webp" takes 19 characters and a base path such as
// "img/1/1_400_001" takes 15. The zeroed arrays supply the terminators, as putText and putNumber
// write none.
struct CatalogueText {
    char thum[kCategoryCount][kPicturesPerCategory][24] = {};
    char base[kCategoryCount][kPicturesPerCategory][20] = {};
};

constexpr void putText(char* out, int& pos, const char* text) {
    while (*text) out[pos++] = *text++;
}

// Writes the lowest `digits` decimal digits, highest first and padded with zeros: 7 in 3 digits
// gives "007".
constexpr void putNumber(char* out, int& pos, int value, int digits) {
    for (int d = digits - 1; d >= 0; --d) {
        int div = 1;
        for (int k = 0; k < d; ++k) div *= 10;
        out[pos++] = char('0' + (value / div) % 10);
    }
}

constexpr CatalogueText makeCatalogueText() {
    CatalogueText t;
    for (int c = 0; c < kCategoryCount; ++c) {
        int i = 0;
        for (int g = 0; g < 3; ++g) {
            // i runs on across the groups while n restarts at 1: in category 0, i = 18 is number 1
            // of the 600 group.
            for (int n = 1; n <= kCategoryGroupSizes[c][g]; ++n, ++i) {
                int p = 0;
                putText(t.thum[c][i], p, "thum/");
                putNumber(t.thum[c][i], p, c + 1, 1);
                putText(t.thum[c][i], p, "/");
                putNumber(t.thum[c][i], p, kSizeGroups[g], 3);
                putText(t.thum[c][i], p, "_");
                putNumber(t.thum[c][i], p, n, 3);
                putText(t.thum[c][i], p, ".webp");
                p = 0;
                putText(t.base[c][i], p, "img/");
                putNumber(t.base[c][i], p, c + 1, 1);
                putText(t.base[c][i], p, "/");
                putNumber(t.base[c][i], p, c + 1, 1);
                putText(t.base[c][i], p, "_");
                putNumber(t.base[c][i], p, kSizeGroups[g], 3);
                putText(t.base[c][i], p, "_");
                putNumber(t.base[c][i], p, n, 3);
            }
        }
    }
    return t;
}

constexpr CatalogueText kCatalogueText = makeCatalogueText();

struct CatalogueTable {
    const char* entries[kCategoryCount][kPicturesPerCategory][2] = {};
};

constexpr CatalogueTable makeCatalogueTable() {
    CatalogueTable table;
    for (int c = 0; c < kCategoryCount; ++c) {
        for (int i = 0; i < kPicturesPerCategory; ++i) {
            table.entries[c][i][0] = kCatalogueText.thum[c][i];
            table.entries[c][i][1] = kCatalogueText.base[c][i];
        }
    }
    return table;
}

constexpr CatalogueTable kCatalogueTable = makeCatalogueTable();

static_assert(kCategoryGroupSizes[0][0] + kCategoryGroupSizes[0][1] + kCategoryGroupSizes[0][2] == 50);

}  // namespace

const char* const (&ex_szCategoryInfo)[kCategoryCount][kPicturesPerCategory][2] = kCatalogueTable.entries;

void ex_getBaseName(const char* path, char* baseName, int baseNameSize) {
    char copy[64];
    std::strncpy(copy, path, sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = 0;
    const char* slash = std::strrchr(copy, '/');
    const char* name = slash ? slash + 1 : copy;
    // baseNameSize must be at least 1; a longer name is cut to fit. "img/1/1_400_007" gives
    // "1_400_007".
    std::strncpy(baseName, name, size_t(baseNameSize) - 1);
    baseName[baseNameSize - 1] = 0;
}
