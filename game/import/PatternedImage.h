// Patterned images: a finished picture with every coloured cell drawn as an
// 8 by 8 stamp of a decorative shape, tinted in the cell's colour, on a
// transparent background (8N by 8N RGBA pixels, rows from the top).
//
// The drawing is done on the CPU into one buffer and uploaded as one texture:
// the shape's alpha is taken once from its atlas frame
// ("result_shape_small_%.2d.webp"), one tinted stamp is made per palette
// colour, and each cell copies its stamp (eight rows of 32 bytes).
//
// Progress data layout: N, flags (bit 0x20 finished, low 4 bits the shape),
// K, K palette colours of 3 bytes, then N*N cell values; a value below K is a
// palette index, anything else (blank, not yet painted) is not coloured.
//
//     eng::Sprite* thumb = ex_getPatternedThumImg(progress);
//     thumb->setScale(350.0f / (8 * progress[0]));
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {
class Sprite;
}

inline constexpr int kStampSide = 8;
inline constexpr int kShapeCount = 15;
// One stamp: 8 by 8 RGBA pixels, rows from the top.
using ShapeStamp = std::array<uint8_t, kStampSide * kStampSide * 4>;

// Shape `shape` (0 to 14) as a stamp whose alpha is the shape. False (and a
// fully opaque square) when the frame is missing or nothing can be rendered.
bool ex_captureShapeStamp(int shape, ShapeStamp& stamp);
// stamps[i] becomes `shape` with its colour bytes set to palette colour i of
// the progress data (alpha kept); `stamps` is resized to K.
void ex_tintShapeStamps(const unsigned char* progress, const ShapeStamp& shape,
                        std::vector<ShapeStamp>& stamps);
// Draws the patterned image of the progress data into `image` (256 N*N
// bytes), colour v's cells from stamps[v]. Cells that are not coloured get
// alpha 0; their colour bytes are left as they were.
void ex_drawPatternedImage(const unsigned char* progress, const std::vector<ShapeStamp>& stamps,
                           unsigned char* image);
// A sprite of an 8N by 8N RGBA image (autoreleased).
eng::Sprite* ex_createPatternedSprite(const unsigned char* image, int n);

// The number of bytes progress data with its N and K must have: 3 + 3K + N*N
// (0 when fewer than the 3 header bytes are given).
size_t ex_progressDataSize(const unsigned char* progress, size_t length);

// The patterned image of the progress data with its stored shape, as a new
// sprite (autoreleased), 8N by 8N pixels. The caller vouches that the data is
// as long as its header says.
eng::Sprite* ex_getPatternedThumImg(const unsigned char* progress);
// The same for data of `length` bytes read from a file: data shorter than its
// header says (a damaged file) gives an empty sprite instead.
eng::Sprite* ex_getPatternedThumImg(const unsigned char* progress, size_t length);
