// The policy decision, the policy document and the stored agreement, against
// a real HTTP server on 127.0.0.1 serving the policy document.
#include "game/agree/AgreeManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/StaticCall.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "game/app/GameData.h"
#include "tests/game/agree/AgreeTestWorld.h"

namespace {

// Drives the agreement manager through launches and checks what it decides, what it requests and
// what it leaves in the stored settings. A typical test prepares stored values, the device
// language and the served document, asks is_AgreeSceneView() for the decision, pumps frames so
// that an answer can arrive, and reads the settings back. cdn_data_save() plays the player's OK;
// calling it before or after the pumping sets which comes first, agreement or document. Manager
// and settings are singletons, so a second launch within one test needs both dropped first.
constexpr int64_t kDay = 86400;
constexpr int64_t kLaunch = 1700000000;  // the clock of the launch under test

// The three settings that carry the agreement from one launch to the next. saveTime is the decimal
// text of a clock in seconds, so tests compare it with std::to_string(kLaunch); an empty text
// means that no time was stored.
struct StoredPolicy {
    std::string saveTime;
    int version;
    int chkDay;
};

StoredPolicy storedPolicy() {
    eng::Settings* s = eng::Settings::getInstance();
    // The values fill the struct by position, so their order must follow the members: time,
    // version, interval.
    return {s->getStringForKey("AGREE_SAVETIME"), s->getIntegerForKey("POLICY_VER"),
            s->getIntegerForKey("CDN_CHKDAY")};
}

// Puts the settings into the state an earlier launch would have left. saveTime is passed as text
// so that a test can also store something that is no number.
void storePolicy(const std::string& saveTime, int version, int chkDay) {
    eng::Settings* s = eng::Settings::getInstance();
    s->setStringForKey("AGREE_SAVETIME", saveTime);
    s->setIntegerForKey("POLICY_VER", version);
    s->setIntegerForKey("CDN_CHKDAY", chkDay);
    // Without the flush the values would exist only in this instance, and a test that destroys it
    // to imitate a launch could not count on finding them.
    s->flush();
}

class AgreeManagerTest : public AgreeTestWorld {
protected:
    // The base runs first because setRoute() uses the server that it creates. The document served
    // by default asks for version 5 and a check every 3 days.
    void SetUp() override {
        AgreeTestWorld::SetUp();
        setNow(kLaunch);
        setRoute("/policy_ver_check/policy.json", 200, R"({"version": 5, "chkday": 3})");
    }
};

// ---- the decision

struct DecisionCase {
    const char* name;
    const char* language;
    // When false, nothing is stored and the three values below are ignored, as on a new install.
    bool hasKeys;
    std::string saveTime;
    int version;
    int chkDay;
    int64_t now;
    bool show;
    // Whether the decision must also request the document. It is separate from show: a check that
    // falls due fetches without showing the scene.
    bool fetches;
};

// Runs each row as a launch on its own install. The interval rows pin the boundary: with 3 days
// stored, a check is due at kLaunch + 259200 seconds but not at 259199. A version or interval of
// 0, or a saved time that cannot be read, shows the scene even after one day, while a saved time
// in the future only triggers a fetch.
TEST_F(AgreeManagerTest, DecisionTable) {
    const std::string saved = std::to_string(kLaunch);
    const std::vector<DecisionCase> cases = {
        {"english device", "en_US", false, "", 0, 0, kLaunch, false, false},
        {"empty language", "", false, "", 0, 0, kLaunch, false, false},
        {"first launch", "ko_KR", false, "", 0, 0, kLaunch, true, true},
        {"upper-case code", "KO", false, "", 0, 0, kLaunch, true, true},
        {"interval reached", "ko", true, saved, 5, 3, kLaunch + 3 * kDay, false, true},
        {"one second short", "ko", true, saved, 5, 3, kLaunch + 3 * kDay - 1, false, false},
        {"within interval", "ko", true, saved, 5, 3, kLaunch + kDay, false, false},
        {"policy changed (version 0)", "ko", true, saved, 0, 3, kLaunch + kDay, true, true},
        {"interval 0", "ko", true, saved, 5, 0, kLaunch + kDay, true, true},
        {"saved time not a number", "ko", true, "yesterday", 5, 3, kLaunch + kDay, true, true},
        {"saved time empty", "ko", true, "", 5, 3, kLaunch + kDay, true, true},
        {"saved time in the future", "ko", true, std::to_string(kLaunch + 30 * kDay), 5, 3, kLaunch, false,
         true},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Also starts a new server, so the request count below begins at zero for each row.
        resetWorld();
        if (c.hasKeys) storePolicy(c.saveTime, c.version, c.chkDay);
        eng::Settings::destroyInstance();  // the launch reads what the previous one flushed
        setLanguage(c.language);
        setNow(c.now);

        EXPECT_EQ(AgreeManager::getInstance()->is_AgreeSceneView(), c.show);
        // Frames run even for rows that expect no request, so that an unwanted one would reach the
        // server and be counted.
        pumpHttp();
        EXPECT_EQ(server().requestCount("/policy_ver_check/policy.json"), c.fetches ? 1 : 0);
    }
}

TEST_F(AgreeManagerTest, NonKoreanDeviceReadsAndStoresNothing) {
    storePolicy("123", 0, 0);  // would show the scene on a Korean device
    setLanguage("ja_JP");
    EXPECT_FALSE(AgreeManager::getInstance()->is_AgreeSceneView());
    pumpHttp();
    // The package name is not even asked for, so the decision ends at the language.
    EXPECT_EQ(hostCalls("agm_getPackage"), 0);
    StoredPolicy p = storedPolicy();
    EXPECT_EQ(p.saveTime, "123");
    EXPECT_EQ(p.version, 0);
}

// ---- documents and agreement in both orders

TEST_F(AgreeManagerTest, FirstLaunchDocumentBeforeOkStoresItsValues) {
    setLanguage("ko_KR");
    AgreeManager* m = AgreeManager::getInstance();
    ASSERT_TRUE(m->is_AgreeSceneView());
    pumpHttp();  // the document arrives while the scene is shown
    EXPECT_EQ(m->getDownState(), AgreeManager::kDownProcessed);
    // Only the time is stored before the player agrees.
    EXPECT_EQ(storedPolicy().saveTime, std::to_string(kLaunch));
    // 0 although version 5 has already arrived: a player who quits without agreeing is asked again
    // at the next launch.
    EXPECT_EQ(storedPolicy().version, 0);

    setNow(kLaunch + 40);  // the player takes a while; the launch time is what counts
    m->cdn_data_save();
    // Forces the next read to come from disk, which proves that cdn_data_save() wrote its values
    // out.
    eng::Settings::destroyInstance();
    StoredPolicy p = storedPolicy();
    EXPECT_EQ(p.version, 5);
    EXPECT_EQ(p.chkDay, 3);
    EXPECT_EQ(p.saveTime, std::to_string(kLaunch));
}

TEST_F(AgreeManagerTest, OkBeforeDocumentStoresFallbackAndLaterDocumentOnlyTime) {
    setLanguage("ko");
    AgreeManager* m = AgreeManager::getInstance();
    ASSERT_TRUE(m->is_AgreeSceneView());
    // The answer is delivered on the engine thread only when frames run: OK comes first.
    m->cdn_data_save();
    EXPECT_EQ(m->getDownState(), AgreeManager::kDownFallback);
    StoredPolicy p = storedPolicy();
    // The manager's built-in version and interval, used because no document has arrived yet. The
    // served values are 5 and 3, so the two sources cannot be confused.
    EXPECT_EQ(p.version, 20220101);
    EXPECT_EQ(p.chkDay, 7);
    EXPECT_EQ(p.saveTime, std::to_string(kLaunch));

    pumpHttp();
    // Shows that the document really was fetched; otherwise the unchanged values below would prove
    // nothing.
    EXPECT_EQ(server().requestCount("/policy_ver_check/policy.json"), 1);
    p = storedPolicy();
    EXPECT_EQ(p.version, 20220101);
    EXPECT_EQ(p.chkDay, 7);
    EXPECT_EQ(p.saveTime, std::to_string(kLaunch));
}

struct FailureCase {
    const char* name;
    int status;
    std::string body;
    // Points the manager at a port that refuses connections; status and body then play no part.
    bool unreachable;
};

TEST_F(AgreeManagerTest, FailedDownloadsStoreNothingAndOkFallsBack) {
    // Apart from the first two and the unreachable server, every body holds a complete version 5
    // and interval 3. If a refused document were used even in part, these values would show up in
    // place of the fallback.
    const std::vector<FailureCase> cases = {
        {"invalid JSON", 200, R"({"version": 5, "chkday": )", false},
        {"not an object", 200, "[5, 3]", false},
        {"404", 404, R"({"version": 5, "chkday": 3})", false},
        {"500", 500, R"({"version": 5, "chkday": 3})", false},
        {"unreachable server", 200, "", true},
        {"nested 1,001 levels", 200,
         R"({"version": 5, "chkday": 3, "x": )" + std::string(1001, '[') + std::string(1001, ']') + "}",
         false},
        {"nested 100,000 levels", 200,
         R"({"version": 5, "chkday": 3, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         false},
        {"oversized document", 200,
         "{\"version\": 5, \"chkday\": 3, \"pad\": \"" + std::string(100000, 'x') + "\"}", false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        setLanguage("ko");
        setRoute("/policy_ver_check/policy.json", c.status, c.body);
        // Must follow resetWorld(), which sets the address to that of the new server.
        if (c.unreachable) AgreeManager::setCdnAddress(unreachableBaseUrl());

        AgreeManager* m = AgreeManager::getInstance();
        ASSERT_TRUE(m->is_AgreeSceneView());
        pumpHttp();
        // A failed download leaves the state as if none had been made, and the time stays unstored
        // too. Only the OK below writes anything.
        EXPECT_EQ(m->getDownState(), AgreeManager::kDownNone);
        EXPECT_EQ(storedPolicy().saveTime, "");

        m->cdn_data_save();
        StoredPolicy p = storedPolicy();
        EXPECT_EQ(p.version, 20220101);
        EXPECT_EQ(p.chkDay, 7);
        EXPECT_EQ(p.saveTime, std::to_string(kLaunch));
    }
}

TEST_F(AgreeManagerTest, NoCdnAddressMakesNoRequest) {
    AgreeManager::setCdnAddress("");
    setLanguage("ko");
    EXPECT_TRUE(AgreeManager::getInstance()->is_AgreeSceneView());
    // Checked before any frame runs, so a request that was queued and then quickly failed would
    // still be seen.
    EXPECT_EQ(eng::HttpClient::getInstance()->pendingCount(), 0);
    pumpHttp();
    EXPECT_EQ(server().requestCount("/policy_ver_check/policy.json"), 0);
}

// ---- periodic checks

TEST_F(AgreeManagerTest, PeriodicCheckWithNewVersionShowsSceneAtNextLaunch) {
    // Exactly 7 days ago with an interval of 7, so the check is due at this launch. The agreed
    // version 4 differs from the served 5.
    storePolicy(std::to_string(kLaunch - 7 * kDay), 4, 7);
    setLanguage("ko");
    setRoute("/policy_ver_check/policy.json", 200, R"({"version": 5, "chkday": 7})");
    EXPECT_FALSE(AgreeManager::getInstance()->is_AgreeSceneView());
    pumpHttp();
    StoredPolicy p = storedPolicy();
    // The new version is not stored as agreed; 0 marks the agreement as outdated, and the scene
    // waits for the next launch instead of interrupting this one.
    EXPECT_EQ(p.version, 0);
    EXPECT_EQ(p.saveTime, std::to_string(kLaunch));

    // Next launch, an hour later.
    relaunch();
    // One hour is far below the interval of 7 days, so only the stored 0 can bring up the scene.
    setNow(kLaunch + 3600);
    EXPECT_TRUE(AgreeManager::getInstance()->is_AgreeSceneView());
}

TEST_F(AgreeManagerTest, PeriodicCheckWithNewIntervalStoresIt) {
    storePolicy(std::to_string(kLaunch - 7 * kDay), 5, 7);
    setLanguage("ko");
    setRoute("/policy_ver_check/policy.json", 200, R"({"version": 5, "chkday": 14})");
    EXPECT_FALSE(AgreeManager::getInstance()->is_AgreeSceneView());
    pumpHttp();
    StoredPolicy p = storedPolicy();
    // The served version equals the agreed one, so the agreement stands and just the interval and
    // the time change.
    EXPECT_EQ(p.version, 5);
    EXPECT_EQ(p.chkDay, 14);
    EXPECT_EQ(p.saveTime, std::to_string(kLaunch));

    relaunch();
    setNow(kLaunch + 3600);
    EXPECT_FALSE(AgreeManager::getInstance()->is_AgreeSceneView());
}

TEST_F(AgreeManagerTest, DocumentWithCommentsAndMissingKeysUsesDefaults) {
    storePolicy(std::to_string(kLaunch - 7 * kDay), 5, 3);
    setLanguage("ko");
    setRoute("/policy_ver_check/policy.json", 200,
             "// published policy\n{ /* no version, no interval */ \"note\": \"x\" }");
    EXPECT_FALSE(AgreeManager::getInstance()->is_AgreeSceneView());
    pumpHttp();
    // Still the manager that made the decision, since nothing closed it; a new one would not hold
    // the received values.
    AgreeManager* m = AgreeManager::getInstance();
    EXPECT_EQ(m->getDownState(), AgreeManager::kDownProcessed);
    EXPECT_EQ(m->getReceivedVersion(), 0);
    EXPECT_EQ(m->getReceivedInterval(), 7);
    EXPECT_EQ(storedPolicy().version, 0);  // 0 differs from the agreed 5
}

// Feeds the parser directly, without server or launch. A string and a boolean give the defaults 0
// and 7. 99999999999 exceeds the int maximum of 2147483647 and counts as absent, while 2.0 is a
// whole number and is taken as 2.
TEST_F(AgreeManagerTest, NonNumericValuesCountAsAbsent) {
    AgreeManager* m = AgreeManager::getInstance();
    m->json_proc(R"({"version": "5", "chkday": true})");
    EXPECT_EQ(m->getReceivedVersion(), 0);
    EXPECT_EQ(m->getReceivedInterval(), 7);
    m->json_proc(R"({"version": 99999999999, "chkday": 2.0})");
    EXPECT_EQ(m->getReceivedVersion(), 0);
    EXPECT_EQ(m->getReceivedInterval(), 2);
}

// ---- policy pages

TEST_F(AgreeManagerTest, PolicyPagesCarryEncodedQuery) {
    AgreeManager::setPolicySiteAddress("https://policy.example.com/");
    setLanguage("ko");
    setPackage("com.vantrel.quillora");
    AgreeManager* m = AgreeManager::getInstance();
    m->is_AgreeSceneView();
    m->click_service_policy();
    m->click_personal_policy();
    // An ASSERT, because the lines below index the list and must not run when it is too short.
    ASSERT_EQ(openedUrls().size(), 2u);
    EXPECT_EQ(openedUrls()[0], "https://policy.example.com/terms?game=com.vantrel.quillora&lang=ko&os=aos");
    EXPECT_EQ(openedUrls()[1],
              "https://policy.example.com/personal?game=com.vantrel.quillora&lang=ko&os=aos");
}

TEST_F(AgreeManagerTest, PolicyPagesEncodeHostileValues) {
    AgreeManager::setPolicySiteAddress("https://policy.example.com/");
    setLanguage("ko");
    // The & and = would add a second lang parameter and the # would cut off the query if they went
    // in raw. Each is escaped, as are the space, the slash and the three UTF-8 bytes, so lang
    // stays ko.
    setPackage("a b&lang=en#x/\xED\x95\x9C");
    AgreeManager* m = AgreeManager::getInstance();
    m->is_AgreeSceneView();
    m->click_service_policy();
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0],
              "https://policy.example.com/terms?game=a%20b%26lang%3Den%23x%2F%ED%95%9C&lang=ko&os=aos");
}

// Without a policy site there is no page to open: the player is told so, in
// Korean as the whole agreement is, instead of a button that does nothing.
TEST_F(AgreeManagerTest, NoPolicySiteOpensNothingAndSaysSo) {
    AgreeManager::setPolicySiteAddress("");
    setLanguage("ko");
    AgreeManager* m = AgreeManager::getInstance();
    m->is_AgreeSceneView();
    m->click_service_policy();
    m->click_personal_policy();
    EXPECT_TRUE(openedUrls().empty());
    EXPECT_EQ(toasts(), (std::vector<std::string>{"지금은 서비스 이용약관을 열 수 없습니다",
                                                  "지금은 개인정보 처리방침을 열 수 없습니다"}));
}

// Uses plain TEST, without the fixture, so no host methods are registered and the cleanup is done
// by hand. The missing language reads as empty, which counts as not Korean, hence no scene.
TEST(AgreeHostCalls, MissingHostAnswersEmpty) {
    eng::StaticCall::clear();
    EXPECT_EQ(agm_getDeviceLanguage(), "");
    EXPECT_EQ(agm_getPackageName(), "");
    agm_openUrl("https://x/");  // no host: nothing happens
    EXPECT_FALSE(AgreeManager::getInstance()->is_AgreeSceneView());
    AgreeManager::closeInstance();
    eng::AutoreleasePool::instance().drain();  // no frame ran: the pool still holds the new manager
}

}  // namespace
