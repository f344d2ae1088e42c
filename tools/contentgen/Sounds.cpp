// Additive synthesis with exponential decays, then LAME (mono, 44.1 kHz, CBR).
#include "tools/contentgen/Sounds.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/contentgen/Canvas.h"

namespace contentgen {

namespace {

constexpr int kRate = 44100;

struct Partial {
    double frequency, amplitude, decay, start;  // decay: 1/e time in seconds
};

// Sums the partials sample by sample; each is a sine with a 4 ms linear attack and an exponential
// decay, counted from its own start. `glide` is in Hz per second and applies to all partials
// alike.
std::vector<short> synthesize(double seconds, const std::vector<Partial>& partials, double glide = 0) {
    const int n = int(seconds * kRate);
    std::vector<short> pcm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const Partial& p : partials) {
            if (t < p.start) continue;
            const double local = t - p.start;
            const double attack = std::min(1.0, local / 0.004);  // no click at the onset
            // A small downward glide makes the click rounder.
            const double phase = 2 * M_PI * (p.frequency * local - glide * local * local / 2);
            // The phase is the integral of a frequency falling linearly, frequency - glide *
            // local, which is why the glide term is halved. With a glide of 3000 a partial at 1250
            // Hz has dropped to 980 Hz after 0.09 s.
            v += p.amplitude * attack * std::exp(-local / p.decay) * std::sin(phase);
        }
        // The decays never quite reach zero, so the last 10 ms are ramped down to avoid a click at
        // the end.
        const double fadeOut = std::min(1.0, (seconds - t) / 0.01);
        // Clamping comes before scaling, so loud sums flatten instead of wrapping round; 32000
        // stays below the 32767 a short can hold.
        pcm[size_t(i)] = short(std::lround(std::clamp(v * fadeOut, -1.0, 1.0) * 32000));
    }
    return pcm;
}

bool encode(const std::string& path, const std::vector<short>& pcm, std::string& error) {
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 96);
    lame_set_quality(lame, 2);
    // The tag would reserve a frame at the start that has to be filled in after encoding; nothing
    // here goes back to do so.
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        error = "lame refused its parameters";
        return false;
    }
    // LAME's worst case for one call is 1.25 bytes per sample plus 7200; the other 16384 leave
    // room for the flush, which writes behind the first call's output.
    std::vector<unsigned char> mp3(pcm.size() * 5 / 4 + 7200 + 16384);
    // With one channel the right buffer is not needed. The cast is only there because LAME takes
    // non-const pointers.
    int bytes = lame_encode_buffer(lame, const_cast<short*>(pcm.data()), nullptr, int(pcm.size()), mp3.data(),
                                   int(mp3.size()));
    if (bytes >= 0) {
        // LAME holds back samples until a frame is full, so without the flush the end of the sound
        // would be missing. A negative result replaces the count, and the one check below then
        // covers both calls.
        const int tail = lame_encode_flush(lame, mp3.data() + bytes, int(mp3.size()) - bytes);
        bytes = tail >= 0 ? bytes + tail : tail;
    }
    lame_close(lame);
    if (bytes <= 0) {
        error = "lame failed on " + path;
        return false;
    }
    if (!writeFile(path, mp3.data(), size_t(bytes))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

// Stops at the first failure, so `error` describes that file and the chime is not attempted after
// a failed click.
bool writeSounds(const std::string& outDir, std::string& error) {
    // The low 620 Hz partial decays slowest and carries the body of the click; the two higher ones
    // die away sooner and give it its edge.
    const auto click =
        synthesize(0.09, {{1250, 0.55, 0.018, 0}, {2500, 0.18, 0.01, 0}, {620, 0.25, 0.03, 0}}, 3000);
    // E6 then B6, bell-like with a soft octave partial.
    const auto chime = synthesize(0.45, {{1318.5, 0.35, 0.12, 0},
                                         {2637.0, 0.08, 0.06, 0},
                                         {1975.5, 0.35, 0.16, 0.07},
                                         {3951.1, 0.07, 0.07, 0.07}});
    return encode(outDir + "/snd/button.mp3", click, error) &&
           encode(outDir + "/snd/popup.mp3", chime, error);
}

}  // namespace contentgen
