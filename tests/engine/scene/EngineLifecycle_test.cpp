// The engine's set-up: what it makes of the process before any screen runs.
#include "engine/scene/EngineLifecycle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// The process's anonymous resident memory in kB (/proc/self/status).
[[maybe_unused]] long residentAnonKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 8, "RssAnon:") == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
    return -1;
}

// A block of `bytes`, every page written, then freed; its sum keeps it from being optimised away.
[[maybe_unused]] unsigned touchAndFree(size_t bytes) {
    std::vector<uint8_t> block(bytes);
    for (size_t i = 0; i < bytes; i += 4096) block[i] = uint8_t(i >> 12);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i += 4096) sum += block[i];
    return sum;
}

}  // namespace

// Decoded atlases and textures are blocks of megabytes that come and go
// with the screens: after the set-up each one freed goes back to the
// system, also after the first (from which glibc would otherwise keep
// such blocks in its heap).
TEST(EngineSetUp, LargeBlocksFreedGoBackToTheSystem) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only glibc's own allocator is set up";
#else
    testsupport::TempDir dir;
    eng::setUpEngine({}, dir.path());
    constexpr size_t kBlock = size_t(8) << 20;
    volatile unsigned sink = touchAndFree(kBlock);
    const long before = residentAnonKb();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 4; ++i) sink = sink + touchAndFree(kBlock);
    EXPECT_LT(residentAnonKb() - before, 2048) << "freed blocks stayed with the process";
    eng::shutDownEngine();
#endif
}
