// Paths of the cell shapes, in a unit square.
#include "tools/contentgen/Shapes.h"

#include <cmath>

#include "tools/contentgen/Canvas.h"

namespace contentgen {

namespace {

// With `inner` above 0 the points alternate between the two radii, so `sides` counts the tips of a
// star: 5 sides give 10 points, 36 degrees apart. Angles run clockwise on screen because cairo's y
// axis points down, so a rotation of -M_PI / 2 puts the first point at the top. The new sub-path
// turns the first line_to into a move_to; without it a line would run in from the previous shape.
void polygon(cairo_t* cr, int sides, double radius, double rotation, double inner = 0) {
    cairo_new_sub_path(cr);
    const int points = inner > 0 ? 2 * sides : sides;
    for (int i = 0; i < points; ++i) {
        const double a = rotation + i * 2 * M_PI / points;
        const double r = (inner > 0 && i % 2 == 1) ? inner : radius;
        cairo_line_to(cr, 0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
    }
    cairo_close_path(cr);
}

}  // namespace

// Only adds to the path; painting is left to the caller. Cairo transforms points as they are added
// and keeps the path out of its saved state, so the restore at the end brings back the caller's
// matrix without losing or moving the shape.
void shapePath(cairo_t* cr, int index, double x, double y, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size, size);
    switch (index) {
        case 0:  // full square
            cairo_rectangle(cr, 0, 0, 1, 1);
            break;
        case 1:  // circle
            circle(cr, 0.5, 0.5, 0.5);
            break;
        case 2:  // rounded square
            roundedRect(cr, 0.06, 0.06, 0.88, 0.88, 0.25);
            break;
        case 3:  // diamond
            // The tips reach 0.04 beyond the unit square on each side (0.5 + 0.54 = 1.04).
            polygon(cr, 4, 0.54, -M_PI / 2);
            break;
        case 4:  // heart
            cairo_move_to(cr, 0.5, 0.95);
            cairo_curve_to(cr, -0.15, 0.5, 0.05, -0.1, 0.5, 0.28);
            cairo_curve_to(cr, 0.95, -0.1, 1.15, 0.5, 0.5, 0.95);
            cairo_close_path(cr);
            break;
        case 5:  // star
            polygon(cr, 5, 0.55, -M_PI / 2, 0.25);
            break;
        case 6:  // triangle
            cairo_move_to(cr, 0.5, 0.04);
            cairo_line_to(cr, 1.0, 0.94);
            cairo_line_to(cr, 0.0, 0.94);
            cairo_close_path(cr);
            break;
        case 7:  // plus
            // The two bars overlap in the middle and run the same way round, so the winding rule,
            // cairo's default, fills the centre; the even-odd rule would leave it open.
            cairo_rectangle(cr, 0.32, 0.0, 0.36, 1.0);
            cairo_rectangle(cr, 0.0, 0.32, 1.0, 0.36);
            break;
        case 8:  // hexagon
            polygon(cr, 6, 0.52, 0);
            break;
        case 9:  // small square
            cairo_rectangle(cr, 0.18, 0.18, 0.64, 0.64);
            break;
        case 10:  // ring
            circle(cr, 0.5, 0.5, 0.5);
            cairo_new_sub_path(cr);
            // Runs backwards so that its winding cancels that of an outer circle drawn in the
            // positive direction, which leaves the hole.
            cairo_arc_negative(cr, 0.5, 0.5, 0.24, 2 * M_PI, 0);
            cairo_close_path(cr);
            break;
        case 11:  // octagon
            // The eighth of a turn lays flat sides along the edges: 0.54 * cos(22.5 degrees) is
            // about 0.499, so the shape just fills its square.
            polygon(cr, 8, 0.54, M_PI / 8);
            break;
        case 12:  // cross (x)
            // The origin moves to the centre first, so that the bars turn about it and not about
            // the corner.
            cairo_translate(cr, 0.5, 0.5);
            cairo_rotate(cr, M_PI / 4);
            cairo_rectangle(cr, -0.18, -0.62, 0.36, 1.24);
            cairo_rectangle(cr, -0.62, -0.18, 1.24, 0.36);
            break;
        case 13:  // drop
            cairo_move_to(cr, 0.5, 0.0);
            cairo_curve_to(cr, 0.62, 0.25, 0.92, 0.45, 0.92, 0.64);
            cairo_arc(cr, 0.5, 0.64, 0.42, 0, M_PI);
            cairo_curve_to(cr, 0.08, 0.45, 0.38, 0.25, 0.5, 0.0);
            cairo_close_path(cr);
            break;
        default:  // flower: four petals round a centre
            // Petal centres lie 0.24 out with radius 0.26, so each petal just touches the edge at
            // 0.5. Every index without a case of its own ends up here, not only 14.
            for (int i = 0; i < 4; ++i) {
                const double a = i * M_PI / 2;
                circle(cr, 0.5 + 0.24 * std::cos(a), 0.5 + 0.24 * std::sin(a), 0.26);
            }
            break;
    }
    cairo_restore(cr);
}

}  // namespace contentgen
