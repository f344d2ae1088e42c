// The six public quantizer operations and the histogram they fill.
#include "engine/quantize/Quantizer.h"

#include <algorithm>
#include <memory>

#include "engine/quantize/QuantizerState.h"

namespace eng {

namespace {

// Gathers the colours of fed pixels in three tallies, then turns them into a palette and maps
// pixels to it. A feed updates a short list of exact colours, a hash table of distinct colours and
// a 32-level histogram, all kept in the Quantizer. Quantizing picks the finest tally still
// complete: the exact list becomes the palette itself, otherwise searchPalette gets the histogram
// and, if it did not overflow, the distinct colours. Quantizing leaves the tallies as they are, so
// feeding may go on and the palette be made again; mapping needs a palette made beforehand.
constexpr int kMaxPaletteColours = 32;
// Beyond this many distinct colours an image is quantized, not copied.
constexpr size_t kExactLimit = kMaxPaletteColours;

// The top byte stays zero, so a packed colour can never equal the hash table's kEmpty: 255, 128, 0
// gives 0x00FF8000.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

void countExact(Quantizer& q, uint32_t colour, uint64_t n) {
    for (auto& e : q.exact) {
        if (e.first == colour) {
            e.second += n;
            return;
        }
    }
    // The 33rd distinct colour ends exact counting for good. The list is dropped because its
    // counts would be incomplete from here on.
    if (q.exact.size() == kExactLimit) {
        q.exactOverflow = true;
        q.exact.clear();
        return;
    }
    q.exact.emplace_back(colour, n);
}

}  // namespace

namespace quant {

// After an overflow the table still holds its old entries, but their counts have stopped, so
// callers must check overflowed() before using list(). At most half the slots are ever taken,
// which guarantees that probing reaches a free one.
void DistinctColours::add(uint32_t rgb, uint64_t n) {
    if (m_overflow) return;
    // Fibonacci hashing of the 24-bit colour, then linear probing.
    size_t slot = size_t((rgb * 2654435769u) >> 18) & (kSlots - 1);
    while (m_keys[slot] != kEmpty && m_keys[slot] != rgb) slot = (slot + 1) & (kSlots - 1);
    if (m_keys[slot] == kEmpty) {
        if (m_size == kDistinctLimit) {
            m_overflow = true;
            return;
        }
        m_keys[slot] = rgb;
        ++m_size;
    }
    m_counts[slot] += n;
}

std::vector<ColourCount> DistinctColours::list() const {
    std::vector<ColourCount> out;
    out.reserve(m_size);
    for (size_t i = 0; i < kSlots; ++i)
        if (m_keys[i] != kEmpty) out.push_back({m_keys[i], m_counts[i]});
    return out;
}

}  // namespace quant

Quantizer* quantizer_create() {
    // Ownership passes to the caller, who gives it back through quantizer_destroy; null is
    // accepted there.
    return std::make_unique<Quantizer>().release();
}

void quantizer_destroy(Quantizer* q) {
    std::unique_ptr<Quantizer> owned(q);
}

namespace {

// Adds the 32-bit bins into the 64-bit totals and empties them.
void flushBins(Quantizer& q) {
    // A bin does not know its own index, so the totals are numbered once, when they are first
    // needed.
    if (q.flushed.empty()) {
        q.flushed.resize(size_t(quant::kHistBins));
        for (int i = 0; i < quant::kHistBins; ++i) q.flushed[size_t(i)].index = i;
    }
    for (size_t i = 0; i < q.bins.size(); ++i) {
        quant::Bin& b = q.bins[i];
        quant::BinTotal& t = q.flushed[i];
        t.n += b.n;
        t.r += b.r;
        t.g += b.g;
        t.b += b.b;
        t.sq += b.sq;
        b = quant::Bin{};
    }
    q.binPixels = 0;
}

// Counts pixels into the bins; a run of one colour (the import's 8x8 mosaic,
// flat art) is added once.
void countBins(Quantizer& q, const uint8_t* rgb, size_t count) {
    quant::Bin* bins = q.bins.data();
    size_t i = 0;
    while (i < count) {
        const uint8_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        uint32_t run = 1;
        while (i + run < count && rgb[3 * (i + run)] == r && rgb[3 * (i + run) + 1] == g &&
               rgb[3 * (i + run) + 2] == b)
            ++run;
        // For example, 200, 100, 50 falls into levels 25, 12, 6, which is bin 25 * 1024 + 12 * 32
        // + 6 = 25990.
        quant::Bin& bin = bins[quant::histIndex(r, g, b)];
        bin.n += run;
        bin.r += r * run;
        bin.g += g * run;
        bin.b += b * run;
        // Widened before multiplying: a white pixel adds 195075, so a run of 22018 of them would
        // already pass 32 bits.
        bin.sq += uint64_t(uint32_t(r * r + g * g + b * b)) * run;
        q.distinct.add(pack(r, g, b), run);
        i += run;
    }
    q.binPixels += count;
}

// Tracks the distinct colours, run by run, until there are too many.
void countExactColours(Quantizer& q, const uint8_t* rgb, size_t count) {
    const uint8_t* p = rgb;
    const uint8_t* end = rgb + 3 * count;
    while (p < end && !q.exactOverflow) {
        const uint8_t* next = p + 3;
        while (next < end && next[0] == p[0] && next[1] == p[1] && next[2] == p[2]) next += 3;
        countExact(q, pack(p[0], p[1], p[2]), uint64_t(next - p) / 3);
        p = next;
    }
}

}  // namespace

void quantizer_feed(Quantizer* q, const uint8_t* rgb, int width, int height) {
    if (!q || !rgb || width <= 0 || height <= 0) return;
    const size_t count = size_t(width) * size_t(height);
    countExactColours(*q, rgb, count);
    // The bins' 32-bit sums hold kFlushPixels pixels; larger feeds go in parts.
    size_t done = 0;
    while (done < count) {
        // Parts are cut to the room left, so binPixels meets the limit exactly and never passes
        // it. Without this flush a full histogram would leave parts of zero pixels and the loop
        // would not end.
        if (q->binPixels == quant::kFlushPixels) flushBins(*q);
        const size_t part = size_t(std::min<uint64_t>(count - done, quant::kFlushPixels - q->binPixels));
        countBins(*q, rgb + 3 * done, part);
        done += part;
    }
    q->pixels += count;
}

int quantizer_quantize(Quantizer* q, int maxColors) {
    if (!q) return 0;
    q->palette.clear();
    if (q->pixels == 0) {
        q->mapper.setPalette(q->palette);
        return 0;
    }
    const int limit = std::clamp(maxColors, 1, kMaxPaletteColours);
    if (!q->exactOverflow && q->exact.size() <= size_t(limit)) {
        // Few colours: keep them exactly, the most frequent first.
        auto exact = q->exact;
        // Sorts a copy; colours with equal counts keep the order in which they were first fed.
        std::stable_sort(exact.begin(), exact.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& e : exact)
            q->palette.push_back({uint8_t(e.first >> 16), uint8_t(e.first >> 8), uint8_t(e.first)});
    } else {
        std::vector<quant::BinTotal> bins;
        for (int i = 0; i < quant::kHistBins; ++i) {
            const quant::Bin& b = q->bins[size_t(i)];
            // Totals are the flushed part plus what the bins hold now, added here without emptying
            // the bins.
            quant::BinTotal t =
                q->flushed.empty() ? quant::BinTotal{i, 0, 0, 0, 0, 0} : q->flushed[size_t(i)];
            t.n += b.n;
            t.r += b.r;
            t.g += b.g;
            t.b += b.b;
            t.sq += b.sq;
            if (t.n > 0) bins.push_back(t);
        }
        const std::vector<quant::ColourCount> distinct =
            q->distinct.overflowed() ? std::vector<quant::ColourCount>{} : q->distinct.list();
        for (const auto& entry : quant::searchPalette(bins, distinct, limit))
            q->palette.push_back(entry.colour);
    }
    q->mapper.setPalette(q->palette);
    return int(q->palette.size());
}

void quantizer_get_palette(const Quantizer* q, uint8_t* rgbOut) {
    if (!q || !rgbOut) return;
    for (const auto& c : q->palette) {
        *rgbOut++ = c.r;
        *rgbOut++ = c.g;
        *rgbOut++ = c.b;
    }
}

void quantizer_map(const Quantizer* q, const uint8_t* rgb, int width, int height, uint8_t* indicesOut,
                   float dither) {
    if (!q || !rgb || !indicesOut || width <= 0 || height <= 0) return;
    // Before a palette exists every pixel gets index 0.
    if (q->palette.empty()) {
        std::fill(indicesOut, indicesOut + size_t(width) * size_t(height), uint8_t(0));
        return;
    }
    q->mapper.map(rgb, width, height, indicesOut, dither);
}

}  // namespace eng
