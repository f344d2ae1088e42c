/*
 * Stores screenshots as raw bytes and compares two finished records with GoogleTest checks.
 */
#include "tests/support/PlayRecord.h"

#include <gtest/gtest.h>

namespace testsupport {

eng::Image PlayRecord::keepScreen(eng::HeadlessPlatform& platform) {
    eng::Image screen = platform.screenshot();
    screens.emplace_back(screen.getData(), screen.getData() + screen.getDataLen());
    return screen;
}

void expectSamePlay(const PlayRecord& expected, const PlayRecord& actual) {
    // Must stop on a mismatch, as the loop reads both lists by the same index.
    ASSERT_EQ(actual.screens.size(), expected.screens.size());
    for (size_t i = 0; i < expected.screens.size(); ++i)
        EXPECT_TRUE(actual.screens[i] == expected.screens[i]) << "screen " << i + 1 << " differs";
    // An empty record would otherwise pass without comparing any file. Equal counts plus every
    // expected name being found also rule out extra files.
    EXPECT_FALSE(expected.files.empty());
    EXPECT_EQ(actual.files.size(), expected.files.size());
    for (const auto& [name, bytes] : expected.files) {
        auto it = actual.files.find(name);
        ASSERT_NE(it, actual.files.end()) << name << " is missing";
        if (name == "quillorauuid.dat")
            EXPECT_EQ(it->second.size(), bytes.size());
        else
            EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
}

}  // namespace testsupport
