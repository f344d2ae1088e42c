// AnimatedWebP: encodes RGBA frames of one size into an animated WebP file
// with libwebp's animation encoder (WebPAnimEncoder, libwebpmux), and decodes
// such a file back into whole frames (WebPAnimDecoder, libwebpdemux).
//
// Frames are lossless, so a decoded frame is exactly the frame given; the
// encoder stores only the part of each frame that changed. The animation
// loops for ever. Not here: lossy frames, frames of different sizes.
//
//     AnimatedWebPEncoder encoder(800, 800);
//     encoder.addFrame(rgba, 100);            // each frame shows for 100 ms
//     std::vector<uint8_t> file = encoder.finish();   // empty on failure
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct WebPAnimEncoder;

namespace eng {

class AnimatedWebPEncoder {
public:
    AnimatedWebPEncoder(int width, int height);
    ~AnimatedWebPEncoder();
    AnimatedWebPEncoder(const AnimatedWebPEncoder&) = delete;
    AnimatedWebPEncoder& operator=(const AnimatedWebPEncoder&) = delete;

    // `rgba` holds width * height pixels, rows from the top; the frame shows
    // for `durationMs`. False once a frame could not be added.
    bool addFrame(const uint8_t* rgba, int durationMs);
    // The file; empty when no frame was added or encoding failed.
    std::vector<uint8_t> finish();

private:
    WebPAnimEncoder* m_encoder = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_timeMs = 0;
    int m_frames = 0;
    bool m_failed = false;
};

// A decoded animation: its frames as whole RGBA images and when each ends.
struct DecodedAnimation {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames;  // width * height * 4 bytes each
    std::vector<int> endMs;                    // the time at which each frame ends
};
// False when `data` is not an animated (or still) WebP that decodes.
bool decodeAnimatedWebP(const uint8_t* data, size_t size, DecodedAnimation& out);

}  // namespace eng
