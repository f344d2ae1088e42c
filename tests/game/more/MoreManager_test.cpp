// The more-games catalogue against a real HTTP server on 127.0.0.1: the
// documents, the game filter, image downloads and reuse, the readiness check,
// the launch chance and the host entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "tests/game/more/MoreTestWorld.h"

namespace {

// Drives the more-games catalogue through real starts, downloads and readiness checks, then
// asserts on its game list, files, rate and request counts. A typical fixture test serves the
// documents and images it needs, starts the manager and calls pumpHttp(), which steps engine
// frames until the answers are delivered; results read earlier would show an unfinished download.
// A start works along a chain of index, category, decorations and games, so a failure at one link
// shows as no requests further on. The manager and the writable directory last for a whole test,
// so a second start in it finds the first one's files, while TearDown closes the manager between
// tests.
class MoreManagerTest : public MoreTestWorld {};

// ---- file names

TEST(MoreFileName, LastPathElementOrRefused) {
    // When ok is false, name is unused: a refusal promises nothing about the output string.
    struct Case {
        std::string address;
        bool ok;
        std::string name;
    };
    // The name becomes a file in the writable directory, so an element that could lead out of it
    // is refused: "." and "..", a backslash, a NUL, or nothing after the last slash. "..png"
    // passes because it merely starts with dots. The explicit length 19 (14 characters, the NUL,
    // then ".png") keeps the NUL inside the string, where a plain literal would end at it.
    const std::vector<Case> cases = {
        {"https://cdn.example.com/more/icon_3.webp", true, "icon_3.webp"},
        {"icon.png", true, "icon.png"},
        {"https://h/a/b/..png", true, "..png"},
        {"https://h/a/", false, ""},
        {"", false, ""},
        {"https://h/.", false, ""},
        {"https://h/..", false, ""},
        {"..", false, ""},
        {"https://h/..\\..\\settings.json", false, ""},
        {std::string("https://h/icon\0.png", 19), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::string name = "unchanged";
        EXPECT_EQ(more_fileNameOf(c.address, &name), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
        }
    }
}

// The splitting follows std::getline: a separator ends a piece, so a trailing one adds no empty
// piece. "KR|" gives one piece, "|" gives one empty piece, and empty text gives none, while the
// gap in "KR||JP" is kept as an empty piece.
TEST(MoreParse, SplitsLikeLineReader) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"KR|JP", {"KR", "JP"}}, {"KR||JP", {"KR", "", "JP"}}, {"KR|", {"KR"}}, {"", {}}, {"|", {""}},
        {"KR", {"KR"}},
    };
    for (const Case& c : cases) {
        // The vector starts with an element to show that parse appends to its output and does not
        // clear it first.
        std::vector<std::string> out = {"kept"};
        MoreManager::parse(out, c.text, '|');
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << c.text;
    }
}

// ---- the filter

TEST_F(MoreManagerTest, GameFilterTable) {
    // The game holds id, allow list, deny list and image, in that order; a missing image means the
    // server's own picture for that id.
    struct Case {
        const char* name;
        CatalogueGame game;
        std::string country;
        bool listed;
    };
    // An allow list, when present, decides alone, so {"KR", "KR"} still lists the game for "kr".
    // Otherwise the deny list decides, and a blank country fails against either kind of list. The
    // words "all" and "empty", in any case, and blank text mean there is no list. Codes compare on
    // their first two characters without regard to case: "KRW" matches "kr", while "K" is too
    // short to match.
    const std::vector<Case> cases = {
        {"allow list, listed country", {"g", "KR|JP", "empty"}, "kr", true},
        {"allow list, second code", {"g", "KR|JP", "empty"}, "JP", true},
        {"allow list, other country", {"g", "KR|JP", "empty"}, "US", false},
        {"allow list, empty country", {"g", "KR|JP", "empty"}, "", false},
        {"allow list ignores deny list", {"g", "KR", "KR"}, "kr", true},
        {"allow codes match on two characters", {"g", "KRW", "empty"}, "kr", true},
        {"one-character code matches nothing", {"g", "K", "empty"}, "kr", false},
        {"empty allow list piece", {"g", "|", "empty"}, "kr", false},
        {"deny list, denied country", {"g", "all", "CN"}, "cn", false},
        {"deny list, other country", {"g", "all", "CN"}, "US", true},
        {"deny list, empty country", {"g", "ALL", "CN|RU"}, "", false},
        {"allow all, deny all: everywhere", {"g", "all", "all"}, "CN", true},
        {"allow all, deny all: empty country", {"g", "all", "all"}, "", true},
        {"blank lists: empty country", {"g", "", ""}, "", true},
        {"EMPTY words", {"g", "EMPTY", "Empty"}, "de", true},
        {"own id", {kOwnAppId}, "kr", false},
        {"own id in another case", {"COM.Vantrel.Quillora"}, "kr", false},
        {"id empty", {"empty"}, "kr", false},
        {"icon empty", {"g", "all", "all", "Empty"}, "kr", false},
        {"icon with a backslash name", {"g", "all", "all", "https://h/img/..\\..\\x"}, "kr", false},
        {"icon with a NUL in its name",
         {"g", "all", "all", std::string("https://h/img/a\0b", 17)},
         "kr",
         false},
    };
    // The cases share one manager, so each start must also replace the list left by the case
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveCatalogue({c.game});
        start(c.country);
        pumpHttp();
        std::vector<std::string> expected;
        if (c.listed) expected.push_back(c.game.id);
        EXPECT_EQ(listedIds(), expected);
        // One game is far below the twelve needed, so a listed game must not make the catalogue
        // ready either.
        EXPECT_FALSE(MoreManager::getInstance()->isReady());
    }
}

// The Android keys allow both games everywhere, so reading them by mistake would list two. With
// the iOS keys, game0 is limited to JP and drops out for "us", while game1 has no iOS country keys
// and stays, under its iOS_APPID value.
TEST_F(MoreManagerTest, IosKeysSelectedByPlatform) {
    std::vector<CatalogueGame> list = games(2);
    Json::Value doc = category(list);
    doc["PACKAGE"][0]["IOS_ALLOW_CONTRY_CODE"] = "JP";
    serveCategory(doc);
    serveImages(list);
    MoreManager::getInstance()->connect_cdn(VANTREL_OS_IOS, VANTREL_IMGTYPE_PNG, VANTREL_SCREEN_ROW,
                                            kOwnAppId, "us", "", false);
    pumpHttp();
    EXPECT_EQ(listedIds(), std::vector<std::string>{"ios-com.vantrel.game1"});
}

// A category can shut out this game by naming its id in DENY_APPID. The id is matched as a whole
// piece, without regard to case, and empty pieces such as the one in "a||Com..." do no harm.
TEST_F(MoreManagerTest, OwnIdInDenyListStopsEverything) {
    for (const char* deny :
         {"com.vantrel.x|com.vantrel.quillora", "COM.VANTREL.QUILLORA", "a||Com.Vantrel.Quillora|"}) {
        SCOPED_TRACE(deny);
        std::vector<CatalogueGame> list = games(12);
        Json::Value doc = category(list, 55);
        doc["DENY_APPID"] = deny;
        serveCategory(doc);
        serveImages(list);
        // The count is taken before the start so that the comparison covers just the requests this
        // start makes.
        int before = imageRequests(list);
        start();
        pumpHttp();
        EXPECT_EQ(imageRequests(list), before);
        EXPECT_TRUE(listedIds().empty());
        // The document says 55, but the rate stays at its default of 10: the deny check comes
        // before the rate is taken over.
        EXPECT_EQ(MoreManager::getInstance()->getRate(), 10);
        EXPECT_FALSE(MoreManager::getInstance()->isMoreViewOk());
    }
}

// ---- readiness

TEST_F(MoreManagerTest, TwelveGamesBecomeReadyElevenNever) {
    for (int count : {11, 12, 14}) {
        SCOPED_TRACE(count);
        // A separate prefix for each count, such as "com.vantrel.n11_0", keeps a later pass from
        // finding icons that an earlier pass left on disk. The six decorations are shared, and
        // still count as on disk when they are reused.
        std::vector<CatalogueGame> list = games(count, "com.vantrel.n" + std::to_string(count) + "_");
        serveCatalogue(list);
        start();
        pumpHttp();
        MoreManager* m = MoreManager::getInstance();
        EXPECT_EQ(int(m->getIconInfoList().size()), count);
        EXPECT_EQ(m->getIconOnDisk(), count);
        EXPECT_EQ(m->getEtcOnDisk(), 6);
        EXPECT_EQ(m->isReady(), count >= 12);
        for (const CatalogueGame& g : list) EXPECT_TRUE(hasFile(g.id + ".png")) << g.id;
    }
}

// The files must be real images because the readiness check decodes them. The category document is
// still fetched, since the list of games comes from it and not from the disk.
TEST_F(MoreManagerTest, FilesOnDiskAreReusedWithoutRequests) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    for (const char* name : {"bg_row", "gotit", "iconback", "more", "start", "x"}) {
        putFile(std::string(name) + ".png", pngBytes(4, 4));
    }
    for (const CatalogueGame& g : list) putFile(g.id + ".png", pngBytes(4, 4));

    start();
    pumpHttp();
    MoreManager* m = MoreManager::getInstance();
    EXPECT_TRUE(m->isReady());
    EXPECT_EQ(imageRequests(list), 0);
    EXPECT_EQ(m_server.requestCount("/moregame/puzzle.json"), 1);
    // rfind with position 0 is a prefix test: each icon now names a local file and no longer its
    // web address.
    for (const _IconInfo& icon : m->getIconInfoList()) EXPECT_EQ(icon.strImage.rfind(m_dir.path(), 0), 0u);
}

// IMG_URL in the document has no extension. The image type adds it, both to the requested address
// and to the file name on disk.
TEST_F(MoreManagerTest, ImageTypeSelectsFileExtension) {
    std::vector<CatalogueGame> list = games(12);
    serveCategory(category(list));
    for (const char* name : {"bg_row", "gotit", "iconback", "more", "start", "x"}) {
        // The bytes are PNG under a .webp name, which works because the decoder looks at the
        // content and not at the extension.
        m_server.serve(std::string("/img/") + name + ".webp", {200, asText(pngBytes(4, 4))});
        putFile(std::string(name) + ".png", pngBytes(4, 4));  // the png build's files are not used
    }
    for (const CatalogueGame& g : list)
        m_server.serve("/img/" + g.id + ".webp", {200, asText(pngBytes(4, 4))});
    MoreManager::getInstance()->connect_cdn(VANTREL_OS_AOS, VANTREL_IMGTYPE_WEBP, VANTREL_SCREEN_ROW,
                                            kOwnAppId, "kr", "", false);
    pumpHttp();
    EXPECT_TRUE(MoreManager::getInstance()->isReady());
    EXPECT_EQ(m_server.requestCount("/img/x.webp"), 1);
    EXPECT_TRUE(hasFile("x.webp"));
    EXPECT_TRUE(hasFile("com.vantrel.game0.webp"));
}

// Repair takes two starts. In the first, the bad file exists, so it is not requested, and the
// readiness check then deletes it; in the second, the file is missing and is downloaded.
TEST_F(MoreManagerTest, CorruptIconIsDeletedAndFetchedAtNextStart) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    putFile("com.vantrel.game3.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});

    start();
    pumpHttp();
    EXPECT_FALSE(MoreManager::getInstance()->isReady());
    EXPECT_FALSE(hasFile("com.vantrel.game3.png"));
    EXPECT_EQ(m_server.requestCount("/img/com.vantrel.game3.png"), 0);

    start();  // the host starts the catalogue again
    pumpHttp();
    EXPECT_EQ(m_server.requestCount("/img/com.vantrel.game3.png"), 1);
    EXPECT_TRUE(MoreManager::getInstance()->isReady());
}

// Status 200 does not make a body an image: the page is rejected when it is decoded, and its file
// goes so that it cannot be reused later. The good decorations stay.
TEST_F(MoreManagerTest, CorruptDecorationIsDeleted) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    m_server.serve("/img/start.png", {200, "<html>gateway error</html>"});
    start();
    pumpHttp();
    EXPECT_FALSE(MoreManager::getInstance()->isReady());
    EXPECT_FALSE(hasFile("start.png"));
    EXPECT_TRUE(hasFile("more.png"));
}

// Decorations are handled in the order background, gotit, iconback, more, start, x, and the games
// come after them. A decoration without a usable address ends the start at that point, so the
// three parts break the chain at x, iconback and more in turn.
TEST_F(MoreManagerTest, MissingOrEmptyDecorationStopsBeforeGames) {
    std::vector<CatalogueGame> list = games(12);
    Json::Value doc = category(list);
    doc.removeMember("X_IMG_URL");
    serveCategory(doc);
    serveImages(list);
    start();
    pumpHttp();
    for (const char* name : {"bg_row", "gotit", "iconback", "more", "start"}) {
        EXPECT_EQ(m_server.requestCount(std::string("/img/") + name + ".png"), 1) << name;
    }
    EXPECT_EQ(m_server.requestCount("/img/x.png"), 0);
    EXPECT_TRUE(listedIds().empty());
    EXPECT_FALSE(MoreManager::getInstance()->isReady());

    doc = category(list);
    doc["ICONBACK_IMG_URL"] = m_server.url("/img/..\\..\\settings");  // no safe file name: stops too
    serveCategory(doc);
    start();
    pumpHttp();
    // gotit comes before the refused iconback and is still completed. The next check also shows
    // that a start clears old entries, since the first part had already fetched the "more"
    // picture.
    EXPECT_EQ(g_etcInfo[MORE_ETC_GOTIT].nState, 1);
    EXPECT_TRUE(g_etcInfo[MORE_ETC_MORE].strImage.empty());  // never reached
    EXPECT_TRUE(listedIds().empty());

    doc = category(list);
    // The word "empty" counts as no address, just like a missing key.
    doc["MORE_IMG_URL"] = "empty";
    serveCategory(doc);
    start();
    pumpHttp();
    EXPECT_EQ(m_server.requestCount("/img/start.png"), 1);  // not asked again
    EXPECT_TRUE(listedIds().empty());
}

// The layout picks one of two backgrounds. The other is not downloaded and is not needed for
// readiness.
TEST_F(MoreManagerTest, ColumnLayoutUsesColumnBackground) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    start("kr", VANTREL_SCREEN_COL);
    pumpHttp();
    EXPECT_TRUE(MoreManager::getInstance()->isReady());
    EXPECT_EQ(m_server.requestCount("/img/bg_col.png"), 1);
    EXPECT_EQ(m_server.requestCount("/img/bg_row.png"), 0);
    EXPECT_EQ(g_etcInfo[MORE_ETC_BG].strImage, m_dir.path() + "bg_col.png");
}

// The body is 5 x 1,048,576 = 5,242,880 bytes. With exactly twelve games, losing one icon is
// enough to keep the catalogue from being ready.
TEST_F(MoreManagerTest, OversizedImageIsRefused) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    m_server.serve("/img/com.vantrel.game0.png", {200, std::string(5u << 20, 'x')});
    start();
    pumpHttp();
    EXPECT_FALSE(hasFile("com.vantrel.game0.png"));
    EXPECT_FALSE(MoreManager::getInstance()->isReady());
}

// One way to spoil a working catalogue: path picks the document to replace, and the other one
// stays good.
struct DocumentFailure {
    const char* name;
    std::string path;
    int status;
    std::string body;
};

TEST_F(MoreManagerTest, DocumentFailuresLeaveCatalogueNotReady) {
    // The index cases keep this working address, so a refusal must come from the defect under
    // test. "None-yet", for example, points to a category that would load, and is turned down for
    // its name.
    const std::string categoryUrl = m_server.url("/moregame/puzzle.json");
    // The nested cases matter because JsonCpp's reader throws, and does not just return false,
    // once nesting passes its default limit of 1,000 levels. An exception that escaped from a
    // frame would end the game.
    const std::vector<DocumentFailure> cases = {
        {"index 404", "/moregame/main.json", 404, "{}"},
        {"index invalid", "/moregame/main.json", 200, "{\"APPS\": {"},
        {"own id not in index", "/moregame/main.json", 200,
         "{\"APPS\": {\"x\": \"puzzle\"}, \"CATEGORYS\": {\"puzzle\": \"" + categoryUrl + "\"}}"},
        {"category none", "/moregame/main.json", 200,
         "{\"APPS\": {\"com.vantrel.quillora\": \"None-yet\"}, \"CATEGORYS\": {\"None-yet\": \"" +
             categoryUrl + "\"}}"},
        {"category address none", "/moregame/main.json", 200,
         "{\"APPS\": {\"com.vantrel.quillora\": \"puzzle\"}, \"CATEGORYS\": {\"puzzle\": \"none\"}}"},
        {"APPS not an object", "/moregame/main.json", 200, "{\"APPS\": [1, 2]}"},
        {"category 500", "/moregame/puzzle.json", 500, "{}"},
        {"category invalid", "/moregame/puzzle.json", 200, "{\"PACKAGE\": ["},
        {"category an array", "/moregame/puzzle.json", 200, "[]"},
        // A hostile server once aborted the game with a 2 KB body.
        {"index nested 1,001 levels", "/moregame/main.json", 200,
         "{\"APPS\": " + std::string(1001, '[') + std::string(1001, ']') + "}"},
        {"category nested 1,001 levels", "/moregame/puzzle.json", 200,
         "{\"PACKAGE\": " + std::string(1001, '[') + std::string(1001, ']') + "}"},
        {"category nested 100,000 levels", "/moregame/puzzle.json", 200, std::string(100000, '[')},
    };
    for (const DocumentFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // The good catalogue is served first and one document is then replaced. This order also
        // undoes the damage of the case before.
        serveCatalogue(games(12));
        m_server.serve(c.path, {c.status, c.body});
        start();
        pumpHttp();
        EXPECT_TRUE(listedIds().empty());
        EXPECT_FALSE(MoreManager::getInstance()->isMoreViewOk());
    }
}

// Comments are not standard JSON, but the index may contain them, so the parser must not be
// switched to a strict mode.
TEST_F(MoreManagerTest, IndexWithCommentsIsAccepted) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    m_server.serve("/moregame/main.json",
                   {200,
                    "// catalogue index\n{\"APPS\": {\"com.vantrel.quillora\": \"puzzle\" /* ours */},"
                    " \"CATEGORYS\": {\"puzzle\": \"" +
                        m_server.url("/moregame/puzzle.json") + "\"}}"});
    start();
    pumpHttp();
    EXPECT_TRUE(MoreManager::getInstance()->isReady());
}

TEST_F(MoreManagerTest, UnreachableOrUnsetServerMakesNoCatalogue) {
    MoreManager::setCdnAddress("http://127.0.0.1:" +
                               std::to_string(testsupport::LoopbackHttpServer::refusedPort()));
    start();
    pumpHttp();
    EXPECT_FALSE(MoreManager::getInstance()->isMoreViewOk());

    MoreManager::setCdnAddress("");
    start();
    // Checked without stepping frames: with no address set, the start must not queue a request at
    // all.
    EXPECT_EQ(eng::HttpClient::getInstance()->pendingCount(), 0);
    EXPECT_FALSE(MoreManager::getInstance()->isMoreViewOk());
}

// The request counts show where the old answer is dropped: two indexes are fetched but one
// category, so the first index is not followed. Twelve games instead of twenty-four show that
// nothing was added twice.
TEST_F(MoreManagerTest, AnswersOfAnEarlierStartAreIgnored) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    start();
    start();  // both index requests are in flight; only the second start's answers count
    pumpHttp();
    MoreManager* m = MoreManager::getInstance();
    EXPECT_EQ(m_server.requestCount("/moregame/main.json"), 2);
    EXPECT_EQ(m_server.requestCount("/moregame/puzzle.json"), 1);
    EXPECT_EQ(m->getIconInfoList().size(), 12u);
    EXPECT_TRUE(m->isReady());
}

// ---- the launch chance and later questions

TEST_F(MoreManagerTest, RateDecidesFirstQuestionOnly) {
    struct Case {
        int rate;
        bool suppress;
        bool first;
    };
    for (const Case& c : {Case{0, false, false}, Case{100, false, true}, Case{100, true, false}}) {
        SCOPED_TRACE(c.rate);
        std::vector<CatalogueGame> list = games(12);
        serveCatalogue(list, c.rate);
        start("kr", VANTREL_SCREEN_ROW, c.suppress);
        pumpHttp();
        MoreManager* m = MoreManager::getInstance();
        // Readiness is required here so that a false first answer can come only from the chance or
        // the flag.
        ASSERT_TRUE(m->isReady());
        EXPECT_EQ(m->getRate(), c.rate);
        // Asking changes state: this first call uses up the launch chance, so it must come before
        // the two below, and an extra call above it would break the test.
        EXPECT_EQ(m->isMoreViewOk(), c.first);
        EXPECT_TRUE(m->isMoreViewOk());  // later questions follow readiness
        EXPECT_TRUE(m->isMoreViewOk());
    }
}

// The early questions would have used up the chance if starting did not set it again. With rate 0,
// a false answer followed by a true one shows that it did.
TEST_F(MoreManagerTest, QuestionBeforeStartIsFalseAndStartRearmsChance) {
    MoreManager* m = MoreManager::getInstance();
    EXPECT_FALSE(m->isMoreViewOk());  // the host has not started the catalogue
    EXPECT_FALSE(m->isMoreViewOk());

    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list, 0);
    start();
    pumpHttp();
    EXPECT_FALSE(m->isMoreViewOk());  // first question after the start: chance 0
    EXPECT_TRUE(m->isMoreViewOk());
}

TEST_F(MoreManagerTest, AbsentRateIsTen) {
    std::vector<CatalogueGame> list = games(12);
    Json::Value doc = category(list);
    doc.removeMember("RATE");
    serveCategory(doc);
    serveImages(list);
    start();
    pumpHttp();
    EXPECT_EQ(MoreManager::getInstance()->getRate(), 10);
    EXPECT_TRUE(MoreManager::getInstance()->isReady());
}

// ---- the screen's list

TEST_F(MoreManagerTest, IconListIsTwelveDistinctGamesWithInstalledMarked) {
    std::vector<CatalogueGame> list = games(14);
    serveCatalogue(list);
    MoreManager* m = MoreManager::getInstance();
    m->setPackagename("com.vantrel.game5");
    m->setPackagename("COM.VANTREL.GAME7");
    m->setPackagename("com.vantrel.notlisted");

    std::array<_IconInfo, kMoreIconCount> icons;
    _MoreEtcImgInfo etc;
    m->getIconlist(icons, etc);  // not ready: nothing changes
    EXPECT_TRUE(icons[0].strAppId.empty());
    EXPECT_TRUE(etc.strImage[0].empty());

    start();
    pumpHttp();
    ASSERT_TRUE(m->isReady());
    for (const _IconInfo& icon : m->getIconInfoList()) {
        bool installed = icon.strAppId == "com.vantrel.game5" || icon.strAppId == "com.vantrel.game7";
        EXPECT_EQ(icon.nState, installed ? 1 : 0) << icon.strAppId;
    }

    m->getIconlist(icons, etc);
    // The screen takes twelve of the fourteen games, and which ones is left open. A set of size 12
    // shows that no game was taken twice.
    std::set<std::string> ids;
    for (const _IconInfo& icon : icons) {
        ids.insert(icon.strAppId);
        EXPECT_EQ(icon.strImage, m_dir.path() + icon.strAppId + ".png");
    }
    EXPECT_EQ(ids.size(), 12u);
    // The order must match the decoration indexes, because the screen looks pictures up by
    // position.
    const char* names[] = {"bg_row", "gotit", "iconback", "more", "start", "x"};
    for (int i = 0; i < kMoreEtcCount; ++i)
        EXPECT_EQ(etc.strImage[size_t(i)], m_dir.path() + names[i] + ".png");
}

// ---- host entries

TEST_F(MoreManagerTest, NativeMoreSetChecksItsArguments) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    struct Case {
        const char* platform;
        const char* type;
        const char* appId;
        const char* fifth;
    };
    // Each case spoils one argument: an unknown platform word, an unknown image type, a null app
    // id and a null fifth argument.
    for (const Case& c :
         {Case{"AOS", "webp", kOwnAppId, ""}, Case{"AOS_PACKAGE", "jpg", kOwnAppId, ""},
          Case{"AOS_PACKAGE", "png", nullptr, ""}, Case{"AOS_PACKAGE", "png", kOwnAppId, nullptr}}) {
        EXPECT_EQ(NativeMoreSet(c.platform, c.type, "kr", c.appId, c.fifth, 0, 0), 0);
    }
    // Frames are stepped before counting so that a request started by a refused call would have
    // time to show up.
    pumpHttp();
    EXPECT_EQ(m_server.requestCount("/moregame/main.json"), 0);

    // A null country is accepted, unlike a null app id, and is treated as blank. The 1 selects the
    // column layout.
    EXPECT_EQ(NativeMoreSet("AOS_PACKAGE", "png", nullptr, kOwnAppId, "", 1, 0), 0);  // no country
    pumpHttp();
    EXPECT_EQ(m_server.requestCount("/moregame/main.json"), 1);
    MoreManager* m = MoreManager::getInstance();
    EXPECT_EQ(m->getScreen(), VANTREL_SCREEN_COL);
    EXPECT_EQ(m->getIconInfoList().size(), 12u);  // the allow-all games need no country
}

// The host may call in from its own threads while frames run, so this test is also meant for a
// thread-checking build.
TEST_F(MoreManagerTest, HostEntriesFromOtherThreads) {
    std::vector<CatalogueGame> list = games(12);
    serveCatalogue(list);
    // The engine exists before the host calls in, as in the app.
    eng::Director* director = eng::Director::getInstance();
    MoreManager* m = MoreManager::getInstance();
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        NativeInstallPackage("com.vantrel.game2");
        NativeMoreSet("AOS_PACKAGE", "png", "kr", kOwnAppId, "extra", 0, 0);
        NativeInstallPackage("com.vantrel.game9");
        // Set last, so that the frame loop cannot stop before the host has made its three calls.
        hostDone = true;
    });
    std::thread second([] { NativeInstallPackage("com.vantrel.game4"); });

    // Frames run on this thread while the host calls in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both conditions are needed: the catalogue can become ready before the last package is
    // reported. The deadline turns a hang into a failed assertion.
    while (!(hostDone && m->isReady()) && std::chrono::steady_clock::now() < deadline) {
        director->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both threads are joined before the first ASSERT, because returning with a joinable
    // std::thread ends the process.
    host.join();
    second.join();
    // The loop does not wait for the second thread, so its package may arrive after the last
    // frame. pumpHttp() runs at least one more frame before the packages are read.
    pumpHttp();
    ASSERT_TRUE(m->isReady());
    std::vector<std::string> packages = m->getPackageList();
    // The two threads report in no fixed order, so the names are sorted before they are compared.
    std::sort(packages.begin(), packages.end());
    EXPECT_EQ(packages,
              (std::vector<std::string>{"com.vantrel.game2", "com.vantrel.game4", "com.vantrel.game9"}));
    // game4 and game9 are left out because they may be reported before or after the list is built,
    // so this test does not fix their state.
    for (const _IconInfo& icon : m->getIconInfoList()) {
        if (icon.strAppId == "com.vantrel.game2") {
            EXPECT_EQ(icon.nState, 1);  // reported before the start
        }
    }
}

}  // namespace
