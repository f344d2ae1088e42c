/*
 * Turns RGBA frames into an animated WebP in memory, and such data back into frames. On the way
 * out, the constructor creates the libwebp encoder, addFrame hands it one frame at a time stamped
 * with the running clock m_timeMs, and finish closes the timeline and assembles the bytes. These
 * steps share m_failed: once it is set, by an error or by finish itself, addFrame returns false
 * and finish returns an empty vector. Decoding is a separate function that keeps no state between
 * calls.
 */
#include "engine/image/AnimatedWebP.h"

#include <webp/demux.h>  // Required for: WebPAnimDecoder
#include <webp/encode.h>
#include <webp/mux.h>  // Required for: WebPAnimEncoder

#include <cstring>

namespace eng {

AnimatedWebPEncoder::AnimatedWebPEncoder(int width, int height) : m_width(width), m_height(height) {
    WebPAnimEncoderOptions options;
    if (width <= 0 || height <= 0 || !WebPAnimEncoderOptionsInit(&options)) {
        m_failed = true;
        return;
    }
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    m_encoder = WebPAnimEncoderNew(width, height, &options);
    if (!m_encoder) m_failed = true;
}

AnimatedWebPEncoder::~AnimatedWebPEncoder() {
    if (m_encoder) WebPAnimEncoderDelete(m_encoder);
}

bool AnimatedWebPEncoder::addFrame(const uint8_t* rgba, int durationMs) {
    if (m_failed || !rgba) return false;
    WebPConfig config;
    WebPPicture picture;
    // The assignment inside the negation marks the encoder as failed and makes the call return
    // false in one step.
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return !(m_failed = true);
    config.lossless = 1;
    config.quality = 20;  // lossless: effort, not loss; low keeps the export quick
    config.method = 0;
    config.exact = 1;  // transparent pixels keep their colour bytes: a decoded frame is the frame given
    picture.use_argb = 1;
    picture.width = m_width;
    picture.height = m_height;
    bool ok = WebPPictureImportRGBA(&picture, rgba, m_width * 4) &&
              WebPAnimEncoderAdd(m_encoder, &picture, m_timeMs, &config);
    WebPPictureFree(&picture);
    if (!ok) return !(m_failed = true);
    // The clock holds the start of the next frame: durations of 100 and 50 place frames at 0 and
    // 100 and leave 150 for finish. Zero or less counts as 1 ms, so timestamps keep rising.
    m_timeMs += durationMs > 0 ? durationMs : 1;
    ++m_frames;
    return true;
}

std::vector<uint8_t> AnimatedWebPEncoder::finish() {
    std::vector<uint8_t> out;
    if (m_failed || m_frames == 0) return out;
    // The closing call gives the last frame its duration.
    WebPData data;
    WebPDataInit(&data);
    if (WebPAnimEncoderAdd(m_encoder, nullptr, m_timeMs, nullptr) &&
        WebPAnimEncoderAssemble(m_encoder, &data))
        out.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    m_failed = true;  // finished: no more frames
    return out;
}

bool decodeAnimatedWebP(const uint8_t* data, size_t size, DecodedAnimation& out) {
    out = DecodedAnimation();
    WebPAnimDecoderOptions options;
    if (!data || !WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    WebPData input{data, size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&input, &options);
    if (!decoder) return false;
    WebPAnimInfo info;
    bool ok = WebPAnimDecoderGetInfo(decoder, &info);
    if (ok) {
        out.width = int(info.canvas_width);
        out.height = int(info.canvas_height);
        const size_t bytes = size_t(out.width) * out.height * 4;
        while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t* frame = nullptr;
            int timestamp = 0;
            ok = WebPAnimDecoderGetNext(decoder, &frame, &timestamp);
            if (ok) {
                // The buffer belongs to the decoder, which reuses it for the next frame, so the
                // pixels are copied.
                out.frames.emplace_back(frame, frame + bytes);
                out.endMs.push_back(timestamp);
            }
        }
    }
    WebPAnimDecoderDelete(decoder);
    return ok && !out.frames.empty();
}

}  // namespace eng
