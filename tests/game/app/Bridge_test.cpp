// The host bridge: the callbacks' effects (handed to the engine thread), the
// language codes, the prices parser, the service-message queue and the
// outbound calls with their exact names, signatures and arguments.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/host/StaticCall.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/game/app/AppTestUtil.h"
#include "tests/support/AppHarness.h"
#include "tests/support/LandSaves.h"

using apptest::Bytes;
using apptest::readAll;
using apptest::u8;
using testsupport::AppHarness;

namespace {

// A launched game whose logo timer has finished asking the host, with an empty
// call record. An empty scene then runs instead of the title screen, so that no
// screen takes the flags the callbacks set.
class Bridge : public ::testing::Test {
protected:
    // The scene is replaced first and given a frame to take over. The record is cleared last, so
    // that calls from the launch don't appear in a test's log.
    void SetUp() override {
        app.step(60);
        eng::Director::getInstance()->replaceScene(eng::Scene::create());
        app.step(1);
        app.host().clearCalls();
    }
    std::vector<std::string> log() { return app.host().logLines(); }
    // Eight bytes: the gold, then the magic items, each a 32-bit value with the low byte first.
    // readAll() flushes the save queue, so a save still waiting is included.
    Bytes itemFile() { return readAll(app.writablePath("quilloraitem.dat")); }
    AppHarness app;
};

// Goes through app.callback(), after which the tests read the effect without stepping a frame
// themselves. app.host().callback() is used where a test wants to look before the effect has
// landed.
void sendLanguage(AppHarness& app, const std::string& language, const std::string& version = "") {
    app.callback([&] {
        setCountryLangVername(u8("KR"), 2, u8(language), int(language.size()), u8(version),
                              int(version.size()));
    });
}

void sendPrices(AppHarness& app, const std::string& text) {
    app.callback([&] { setChargePrices(u8(text), int(text.size())); });
}

// Copies each slot up to its 0 byte, so a whole set can be compared at once and a cleared slot
// reads as "".
std::vector<std::string> prices() {
    std::vector<std::string> out;
    for (const auto& slot : ex_szChargeMoney) out.emplace_back(slot);
    return out;
}

}  // namespace

// The region counts just for Chinese, where TW gives 3 and the other forms 9. "in" and "id" are
// different entries, 12 and 1, and an empty, unknown or overlong code ends up at 1, the same index
// as English.
TEST_F(Bridge, LanguageCodesPickTheLanguageIndex) {
    const struct {
        const char* text;
        int index;
    } cases[] = {{"zh_TW", 3},  {"zh-TW", 3},
                 {"zh_CN", 9},  {"zh_HK", 9},
                 {"zh", 9},     {"in", 12},
                 {"in_ID", 12}, {"id", 1},
                 {"id_ID", 1},  {"ko_KR", 0},
                 {"ko", 0},     {"", 1},
                 {"ja_JP", 2},  {"es_MX", 4},
                 {"ru", 5},     {"pt_BR", 6},
                 {"fr_FR", 7},  {"de_DE", 8},
                 {"it", 10},    {"th_TH", 11},
                 {"vi", 13},    {"hi_IN", 14},
                 {"tr_TR", 15}, {"en_US", 1},
                 {"k", 1},      {"ko_KR_0123456789", 1} /* over 15 bytes: ignored */};
    for (const auto& c : cases) {
        // A value set beforehand, so a callback that writes nothing fails the row. The French row
        // is the exception, since 7 is its own index.
        ex_cLanguage = 7;
        sendLanguage(app, c.text);
        EXPECT_EQ(ex_cLanguage, c.index) << '"' << c.text << '"';
        // The lookup function is asked directly as well and must agree with what the callback
        // stored.
        EXPECT_EQ(ex_languageIndexOf(u8(c.text), int(std::strlen(c.text))), c.index) << c.text;
    }
}

// Length is counted in bytes. A name that is empty or too long leaves the former one in place, not
// cut short, so each refused name is checked against the last accepted one.
TEST_F(Bridge, TheVersionNameIsTakenUpToElevenBytes) {
    sendLanguage(app, "en", "2.4.1");
    EXPECT_STREQ(ex_szVername, "2.4.1");
    sendLanguage(app, "en", "");  // empty: kept
    EXPECT_STREQ(ex_szVername, "2.4.1");
    sendLanguage(app, "en", "12.345.6789");  // 11 bytes: taken
    EXPECT_STREQ(ex_szVername, "12.345.6789");
    sendLanguage(app, "en", "12.345.67890");  // 12 bytes: ignored
    EXPECT_STREQ(ex_szVername, "12.345.6789");
    setLanguageEtc(40, "", "");  // an index out of range falls back to English
    app.step(1);
    EXPECT_EQ(ex_cLanguage, 1);
}

// Bars fill the slots from the first one on, and whatever follows the last usable bar goes into
// slot 5. So "p0|p1" puts p1 in slot 5 with empty slots between, and a seventh field stays
// attached to the sixth as "f|g". Up to 31 bytes fit a slot.
TEST_F(Bridge, PricesAreSplitAtTheBars) {
    const struct {
        std::string text;
        std::vector<std::string> slots;
    } cases[] = {
        {"$0.99|$1.99|$2.99|$3.99|$4.99|$5.99", {"$0.99", "$1.99", "$2.99", "$3.99", "$4.99", "$5.99"}},
        {"p0|p1", {"p0", "", "", "", "", "p1"}},
        // An empty field is never passed: the rest from the second bar lands in slot 5.
        {"p0||p2|p3|p4|p5", {"p0", "", "", "", "", "|p2|p3|p4|p5"}},
        // A field of 32 bytes stays where it is and spoils the rest.
        {"a|b|" + std::string(32, 'x') + "|d|e|f", {"a", "b", "", "", "", ""}},
        {std::string(31, 'y'), {"", "", "", "", "", std::string(31, 'y')}},
        {std::string(32, 'y'), {"", "", "", "", "", ""}},
        {"a|b|c|d|e|f|g", {"a", "b", "c", "d", "e", "f|g"}},
        {std::string("a|b\0|c", 6), {"a", "", "", "", "", "b"}},  // the text ends at a 0 byte
    };
    for (const auto& c : cases) {
        // Fills the six slots first, so an empty slot in the result was cleared by the second call
        // and not just left alone.
        sendPrices(app, "old|old|old|old|old|old");
        sendPrices(app, c.text);
        EXPECT_EQ(prices(), c.slots) << c.text;
    }
    // The last row left "a" in slot 0, which must still be there.
    sendPrices(app, "");  // nothing arrives: the prices stay
    EXPECT_EQ(prices()[0], "a");
}

TEST_F(Bridge, ChargeGoldAddsWritesReportsAndFlags) {
    app.host().callback([] { setChargeGold(500); });
    // Gold and the item file do not wait for a frame; the report goes out from the engine thread.
    EXPECT_EQ(ex_nGold, 600);
    EXPECT_EQ(ex_cCharge, 1);
    ex_flushSaveFiles();
    EXPECT_EQ(itemFile(), (Bytes{0x58, 0x02, 0, 0, 100, 0, 0, 0}));
    EXPECT_TRUE(log().empty());
    app.step(1);
    EXPECT_EQ(log(), (std::vector<std::string>{"doGoldItemChanges 600 100 0"}));

    ex_cCharge = 0;
    app.callback([] { setChargeGold(0); });
    app.callback([] { setChargeGold(-20); });
    EXPECT_EQ(ex_nGold, 600);
    EXPECT_EQ(ex_cCharge, 0);
    EXPECT_EQ(log().size(), 1u);

    ex_nGold = INT_MAX - 10;  // gold does not wrap around
    app.callback([] { setChargeGold(100); });
    EXPECT_EQ(ex_nGold, INT_MAX);
}

TEST_F(Bridge, RewardGoldIsAnnouncedAndNoRewardIsToasted) {
    app.callback([] { setRewardGold(0); });
    EXPECT_EQ(ex_nGold, 100);
    EXPECT_EQ(ex_nRewardGold, 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"doToastMessage \"No Reward\""}));

    ex_cInfo[2] = 2;
    app.callback([] { setRewardGold(50); });
    testsupport::landSaves(app);  // the report follows the item file's write
    EXPECT_EQ(ex_nGold, 150);
    EXPECT_EQ(ex_nRewardGold, 50);
    EXPECT_EQ(ex_cCharge, 0);
    EXPECT_EQ(itemFile(), (Bytes{150, 0, 0, 0, 100, 0, 0, 0}));
    EXPECT_EQ(log().back(), "doGoldItemChanges 150 100 2");
}

TEST_F(Bridge, RewardedAdGoldOnlyAddsWritesAndReports) {
    app.callback([] { setRewardAdGold(30); });
    app.callback([] { setRewardAdGold(0); });
    testsupport::landSaves(app);
    EXPECT_EQ(ex_nGold, 130);
    EXPECT_EQ(ex_nRewardGold, 0);
    EXPECT_EQ(ex_cCharge, 0);
    EXPECT_EQ(itemFile(), (Bytes{130, 0, 0, 0, 100, 0, 0, 0}));
    EXPECT_EQ(log(), (std::vector<std::string>{"doGoldItemChanges 130 100 0"}));

    app.callback([] { setRewardAdLoaded(); });
    EXPECT_EQ(ex_cRewardAdLoad, 1);
}

TEST_F(Bridge, SavedDataOnlyRaisesValues) {
    app.callback([] { setSavedData(10, 500, 2); });
    testsupport::landSaves(app);
    EXPECT_EQ(ex_nGold, 100);
    EXPECT_EQ(ex_nMagicItem, 500);
    EXPECT_EQ(ex_cInfo[2], 2);
    EXPECT_EQ(ex_cCharge, 1);
    EXPECT_EQ(itemFile(), (Bytes{100, 0, 0, 0, 0xF4, 0x01, 0, 0}));
    // The raised review state waits for the next write of the info file.
    EXPECT_EQ(readAll(app.writablePath("quillorainfo.dat")), (Bytes{0, 1, 0, 0, 0, 0}));
    app.callback([] { setSavedData(-5, -5, -1); });
    EXPECT_EQ(ex_nMagicItem, 500);
    EXPECT_EQ(ex_cInfo[2], 2);
    EXPECT_TRUE(log().empty());
}

TEST_F(Bridge, APickedPhotoIsWrittenThenHandedOver) {
    const std::string png = "\x89PNG fake bytes";
    // Records slot 7 as the one asked for. Without this request the photo below would be ignored.
    doGalleryCall(7);
    // No frame follows yet, so the file can be checked while the slot and state are still the old
    // ones.
    app.host().callback([&] { setPicImage(7, u8(png), int(png.size())); });
    // The file is complete before the slot and the state change.
    const Bytes file = readAll(app.writablePath("importimg_tmp_07.png"));
    EXPECT_EQ(std::string(file.begin(), file.end()), png);
    EXPECT_EQ(ex_cImgproc.load(std::memory_order_acquire), -1);
    app.step(1);
    EXPECT_EQ(ex_cImportIdx, 7);
    EXPECT_EQ(ex_cImgproc.load(std::memory_order_acquire), 0);

    // Put back to -1 here and below, so that the next value seen was set by the next callback.
    ex_cImgproc = -1;
    app.callback([] { setPicImage(12, nullptr, 0); });  // no bytes: the slot is handed over all the same
    EXPECT_EQ(ex_cImportIdx, 12);
    EXPECT_EQ(ex_cImgproc.load(), 0);
    EXPECT_TRUE(readAll(app.writablePath("importimg_tmp_12.png")).empty());

    ex_cImgproc = -1;
    app.callback([] { galleryCancel(); });
    EXPECT_EQ(ex_cImgproc.load(), 100);

    ex_cImgproc = -1;
    // The import slot keeps 12 from the earlier call; just the state changes to 100, as for
    // galleryCancel().
    app.callback([&] { setPicImage(50, u8(png), int(png.size())); });  // no such slot: as cancelled
    EXPECT_EQ(ex_cImgproc.load(), 100);
    EXPECT_EQ(ex_cImportIdx, 12);
}

// A photo nobody asked for (a stray call, 10 MB once left behind) is neither
// stored nor handed over; one for another slot than asked is handed over
// without its bytes, and the import refuses it.
TEST_F(Bridge, APhotoNobodyAskedForIsIgnored) {
    const std::string png = "\x89PNG fake bytes";
    app.callback([&] { setPicImage(9, u8(png), int(png.size())); });
    EXPECT_FALSE(std::filesystem::exists(app.writablePath("importimg_tmp_09.png")));
    EXPECT_EQ(ex_cImportIdx, -1);
    EXPECT_EQ(ex_cImgproc.load(), -1);

    // Slot 4 is asked for and 9 arrives. The state moves on so that the wait ends, and the slot
    // number is passed along as received, while no file is written for it.
    doGalleryCall(4);
    app.callback([&] { setPicImage(9, u8(png), int(png.size())); });
    EXPECT_FALSE(std::filesystem::exists(app.writablePath("importimg_tmp_09.png")));
    EXPECT_EQ(ex_cImportIdx, 9);
    EXPECT_EQ(ex_cImgproc.load(), 0);
}

// A message is a code and an optional argument byte. One of three bytes is dropped whole, without
// disturbing the ones around it, so three of the four arrive.
TEST_F(Bridge, ServiceMessagesQueueInOrder) {
    const uint8_t in[2] = {'g', 1}, out[2] = {'g', 0}, other[1] = {'x'}, tooLong[3] = {'g', 1, 1};
    app.host().callback([&] {
        setServiceMessage(in, 2);
        setServiceMessage(tooLong, 3);  // dropped
        setServiceMessage(other, 1);
        setServiceMessage(out, 2);
    });
    // No frame has run since the callback: messages can be taken as soon as they are queued,
    // unlike the gold effects. The count is fatal because the checks below take exactly three.
    ASSERT_EQ(getMessageCount(), 3);
    getMessage();
    EXPECT_EQ(ex_cServiceMsg[0], 'g');
    EXPECT_EQ(ex_cServiceMsg[1], 1);
    getMessage();
    // A one-byte message reads as argument 0, so the 1 of the message before does not linger.
    EXPECT_EQ(ex_cServiceMsg[0], 'x');
    EXPECT_EQ(ex_cServiceMsg[1], 0);
    getMessage();
    EXPECT_EQ(ex_cServiceMsg[0], 'g');
    EXPECT_EQ(ex_cServiceMsg[1], 0);
    EXPECT_EQ(getMessageCount(), 0);
    // Set by hand to show that taking from an empty queue clears the code and leaves this byte
    // alone.
    ex_cServiceMsg[1] = 9;
    getMessage();  // empty: code 0, the argument kept
    EXPECT_EQ(ex_cServiceMsg[0], 0);
    EXPECT_EQ(ex_cServiceMsg[1], 9);
}

TEST_F(Bridge, OutboundCallsCarryTheirNamesSignaturesAndArguments) {
    // Three different values, one negative, so that swapped arguments or a byte passed as unsigned
    // would show in the line.
    ex_nGold = 1234;
    ex_nMagicItem = 56;
    ex_cInfo[2] = -1;
    // doReward() sends the last 12 characters of this, the group after the final dash.
    std::strcpy(ex_szUuid, "0123ABCD-4567-1DEF-8123-456789ABCDEF");
    const struct {
        std::function<void()> call;
        const char* signature;
        const char* line;
    } cases[] = {
        {doGoldItemChanges, "(IIB)V", "doGoldItemChanges 1234 56 -1"},
        {doPicDone, "(IIB)V", "doPicDone 1234 56 -1"},
        {[] { doToastMessage("Import Error"); }, "(Ljava/lang/String;)V", "doToastMessage \"Import Error\""},
        {[] { doGameCall("com.vantrel.quillora"); }, "(Ljava/lang/String;)V",
         "doGameCall \"com.vantrel.quillora\""},
        {doHomepageCall, "()V", "doHomepageCall"},
        {doFacebookVantrel, "()V", "doFacebookVantrel"},
        {doYoutubeVantrel, "()V", "doYoutubeVantrel"},
        {doEtcLink, "()V", "doEtcLink"},
        {doHelp, "()V", "doHelp"},
        {[] { doCharge(5); }, "(I)V", "doCharge 5"},
        {doReward, "(Ljava/lang/String;)V", "doReward \"456789ABCDEF\""},
        {doLogin, "()V", "doLogin"},
        {doLogout, "()V", "doLogout"},
        {doLeaderboards, "()V", "doLeaderboards"},
        {doAchievement, "()V", "doAchievement"},
        {[] { doGalleryCall(49); }, "(I)V", "doGalleryCall 49"},
        {doBannerAdOn, "()V", "doBannerAdOn"},
        {doMiddleAdOn, "()V", "doMiddleAdOn"},
        {doMiddleAdOff, "()V", "doMiddleAdOff"},
        {doAllAdOff, "()V", "doAllAdOff"},
        {doFullAdOn, "()V", "doFullAdOn"},
        {doVibrator, "()V", "doVibrator"},
        {doExit, "()V", "doExit"},
        {ump_consentRequest, "()V", "ump_consentRequest"},
        {ump_showPrivacyOptions, "()V", "ump_showPrivacyOptions"},
        {[] { ump_getConsentOn(); }, "()Z", "ump_getConsentOn"},
        {[] { ump_getConsentProcessEnd(); }, "()Z", "ump_getConsentProcessEnd"},
    };
    // doFullAdOn() stays silent while this is set, and its row would then find no call.
    ex_bFirst = 0;
    for (const auto& c : cases) {
        app.host().clearCalls();
        c.call();
        const auto calls = app.host().calls();
        // Exactly one call per function, and fatal because the first entry is read next.
        ASSERT_EQ(calls.size(), 1u) << c.line;
        EXPECT_EQ(calls[0].cls, "com/vantrel/quillora/QuilloraActivity");
        EXPECT_EQ(calls[0].signature, c.signature) << c.line;
        EXPECT_EQ(calls[0].line(), c.line);
    }
}

// The first two answers are the harness's defaults. Both are then turned round, so a query that
// returned a fixed value would fail one of the two pairs.
TEST_F(Bridge, QueriesAnswerAsTheHostSaysAndFalseWithoutAHost) {
    EXPECT_TRUE(ump_getConsentProcessEnd());
    EXPECT_FALSE(ump_getConsentOn());
    app.host().setAnswer("ump_getConsentProcessEnd", false);
    app.host().setAnswer("ump_getConsentOn", true);
    EXPECT_FALSE(ump_getConsentProcessEnd());
    EXPECT_TRUE(ump_getConsentOn());

    app.host().uninstall();  // a build without the host class: every call is a no-op
    EXPECT_FALSE(ump_getConsentOn());
    doGoldItemChanges();
    doToastMessage("x");
    app.host().install();
    // Four lines from the four questions before the host was removed. The calls made without it
    // left nothing behind, and putting it back did not replay them.
    EXPECT_EQ(log(), (std::vector<std::string>{"ump_getConsentProcessEnd", "ump_getConsentOn",
                                               "ump_getConsentProcessEnd", "ump_getConsentOn"}));
}

// Asks twice with just ex_bFirst changed between, so the flag alone decides whether the call
// reaches the host.
TEST_F(Bridge, NoFullScreenAdBeforeTheBoardWasSeenOnce) {
    ASSERT_EQ(ex_bFirst, 1);  // this run started without an info file
    doFullAdOn();
    EXPECT_TRUE(log().empty());
    ex_bFirst = 0;
    doFullAdOn();
    EXPECT_EQ(log(), (std::vector<std::string>{"doFullAdOn"}));
}
