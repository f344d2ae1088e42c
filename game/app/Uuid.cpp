// The player identifier: a version-1-style UUID text, 8-4-4-4-12 upper-case
// hexadecimal digits. The first three groups carry the clock (100 ns steps
// since 15 October 1582, version digit 1); the clock-sequence and node bytes
// come from the operating system's secure random source, so two installations
// do not end up with the same player code (its last twelve characters).
// The Android library uses arc4random_buf: getrandom() needs API level 28.
#ifdef QUILLORA_ANDROID
#include <stdlib.h>  // Required for: arc4random_buf
#else
#include <sys/random.h>

#include <cerrno>
#include <random>
#endif
#include <cstdio>

#include "game/app/GameData.h"

namespace {

#ifdef QUILLORA_ANDROID
// Fills `out` from the C library's generator, seeded by the kernel; it cannot fail.
void secureRandom(unsigned char* out, size_t length) {
    arc4random_buf(out, length);
}
#else
// Fills `out` from getrandom(); std::random_device if the kernel refuses.
void secureRandom(unsigned char* out, size_t length) {
    size_t got = 0;
    while (got < length) {
        ssize_t n = getrandom(out + got, length - got, 0);
        if (n > 0) {
            got += size_t(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (got < length) {
        std::random_device device;
        for (; got < length; ++got) out[got] = static_cast<unsigned char>(device());
    }
}
#endif

}  // namespace

bool M_Create_UUID(char* buffer) {
    const ex_Time now = ex_clock_now();
    const uint64_t t = uint64_t(now.sec) * 10000000ull + uint64_t(now.usec) * 10ull + 0x01B21DD213814000ull;

    unsigned char r[8];
    secureRandom(r, sizeof r);
    // Variant bits 10xx in the clock sequence; the node's lowest bit set (a
    // random node, not a hardware address). The high bits of every other node
    // byte stay clear, as in identifiers made by earlier versions.
    const unsigned clock0 = 0x80u | (r[0] & 0x3Fu);
    const unsigned clock1 = r[1];
    const unsigned node[6] = {(r[2] & 0xFEu) | 1u, r[3] & 0x7Fu, r[4], r[5] & 0x7Fu, r[6], r[7] & 0x7Fu};

    std::snprintf(buffer, 25, "%8.8X-%4.4X-%4.4X-%2.2X%2.2X-", unsigned(t & 0xFFFFFFFFu),
                  unsigned((t >> 32) & 0xFFFFu), unsigned((t >> 48) | 0x1000u), clock0, clock1);
    for (int i = 0; i < 6; ++i) std::snprintf(buffer + 24 + 2 * i, 3, "%2.2X", node[i]);
    buffer[36] = '\0';
    return true;
}
