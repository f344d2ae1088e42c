// The player identifier: its text form over many draws, its clock fields,
// and that player codes do not repeat even when the clock stands still.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "game/app/GameData.h"
#include "tests/game/app/AppTestUtil.h"

namespace {

struct FixedClock {
    explicit FixedClock(ex_Time t) {
        ex_clock_set([t] { return t; });
    }
    ~FixedClock() { ex_clock_set({}); }
};

std::string draw() {
    char buffer[40];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(M_Create_UUID(buffer));
    EXPECT_EQ(buffer[36], '\0');
    return buffer;
}

}  // namespace

TEST(PlayerIdentifier, EveryDrawHasTheVersionOneForm) {
    std::set<char> digit19, digit25;
    for (int i = 0; i < 5000; ++i) {
        const std::string id = draw();
        ASSERT_TRUE(apptest::hasUuidForm(id)) << id;
        digit19.insert(id[19]);
        digit25.insert(id[25]);
    }
    // The random bytes reach every allowed digit.
    EXPECT_EQ(digit19, (std::set<char>{'8', '9', 'A', 'B'}));
    EXPECT_EQ(digit25.size(), 8u);
}

TEST(PlayerIdentifier, TheFirstGroupsCarryTheClockIn100NanosecondSteps) {
    FixedClock clock(ex_Time{1700000000, 123456});
    const uint64_t t = 1700000000ull * 10000000ull + 123456ull * 10ull + 0x01B21DD213814000ull;
    char expected[20];
    std::snprintf(expected, sizeof expected, "%8.8X-%4.4X-%4.4X", unsigned(t & 0xFFFFFFFFu),
                  unsigned((t >> 32) & 0xFFFFu), unsigned((t >> 48) | 0x1000u));
    const std::string id = draw();
    EXPECT_EQ(id.substr(0, 18), expected);
}

// The player code (the last twelve characters) keys the host's rewards: it
// must not depend on the clock, or installs made in the same microsecond of
// any second would share it.
TEST(PlayerIdentifier, PlayerCodesDoNotRepeatUnderAStoppedClock) {
    FixedClock clock(ex_Time{1700000000, 500000});
    std::set<std::string> codes, clockSequences;
    for (int i = 0; i < 10000; ++i) {
        const std::string id = draw();
        codes.insert(id.substr(24));
        clockSequences.insert(id.substr(19, 4));
    }
    EXPECT_EQ(codes.size(), 10000u);
    EXPECT_GT(clockSequences.size(), 5000u);
}
