// Runs of equal colour along one row of a screenshot: an enlarged picture
// drawn with nearest filtering shows each of its pixels as a run as wide as
// the scale, where smooth filtering leaves ramps of one-pixel runs.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "engine/image/Image.h"

namespace testsupport {

struct RowRuns {
    int count = 0;     // runs between left and right (inclusive)
    int shortest = 0;  // the shortest run, the first and last (possibly cut) left out; 0 with fewer than 3
};

// Neighbouring pixels within `tolerance` per channel count as one colour.
inline RowRuns rowRuns(const eng::Image& image, int row, int left, int right, int tolerance = 2) {
    RowRuns out;
    int run = 0, shortest = 1 << 30;
    uint8_t prev[4] = {}, px[4];
    for (int x = left; x <= right; ++x) {
        image.pixelAt(x, row, px);
        const bool same = x > left && std::abs(px[0] - prev[0]) <= tolerance &&
                          std::abs(px[1] - prev[1]) <= tolerance && std::abs(px[2] - prev[2]) <= tolerance;
        if (same) {
            ++run;
        } else {
            if (out.count > 1) shortest = std::min(shortest, run);
            ++out.count;
            run = 1;
        }
        std::copy(px, px + 4, prev);
    }
    out.shortest = out.count >= 3 ? shortest : 0;
    return out;
}

}  // namespace testsupport
