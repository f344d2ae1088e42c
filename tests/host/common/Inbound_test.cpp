// The inbound table as a host calls it: a picked photo (picPngData) reaches
// the game as the first `length` bytes of its array, never more than the
// array holds, with no bytes for a length of 0 or less, and the whole array
// when the length is left out; the slot is handed over in every case.
#include "host/common/Inbound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"

namespace {

using apptest::Bytes;

TEST(InboundPhoto, TheGameGetsTheDeclaredBytesAndNeverMoreThanTheArrayHolds) {
    testsupport::AppHarness app;
    const Bytes photo = {0x89, 'P', 'N', 'G', 5, 6};
    const struct {
        const char* what;
        std::vector<int> length;  // empty: left out
        Bytes stored;             // empty: no file is written
    } cases[] = {
        {"a shorter length", {4}, {0x89, 'P', 'N', 'G'}},
        {"a length beyond the array", {100}, photo},
        {"no length", {}, photo},
        {"a length of 0", {0}, {}},
        {"a negative length", {-3}, {}},
    };
    const host::InboundCallback* picPngData = host::findInbound("picPngData");
    ASSERT_NE(picPngData, nullptr);
    int slot = 20;
    for (const auto& c : cases) {
        ++slot;
        ex_cImgproc = -1;
        doGalleryCall(slot);
        std::vector<host::InboundValue> values = {host::InboundValue::num(slot),
                                                  host::InboundValue::data(photo)};
        for (int n : c.length) values.push_back(host::InboundValue::num(n));
        app.callback([&] { picPngData->call(values); });
        const std::string file = app.writablePath("importimg_tmp_" + std::to_string(slot) + ".png");
        if (c.stored.empty())
            EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
        else
            EXPECT_EQ(apptest::readAll(file), c.stored) << c.what;
        EXPECT_EQ(ex_cImportIdx, slot) << c.what;
        EXPECT_EQ(ex_cImgproc.load(), 0) << c.what;
    }
}

}  // namespace
