// Error measures between an image and its colour-reduced version: mean
// CIEDE2000 (sRGB, D65) and RGB PSNR. For benchmarks, not for the game.
#pragma once

#include <cstddef>
#include <cstdint>

namespace benchsupport {

struct ImageError {
    double meanDeltaE2000 = 0;
    double psnr = 0;  // dB over the three RGB channels
};

// Both images RGB8, `pixels` pixels each.
ImageError compareImages(const uint8_t* source, const uint8_t* result, size_t pixels);

// One CIEDE2000 difference between two sRGB colours.
double deltaE2000(const uint8_t a[3], const uint8_t b[3]);

}  // namespace benchsupport
