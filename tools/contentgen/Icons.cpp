// The pictograms, each in a unit square scaled to the requested size.
#include "tools/contentgen/Icons.h"

#include <cmath>

namespace contentgen {

namespace {

// Builds pictograms from cairo paths laid out in a unit square, which drawIcon() scales and
// centres where the caller asks. The small shape helpers, this star among them, only add to the
// current path; the caller then fills or strokes it, often several shapes at once. An icon is
// drawn in one colour inside a temporary group, so that cutOut() can punch transparent holes
// without touching the backdrop, and the finished group is painted over the target. The coin is
// the exception: it has fixed colours and is drawn directly.
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        // Starts straight up, as y grows downwards, and alternates outer and inner corners: 5
        // points give 10 corners, 36 degrees apart.
        const double a = -M_PI / 2 + i * M_PI / points;
        const double r = (i % 2 == 0) ? outer : inner;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void heart(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + 0.38 * s);
    cairo_curve_to(cr, cx - 0.55 * s, cy - 0.02 * s, cx - 0.42 * s, cy - 0.48 * s, cx, cy - 0.22 * s);
    cairo_curve_to(cr, cx + 0.42 * s, cy - 0.48 * s, cx + 0.55 * s, cy - 0.02 * s, cx, cy + 0.38 * s);
    cairo_close_path(cr);
}

// Adds a separate segment without stroking it, so several can share one stroke and its line width.
void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

}  // namespace

// Painted from back to front: a darker disc shifted down by 8% of the radius shows as a lower edge
// under the body, then come the inner disc and the star. The coin therefore reaches 1.08 * radius
// below its centre.
void drawCoin(cairo_t* cr, double cx, double cy, double radius) {
    circle(cr, cx, cy + radius * 0.08, radius);
    setColour(cr, Colour::hex(0xD9901F));
    cairo_fill(cr);
    circle(cr, cx, cy, radius);
    setColour(cr, Colour::hex(0xFFC83D));
    cairo_fill(cr);
    circle(cr, cx, cy, radius * 0.74);
    setColour(cr, Colour::hex(0xFFDF7A));
    cairo_fill(cr);
    star(cr, cx, cy, radius * 0.46, radius * 0.2);
    setColour(cr, Colour::hex(0xE8A22A));
    cairo_fill(cr);
}

// Details cut out of a filled icon, so they show what lies beneath.
void cutOut(cairo_t* cr) {
    // Erases whatever the next fill or stroke covers, whatever the source colour. It stays in
    // force until the operator is set again or the state restored, and outside a group it would
    // erase the backdrop too.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
}

void drawIcon(cairo_t* cr, Icon icon, double cx, double cy, double size, const Colour& colour) {
    if (icon == Icon::Coin) {
        // Ignores the colour argument. With the lower edge the coin reaches 0.42 * 1.08, about
        // 0.45 of the size, below the centre, so it stays within the icon's square.
        drawCoin(cr, cx, cy, size * 0.42);
        return;
    }
    // Drawn in a group of its own: cut-outs clear only the icon.
    cairo_push_group(cr);
    cairo_save(cr);
    // After these two calls (0.5, 0.5) lands on (cx, cy): size 100 at (200, 80) puts the origin at
    // (150, 30).
    cairo_translate(cr, cx - size / 2, cy - size / 2);
    cairo_scale(cr, size, size);
    setColour(cr, colour);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Widths are scaled as well: 0.12 at size 100 is 12 units. Cairo reads the width when
    // stroking, so the cases may set it after building their path.
    cairo_set_line_width(cr, 0.12);
    switch (icon) {
        case Icon::Check:
            cairo_move_to(cr, 0.2, 0.52);
            cairo_line_to(cr, 0.42, 0.74);
            cairo_line_to(cr, 0.82, 0.28);
            cairo_set_line_width(cr, 0.15);
            cairo_stroke(cr);
            break;
        case Icon::Cross:
            line(cr, 0.25, 0.25, 0.75, 0.75);
            line(cr, 0.75, 0.25, 0.25, 0.75);
            cairo_set_line_width(cr, 0.14);
            cairo_stroke(cr);
            break;
        case Icon::ArrowLeft:
        case Icon::ArrowRight: {
            // Mirrors the arrow about x = 0.5: with 1 the tip is at 0.2, with -1 at 0.8.
            const double d = icon == Icon::ArrowLeft ? 1 : -1;
            cairo_move_to(cr, 0.5 + 0.3 * d, 0.5);
            cairo_line_to(cr, 0.5 - 0.3 * d, 0.5);
            cairo_move_to(cr, 0.5 - 0.05 * d, 0.22);
            cairo_line_to(cr, 0.5 - 0.3 * d, 0.5);
            cairo_line_to(cr, 0.5 - 0.05 * d, 0.78);
            cairo_set_line_width(cr, 0.14);
            cairo_stroke(cr);
            break;
        }
        case Icon::Plus:
            line(cr, 0.5, 0.2, 0.5, 0.8);
            line(cr, 0.2, 0.5, 0.8, 0.5);
            cairo_set_line_width(cr, 0.15);
            cairo_stroke(cr);
            break;
        case Icon::Minus:
            line(cr, 0.2, 0.5, 0.8, 0.5);
            cairo_set_line_width(cr, 0.15);
            cairo_stroke(cr);
            break;
        case Icon::Coin:
            break;
        case Icon::Wand:
            line(cr, 0.22, 0.8, 0.6, 0.42);
            cairo_set_line_width(cr, 0.11);
            cairo_stroke(cr);
            // Centred just past the upper end of the stick, so the two join.
            star(cr, 0.68, 0.32, 0.24, 0.1);
            cairo_fill(cr);
            circle(cr, 0.28, 0.26, 0.05);
            circle(cr, 0.85, 0.72, 0.04);
            cairo_fill(cr);
            break;
        case Icon::Brush:
            // Handle, ferrule and a rounded tuft.
            line(cr, 0.78, 0.16, 0.5, 0.5);
            cairo_set_line_width(cr, 0.1);
            cairo_stroke(cr);
            // Starts beside the lower end of the handle and sweeps to a point at (0.16, 0.84),
            // then back.
            cairo_move_to(cr, 0.46, 0.44);
            cairo_curve_to(cr, 0.3, 0.5, 0.28, 0.66, 0.16, 0.84);
            cairo_curve_to(cr, 0.36, 0.8, 0.52, 0.74, 0.58, 0.56);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Icon::Spray:
            roundedRect(cr, 0.3, 0.36, 0.34, 0.52, 0.08);
            cairo_fill(cr);
            cairo_rectangle(cr, 0.39, 0.22, 0.16, 0.14);
            cairo_fill(cr);
            // Three drops step down to the right, and the extra one below overlaps the second. All
            // are wound the same way, so the default fill rule fills the overlap instead of
            // leaving a hole.
            for (int i = 0; i < 3; ++i) circle(cr, 0.74 + 0.07 * i, 0.16 + 0.09 * i, 0.035);
            circle(cr, 0.8, 0.3, 0.035);
            cairo_fill(cr);
            break;
        case Icon::Palette:
            cairo_new_sub_path(cr);
            // Only the rim is stroked, from radius 0.31 to 0.41; the open middle lets the dots
            // stand out in the same colour.
            cairo_arc(cr, 0.5, 0.5, 0.36, 0, 2 * M_PI);
            cairo_set_line_width(cr, 0.1);
            cairo_stroke(cr);
            circle(cr, 0.36, 0.38, 0.07);
            circle(cr, 0.56, 0.32, 0.07);
            circle(cr, 0.68, 0.5, 0.07);
            circle(cr, 0.4, 0.62, 0.09);
            cairo_fill(cr);
            break;
        case Icon::Share:
            circle(cr, 0.28, 0.5, 0.1);
            circle(cr, 0.72, 0.26, 0.1);
            circle(cr, 0.72, 0.74, 0.1);
            cairo_fill(cr);
            // The links run from centre to centre, so their ends are hidden inside the discs.
            line(cr, 0.28, 0.5, 0.72, 0.26);
            line(cr, 0.28, 0.5, 0.72, 0.74);
            cairo_set_line_width(cr, 0.08);
            cairo_stroke(cr);
            break;
        case Icon::Reset:
            // Runs clockwise from -63 to 270 degrees, leaving a gap of 27 degrees at the upper
            // right. The arrowhead below covers the arc's end at (0.5, 0.24) and points into the
            // gap.
            cairo_arc(cr, 0.5, 0.52, 0.28, -M_PI * 0.35, M_PI * 1.5);
            cairo_set_line_width(cr, 0.12);
            cairo_stroke(cr);
            cairo_move_to(cr, 0.5, 0.1);
            cairo_line_to(cr, 0.7, 0.24);
            cairo_line_to(cr, 0.48, 0.36);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Icon::Grid:
            // i % 2 gives the column and i / 2 the row, so i = 3 starts at (0.52, 0.52).
            for (int i = 0; i < 4; ++i)
                roundedRect(cr, 0.2 + 0.32 * (i % 2), 0.2 + 0.32 * (i / 2), 0.26, 0.26, 0.07);
            cairo_fill(cr);
            break;
        case Icon::Info:
            circle(cr, 0.5, 0.26, 0.08);
            cairo_fill(cr);
            line(cr, 0.5, 0.44, 0.5, 0.8);
            cairo_set_line_width(cr, 0.14);
            cairo_stroke(cr);
            break;
        case Icon::Question:
            // Goes from the left over the top to 54 degrees, near (0.60, 0.50); the next line then
            // draws the slant down to the stem's end.
            cairo_arc(cr, 0.5, 0.36, 0.17, M_PI, M_PI * 2.3);
            cairo_line_to(cr, 0.5, 0.6);
            cairo_set_line_width(cr, 0.12);
            cairo_stroke(cr);
            circle(cr, 0.5, 0.8, 0.07);
            cairo_fill(cr);
            break;
        case Icon::Star:
            // Centred a little low because a five-pointed star reaches 0.42 up but only about 0.34
            // down; it spans roughly 0.11 to 0.87.
            star(cr, 0.5, 0.53, 0.42, 0.19);
            cairo_fill(cr);
            break;
        case Icon::Trophy:
            cairo_move_to(cr, 0.28, 0.18);
            cairo_line_to(cr, 0.72, 0.18);
            cairo_curve_to(cr, 0.72, 0.5, 0.62, 0.6, 0.5, 0.6);
            cairo_curve_to(cr, 0.38, 0.6, 0.28, 0.5, 0.28, 0.18);
            cairo_fill(cr);
            cairo_rectangle(cr, 0.45, 0.58, 0.1, 0.14);
            roundedRect(cr, 0.3, 0.72, 0.4, 0.1, 0.03);
            cairo_fill(cr);
            cairo_arc(cr, 0.28, 0.32, 0.12, M_PI * 0.5, M_PI * 1.5);
            // No new sub-path is started, so cairo links the left handle's end at (0.28, 0.20) to
            // this one's start at (0.72, 0.20). That link runs along the rim of the cup and merges
            // with it.
            cairo_arc(cr, 0.72, 0.32, 0.12, -M_PI * 0.5, M_PI * 0.5);
            cairo_set_line_width(cr, 0.07);
            cairo_stroke(cr);
            break;
        case Icon::Podium:
            // The three blocks have different tops, but each ends at 0.84, so a changed top needs
            // a matching height.
            roundedRect(cr, 0.14, 0.5, 0.22, 0.34, 0.04);
            roundedRect(cr, 0.39, 0.26, 0.22, 0.58, 0.04);
            roundedRect(cr, 0.64, 0.62, 0.22, 0.22, 0.04);
            cairo_fill(cr);
            break;
        case Icon::Gamepad:
            roundedRect(cr, 0.1, 0.3, 0.8, 0.42, 0.2);
            cairo_fill(cr);
            // The body must be filled before this point; the cross and the two buttons that follow
            // become holes in it.
            cutOut(cr);
            line(cr, 0.3, 0.42, 0.3, 0.6);
            line(cr, 0.21, 0.51, 0.39, 0.51);
            cairo_set_line_width(cr, 0.07);
            cairo_stroke(cr);
            circle(cr, 0.66, 0.45, 0.05);
            circle(cr, 0.75, 0.56, 0.05);
            cairo_fill(cr);
            break;
        case Icon::Gear:
            for (int i = 0; i < 8; ++i) {
                // Restoring after each tooth keeps the turns from adding up: tooth 3 is at 135
                // degrees from the untouched axes. Each tooth reaches in to 0.22, under the 0.27
                // body, so no seam shows.
                cairo_save(cr);
                cairo_translate(cr, 0.5, 0.5);
                cairo_rotate(cr, i * M_PI / 4);
                cairo_rectangle(cr, -0.07, -0.42, 0.14, 0.2);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            circle(cr, 0.5, 0.5, 0.27);
            cairo_fill(cr);
            // Last, because a body filled later would have to avoid the hole.
            cutOut(cr);
            circle(cr, 0.5, 0.5, 0.11);
            cairo_fill(cr);
            break;
        case Icon::SoundOn:
        case Icon::SoundOff:
            cairo_move_to(cr, 0.14, 0.4);
            cairo_line_to(cr, 0.28, 0.4);
            cairo_line_to(cr, 0.48, 0.22);
            cairo_line_to(cr, 0.48, 0.78);
            cairo_line_to(cr, 0.28, 0.6);
            cairo_line_to(cr, 0.14, 0.6);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_line_width(cr, 0.08);
            if (icon == Icon::SoundOn) {
                cairo_arc(cr, 0.5, 0.5, 0.18, -M_PI / 3.5, M_PI / 3.5);
                // Stroked before the next arc begins; otherwise cairo would join the two waves
                // with a straight line.
                cairo_stroke(cr);
                cairo_arc(cr, 0.5, 0.5, 0.32, -M_PI / 3.5, M_PI / 3.5);
                cairo_stroke(cr);
            } else {
                line(cr, 0.62, 0.38, 0.84, 0.62);
                line(cr, 0.84, 0.38, 0.62, 0.62);
                cairo_stroke(cr);
            }
            break;
        case Icon::Play:
            roundedRect(cr, 0.1, 0.24, 0.8, 0.52, 0.14);
            cairo_fill(cr);
            cutOut(cr);
            cairo_move_to(cr, 0.43, 0.38);
            cairo_line_to(cr, 0.62, 0.5);
            cairo_line_to(cr, 0.43, 0.62);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Icon::People:
            circle(cr, 0.36, 0.36, 0.12);
            circle(cr, 0.66, 0.4, 0.1);
            cairo_fill(cr);
            // The upper half of a circle, closed by the fill along its flat base. Each pair of
            // shoulders is filled on its own so that no line links the arcs.
            cairo_arc(cr, 0.36, 0.78, 0.22, M_PI, 2 * M_PI);
            cairo_fill(cr);
            cairo_arc(cr, 0.68, 0.78, 0.17, M_PI, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Icon::Heart:
            // With this size the tip is at about 0.86 and the notch at about 0.32.
            heart(cr, 0.5, 0.52, 0.9);
            cairo_fill(cr);
            break;
        case Icon::Shield:
            cairo_move_to(cr, 0.5, 0.12);
            cairo_line_to(cr, 0.82, 0.24);
            cairo_curve_to(cr, 0.82, 0.58, 0.68, 0.78, 0.5, 0.88);
            cairo_curve_to(cr, 0.32, 0.78, 0.18, 0.58, 0.18, 0.24);
            cairo_close_path(cr);
            cairo_fill(cr);
            // The tick is erased from the filled shield, so the backdrop shows through it.
            cutOut(cr);
            cairo_move_to(cr, 0.36, 0.5);
            cairo_line_to(cr, 0.47, 0.61);
            cairo_line_to(cr, 0.66, 0.4);
            cairo_set_line_width(cr, 0.08);
            cairo_stroke(cr);
            break;
        case Icon::Exit:
        case Icon::SignIn:
        case Icon::SignOut: {
            // A door frame with an arrow going in or out.
            cairo_move_to(cr, 0.5, 0.16);
            cairo_line_to(cr, 0.82, 0.16);
            cairo_line_to(cr, 0.82, 0.84);
            cairo_line_to(cr, 0.5, 0.84);
            cairo_set_line_width(cr, 0.1);
            cairo_stroke(cr);
            const bool in = icon == Icon::SignIn;
            // The frame is open on the left, so an arrow ending at 0.62 goes in and one ending at
            // 0.12 comes out.
            const double from = in ? 0.12 : 0.62, to = in ? 0.62 : 0.12;
            line(cr, from, 0.5, to, 0.5);
            // Points from the tip back along the shaft, to place the barbs: going in they are at
            // 0.62 - 0.16 = 0.46, going out at 0.12 + 0.16 = 0.28.
            const double d = in ? -1 : 1;
            cairo_move_to(cr, to + 0.16 * d, 0.34);
            cairo_line_to(cr, to, 0.5);
            cairo_line_to(cr, to + 0.16 * d, 0.66);
            cairo_stroke(cr);
            break;
        }
        case Icon::Gift:
            roundedRect(cr, 0.18, 0.42, 0.64, 0.42, 0.05);
            roundedRect(cr, 0.14, 0.3, 0.72, 0.14, 0.04);
            cairo_fill(cr);
            cutOut(cr);
            // A slit through both lid and box, from 0.3 to 0.84, stands for the ribbon.
            cairo_rectangle(cr, 0.46, 0.3, 0.08, 0.54);
            cairo_fill(cr);
            // Back to normal drawing, or the bow would be erased instead of drawn.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_arc(cr, 0.4, 0.24, 0.1, 0, 2 * M_PI);
            // Without this a line would join the first loop's end at (0.5, 0.24) to the second's
            // start at (0.7, 0.24).
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0.6, 0.24, 0.1, 0, 2 * M_PI);
            cairo_set_line_width(cr, 0.06);
            cairo_stroke(cr);
            break;
        case Icon::ZoomIn:
        case Icon::ZoomOut:
            cairo_arc(cr, 0.44, 0.44, 0.26, 0, 2 * M_PI);
            cairo_set_line_width(cr, 0.1);
            cairo_stroke(cr);
            line(cr, 0.64, 0.64, 0.84, 0.84);
            cairo_set_line_width(cr, 0.14);
            cairo_stroke(cr);
            line(cr, 0.32, 0.44, 0.56, 0.44);
            // The upright bar turns the minus into a plus, and both bars share the stroke below.
            if (icon == Icon::ZoomIn) line(cr, 0.44, 0.32, 0.44, 0.56);
            cairo_set_line_width(cr, 0.08);
            cairo_stroke(cr);
            break;
        case Icon::Photo:
            roundedRect(cr, 0.12, 0.22, 0.76, 0.58, 0.08);
            cairo_set_line_width(cr, 0.08);
            cairo_stroke(cr);
            cairo_move_to(cr, 0.2, 0.72);
            cairo_line_to(cr, 0.42, 0.46);
            cairo_line_to(cr, 0.56, 0.62);
            cairo_line_to(cr, 0.66, 0.52);
            cairo_line_to(cr, 0.8, 0.72);
            cairo_close_path(cr);
            cairo_fill(cr);
            circle(cr, 0.66, 0.36, 0.07);
            cairo_fill(cr);
            break;
        case Icon::Bag:
            roundedRect(cr, 0.18, 0.36, 0.64, 0.5, 0.08);
            cairo_fill(cr);
            // Both ends of the handle meet the body's top edge at 0.36.
            cairo_arc(cr, 0.5, 0.36, 0.16, M_PI, 2 * M_PI);
            cairo_set_line_width(cr, 0.08);
            cairo_stroke(cr);
            break;
        case Icon::Hand:
            // A pointing finger coming from below.
            roundedRect(cr, 0.42, 0.1, 0.16, 0.5, 0.08);
            // Overlaps the finger from 0.44 to 0.6, and one fill merges them into a single shape.
            roundedRect(cr, 0.3, 0.44, 0.44, 0.42, 0.14);
            cairo_fill(cr);
            break;
        case Icon::TwoFingers:
            roundedRect(cr, 0.24, 0.14, 0.14, 0.44, 0.07);
            roundedRect(cr, 0.5, 0.1, 0.14, 0.48, 0.07);
            roundedRect(cr, 0.2, 0.46, 0.5, 0.42, 0.16);
            cairo_fill(cr);
            break;
    }
    // Undoes the save made inside the group, which has to happen before the group is popped.
    cairo_restore(cr);
    // Popping also brings back the caller's operator, so a cut-out's erase mode doesn't affect the
    // paint below. The group stays set as the source afterwards, so callers must set their colour
    // again before drawing more.
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

}  // namespace contentgen
