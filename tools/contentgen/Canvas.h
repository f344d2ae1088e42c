// Canvas: a cairo image surface (ARGB32) with the drawing helpers every art
// file uses (rounded shapes, soft buttons, text through pango), and PNG and
// WebP output of RGBA pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
    static Colour hex(uint32_t rgb, double alpha = 1.0) {
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
    }
    Colour darker(double f) const { return {r * f, g * f, b * f, a}; }
    Colour lighter(double f) const { return {r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a}; }
    Colour withAlpha(double alpha) const { return {r, g, b, alpha}; }
};

// RGBA8 pixels, not premultiplied, rows from the top.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return m_cr; }
    cairo_surface_t* surface() const { return m_surface; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Pixels pixels() const;

private:
    int m_width, m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

bool writePng(const std::string& path, const Pixels& p, bool keepAlpha = true);
bool readPngFile(const std::string& path, Pixels& out);
bool writeWebpLossless(const std::string& path, const Pixels& p);
bool writeFile(const std::string& path, const void* data, size_t size);
bool writeText(const std::string& path, const std::string& text);
void makeDirectories(const std::string& path);  // for the file's parent directories

// ---- drawing helpers
void setColour(cairo_t* cr, const Colour& c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void fillRounded(cairo_t* cr, double x, double y, double w, double h, double radius, const Colour& c);
// A soft raised button body: a darker lip under the face and a light sheen on top.
void softButton(cairo_t* cr, double x, double y, double w, double h, double radius, const Colour& face);
void circle(cairo_t* cr, double cx, double cy, double radius);

enum class Script { Latin, Korean, Japanese };
struct TextStyle {
    double size = 32;  // pixels
    bool bold = true;
    Script script = Script::Latin;
    Colour colour = Colour::hex(0xFFFFFF);
    Colour outline = Colour::hex(0, 0);  // alpha 0: none
    double outlineWidth = 0;
};
// Draws text centred on (cx, cy), shrunk to fit maxWidth when given; several
// lines are separated by '\n'.
void drawText(cairo_t* cr, const std::string& utf8, double cx, double cy, const TextStyle& style,
              double maxWidth = 0);

}  // namespace contentgen
