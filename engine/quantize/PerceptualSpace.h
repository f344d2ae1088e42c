// A colour space whose straight distances follow CIEDE2000, for the palette
// search and for the pixels that get their nearest colour (PaletteSearch.cpp,
// DitherMap.cpp). One fixed map from sRGB bytes (or means of them), a few
// hundred nanoseconds a colour: for palettes and for a few thousand colours,
// not for every pixel of a photo.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace eng {
namespace quant {

// sRGB (D65) to and from a colour space whose straight distances follow
// CIEDE2000 for near colours: CIELAB with its lightness respaced by the
// formula's lightness weight (differences count less toward black and
// white), its a axis stretched near grey as the formula does, and its chroma
// compressed by the chroma weight (differences between vivid colours count
// less); hue differences shrink with the compressed chroma, about as the
// formula's hue weight has them. Neither the hue-dependent terms nor the
// blue rotation are followed: the space is one fixed map, cheap per colour.
class PerceptualSpace {
public:
    PerceptualSpace() {
        for (int i = 0; i <= 256; ++i) {
            const double c = std::min(i, 255) / 255.0;
            m_linear[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        // Lightness: the integral of 1 / S_L over 0..100, in kSteps steps.
        m_lightness[0] = 0;
        for (int i = 1; i <= kSteps; ++i) {
            const double mid = (i - 0.5) * kLightStep - 50.0;
            const double weight = 1.0 + 0.015 * mid * mid / std::sqrt(20.0 + mid * mid);
            m_lightness[size_t(i)] = m_lightness[size_t(i - 1)] + kLightStep / weight;
        }
    }

    std::array<float, 3> fromRgb(double r8, double g8, double b8) const {
        const double r = linear(r8), g = linear(g8), b = linear(b8);
        const double fx = labF((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
        const double fy = labF(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
        const double fz = labF((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
        const double L = 116.0 * fy - 16.0, A = 500.0 * (fx - fy), B = 200.0 * (fy - fz);
        const double stretched = A * (1.0 + greyStretch(std::hypot(A, B)));
        const double chroma = std::hypot(stretched, B);
        const double scale = chroma > 0 ? std::log1p(kChromaWeight * chroma) / kChromaWeight / chroma : 1.0;
        return {float(lightnessOf(L)), float(stretched * scale), float(B * scale)};
    }

    std::array<double, 3> toRgb(const std::array<float, 3>& v) const {
        const double L = lOf(v[0]);
        const double radius = std::hypot(double(v[1]), double(v[2]));
        const double chroma = std::expm1(kChromaWeight * radius) / kChromaWeight;
        const double scale = radius > 0 ? chroma / radius : 1.0;
        const double stretched = v[1] * scale, B = v[2] * scale;
        // Undo the stretch, which depends on the unstretched chroma: a few
        // fixed-point steps settle it.
        double A = stretched;
        for (int i = 0; i < 4; ++i) A = stretched / (1.0 + greyStretch(std::hypot(A, B)));
        const double fy = (L + 16.0) / 116.0;
        const double x = labFInverse(fy + A / 500.0) * 0.95047, y = labFInverse(fy),
                     z = labFInverse(fy - B / 200.0) * 1.08883;
        return {gamma(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
                gamma(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
                gamma(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
    }

private:
    static constexpr int kSteps = 400;
    static constexpr double kLightStep = 100.0 / kSteps;
    static constexpr double kChromaWeight = 0.045;

    // sRGB's transfer curve from a table: colours are bytes, or means of
    // bytes where linear steps between the bytes' values are close enough.
    double linear(double c) const {
        const double at = std::clamp(c, 0.0, 255.0);
        const int i = int(at);
        return m_linear[size_t(i)] + (at - i) * (m_linear[size_t(i + 1)] - m_linear[size_t(i)]);
    }
    static double gamma(double c) {
        c = std::clamp(c, 0.0, 1.0);
        return 255.0 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
    }
    static double labF(double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    }
    static double labFInverse(double f) {
        return f > 6.0 / 29.0 ? f * f * f : (116.0 * f - 16.0) * 27.0 / 24389.0;
    }
    // CIEDE2000's stretch of the a axis, 0.5 for greys, fading by chroma 25 and beyond.
    static double greyStretch(double chroma) {
        const double c2 = chroma * chroma, c7 = c2 * c2 * c2 * chroma;
        return 0.5 * (1.0 - std::sqrt(c7 / (c7 + 6103515625.0)));  // 25^7
    }
    double lightnessOf(double L) const {
        const double at = std::clamp(L, 0.0, 100.0) / kLightStep;
        const int i = std::min(int(at), kSteps - 1);
        return m_lightness[size_t(i)] + (at - i) * (m_lightness[size_t(i + 1)] - m_lightness[size_t(i)]);
    }
    double lOf(double lightness) const {
        const auto it = std::upper_bound(m_lightness.begin(), m_lightness.end(), lightness);
        const int i = std::clamp(int(it - m_lightness.begin()) - 1, 0, kSteps - 1);
        const double span = m_lightness[size_t(i + 1)] - m_lightness[size_t(i)];
        return std::clamp((i + (lightness - m_lightness[size_t(i)]) / span) * kLightStep, 0.0, 100.0);
    }

    std::array<double, kSteps + 1> m_lightness{};
    std::array<double, 257> m_linear{};  // the last repeats 255's, for interpolation
};

inline const PerceptualSpace& perceptualSpace() {
    static const PerceptualSpace space;
    return space;
}

}  // namespace quant
}  // namespace eng
