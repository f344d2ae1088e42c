// Surfaces, image files and the shared drawing helpers.
#include "tools/contentgen/Canvas.h"

#include <pango/pangocairo.h>
#include <png.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace contentgen {

// Holds a cairo image surface and its drawing context, turns the drawn result into plain RGBA
// bytes, and moves such bytes to and from image files. Drawing goes through the context; pixels()
// then takes a snapshot that writePng() or writeWebpLossless() encodes. The file writers create
// the parent directories first and report an open or encode failure as false. The shape and text
// helpers work on a context passed in, so they serve other surfaces too, and they leave the source
// colour changed unless they restore the state themselves.
Canvas::Canvas(int width, int height)
    : m_width(width),
      m_height(height),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_cr(cairo_create(m_surface)) {}

// The context holds its own reference to the surface, so the pixel memory can go only after both
// calls.
Canvas::~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

Pixels Canvas::pixels() const {
    // Finishes pending drawing before the bytes are read directly.
    cairo_surface_flush(m_surface);
    Pixels p{m_width, m_height, std::vector<uint8_t>(size_t(m_width) * m_height * 4)};
    const uint8_t* data = cairo_image_surface_get_data(m_surface);
    // Cairo may pad rows, so rows are found by stride and not by width * 4.
    const int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_height; ++y) {
        // An ARGB32 pixel is a native-endian 32-bit word, so shifting it gives the channels on
        // either byte order.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < m_width; ++x) {
            const uint32_t v = row[x];
            const uint32_t a = v >> 24;
            uint8_t* out = &p.rgba[(size_t(y) * m_width + x) * 4];
            // Alpha 0 would divide by zero below.
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Cairo stores premultiplied colour; undo it with rounding.
            out[0] = uint8_t(std::min<uint32_t>(255, (((v >> 16) & 0xFF) * 255 + a / 2) / a));
            // Adding a / 2 rounds to nearest: 64 stored at alpha 128 gives (64 * 255 + 64) / 128 =
            // 128.
            out[1] = uint8_t(std::min<uint32_t>(255, (((v >> 8) & 0xFF) * 255 + a / 2) / a));
            out[2] = uint8_t(std::min<uint32_t>(255, ((v & 0xFF) * 255 + a / 2) / a));
            out[3] = uint8_t(a);
        }
    }
    return p;
}

void makeDirectories(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to create. This overload throws on failure, so the writers
    // that call it can throw as well as return false.
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    makeDirectories(path);
    struct Closer {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    // Empty data succeeds once the file is open, without handing fwrite a pointer that may be
    // null.
    return size == 0 || std::fwrite(data, 1, size, f.get()) == size;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeFile(path, text.data(), text.size());
}

bool writePng(const std::string& path, const Pixels& p, bool keepAlpha) {
    makeDirectories(path);
    std::vector<uint8_t> rgb;
    const uint8_t* data = p.rgba.data();
    // Alpha is dropped, not blended: a fully transparent pixel from pixels() comes out black.
    if (!keepAlpha) {
        rgb.resize(size_t(p.width) * p.height * 3);
        for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
            for (int c = 0; c < 3; ++c) rgb[3 * i + size_t(c)] = p.rgba[4 * i + size_t(c)];
        data = rgb.data();
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are tightly packed.
    return png_image_write_to_file(&image, path.c_str(), 0, data, 0, nullptr) != 0;
}

bool readPngFile(const std::string& path, Pixels& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng then converts other colour
    // types to RGBA while reading.
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

bool writeWebpLossless(const std::string& path, const Pixels& p) {
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), p.width, p.height, p.width * 4, &out);
    if (size == 0) return false;
    const bool ok = writeFile(path, out, size);
    // libwebp allocated the buffer, so it is released here whether or not the write succeeded.
    WebPFree(out);
    return ok;
}

void setColour(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Keeps opposite corners from overlapping: a 100 x 20 box asked for radius 30 gets 10.
    radius = std::min(radius, std::min(w, h) / 2);
    // Starts apart from the current point, so several shapes can share one path and one fill.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillRounded(cairo_t* cr, double x, double y, double w, double h, double radius, const Colour& c) {
    roundedRect(cr, x, y, w, h, radius);
    setColour(cr, c);
    cairo_fill(cr);
}

void softButton(cairo_t* cr, double x, double y, double w, double h, double radius, const Colour& face) {
    // 7% of the height but at least 3: height 100 gives 7, height 30 gives 3.
    const double lip = std::max(3.0, h * 0.07);
    fillRounded(cr, x, y + lip, w, h - lip, radius, face.darker(0.78));
    fillRounded(cr, x, y, w, h - lip, radius, face);
    // Sheen over the upper half.
    cairo_save(cr);
    // The fill above consumed the path, so it is built again for the clip.
    roundedRect(cr, x, y, w, h - lip, radius);
    cairo_clip(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, y, 0, y + (h - lip) * 0.6);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);
}

void circle(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

namespace {

const char* familyFor(Script s) {
    switch (s) {
        case Script::Korean:
            return "Noto Sans CJK KR";
        case Script::Japanese:
            return "Noto Sans CJK JP";
        default:
            return "Noto Sans";
    }
}

}  // namespace

void drawText(cairo_t* cr, const std::string& utf8, double cx, double cy, const TextStyle& style,
              double maxWidth) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Hinting and subpixel positions off: the same glyphs on every run.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, utf8.c_str(), -1);
    double size = style.size;
    int w = 0, h = 0;
    // Shrinks by 6% a try: 220 wide against a limit of 200 goes to about 207, then 194, and stops.
    // After 40 tries the last measured size is drawn, fitting or not.
    for (int tries = 0; tries < 40; ++tries) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, familyFor(style.script));
        pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        w = logical.width;
        h = logical.height;
        // A maxWidth of 0 or less turns fitting off after one measurement.
        if (maxWidth <= 0 || w <= maxWidth) break;
        size *= 0.94;
    }
    cairo_save(cr);
    cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
    pango_cairo_layout_path(cr, layout);
    if (style.outline.a > 0 && style.outlineWidth > 0) {
        setColour(cr, style.outline);
        // The stroke straddles the glyph edge and the fill then covers its inner half, so double
        // width leaves outlineWidth showing.
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    setColour(cr, style.colour);
    cairo_fill(cr);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace contentgen
