/*
 * Converts between cell indices, unscaled board points and screen points, and uses these to choose
 * the finder's cell and place its arrow. Rows count down from the top while y grows upward, so
 * conversions from a cell flip the row. The nearest-cell search runs in board points and needs no
 * scale, whereas readability and the arrow are worked out in screen points. Nothing is kept
 * between calls.
 */
#include "game/board/CellFinder.h"

#include <algorithm>
#include <cmath>

#include "game/board/PictureFile.h"

namespace board {

eng::Vec2 BoardView::cellCentre(int cell) const {
    const float side = cellPoints();
    const float half = side * N / 2;
    const int r = cell / N, c = cell % N;
    return eng::Vec2(centre.x - half + (c + 0.5f) * side, centre.y + half - (r + 0.5f) * side);
}

// Divides by the scale, which must not be zero. The result is not clamped, so it may lie off the
// board.
eng::Vec2 BoardView::boardPointAt(const eng::Vec2& screen) const {
    const float middle = kCellSide * N / 2;
    return eng::Vec2(middle + (screen.x - centre.x) / scale, middle + (screen.y - centre.y) / scale);
}

eng::Vec2 cellBoardPoint(int cell, int N) {
    const int r = cell / N, c = cell % N;
    return eng::Vec2((c + 0.5f) * kCellSide, (N - r - 0.5f) * kCellSide);
}

int nearestLeftToPaint(const uint8_t* cells, const uint8_t* states, int N, int colour,
                       const eng::Vec2& from) {
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < N * N; ++i) {
        if (cells[i] != colour || states[i] == colour) continue;  // right already
        const eng::Vec2 d = cellBoardPoint(i, N) - from;
        const float distance = d.x * d.x + d.y * d.y;
        // Squared distances order the same as real ones; on a tie the lower index stays.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

bool anyLeftToPaintReadable(const uint8_t* cells, const uint8_t* states, int colour, const BoardView& board,
                            const eng::Rect& view) {
    // Also keeps `side` above zero for the divisions below.
    if (!board.paintable()) return false;
    const int N = board.N;
    // Only the rows and columns that can reach the view are looked at.
    const float side = board.cellPoints();
    const float left = board.centre.x - side * N / 2, top = board.centre.y + side * N / 2;
    // A view wholly beside the board leaves the first index above the last, so the loops do not
    // run.
    const int c0 = std::max(0, int(std::floor((view.getMinX() - left) / side)));
    const int c1 = std::min(N - 1, int(std::floor((view.getMaxX() - left) / side)));
    const int r0 = std::max(0, int(std::floor((top - view.getMaxY()) / side)));
    const int r1 = std::min(N - 1, int(std::floor((top - view.getMinY()) / side)));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int i = r * N + c;
            if (cells[i] == colour && states[i] != colour && view.containsPoint(board.cellCentre(i)))
                return true;
        }
    }
    return false;
}

ArrowPlace arrowPlace(const eng::Rect& view, float inset, const eng::Vec2& focus, const eng::Vec2& target) {
    const float minX = view.getMinX() + inset, maxX = view.getMaxX() - inset;
    const float minY = view.getMinY() + inset, maxY = view.getMaxY() - inset;
    ArrowPlace place;
    if (target.x >= minX && target.x <= maxX && target.y >= minY && target.y <= maxY) {
        // On screen but too small to read: from the nearest point of the border.
        const eng::Vec2 candidates[] = {
            {minX, target.y}, {maxX, target.y}, {target.x, minY}, {target.x, maxY}};
        place.position = candidates[0];
        for (const eng::Vec2& c : candidates)
            if (c.distance(target) < place.position.distance(target)) place.position = c;
    } else {
        // Off screen: where the line from the focus toward it leaves the box.
        const eng::Vec2 d = target - focus;
        // The fraction of the way from focus to target at which the first border is met. With the
        // focus inside the box, a target outside it always gives a finite value: 340 points to the
        // border out of 680 to the target is 0.5.
        float t = INFINITY;
        if (d.x > 0) t = std::min(t, (maxX - focus.x) / d.x);
        if (d.x < 0) t = std::min(t, (minX - focus.x) / d.x);
        if (d.y > 0) t = std::min(t, (maxY - focus.y) / d.y);
        if (d.y < 0) t = std::min(t, (minY - focus.y) / d.y);
        place.position = focus + d * std::max(0.0f, t);
    }
    eng::Vec2 d = target - place.position;
    if (d.length() < 1e-3f) d = eng::Vec2(0, -1);  // on the border itself: point down at it
    // Clockwise in a y-up space: pointing up is -90 degrees.
    place.rotation = -std::atan2(d.y, d.x) * 180.0f / 3.14159265f;
    return place;
}

}  // namespace board
