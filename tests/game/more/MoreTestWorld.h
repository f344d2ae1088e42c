// Fixture for the more-games tests: a fresh writable directory, a real HTTP
// server on 127.0.0.1 serving the catalogue index, a category document and
// image files, and a recording stand-in for the host activity.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/StaticCall.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "game/more/MoreManager.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

inline constexpr const char* kOwnAppId = "com.vantrel.quillora";

// One game object of a category document (Android keys).
struct CatalogueGame {
    CatalogueGame(std::string id_, std::string allow_ = "all", std::string deny_ = "empty",
                  std::string image_ = "")
        : id(std::move(id_)), allow(std::move(allow_)), deny(std::move(deny_)), image(std::move(image_)) {}
    std::string id;
    std::string allow;
    std::string deny;
    std::string image;  // IMG_URL; empty: the server's "/img/<id>"
};

inline std::vector<uint8_t> pngBytes(int w, int h) {
    eng::Image image(w, h, 4, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 128));
    return image.encodePNG(true);
}

inline std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string jsonText(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, v);
}

// A real HTTP server on 127.0.0.1 as the content-delivery host, with
// builders for the catalogue index, a category document and image files.
class CatalogueServer {
public:
    // ---- the catalogue on the server
    // Serves the index that points this game at the category "puzzle".
    void serveIndex() {
        Json::Value index;
        index["APPS"][kOwnAppId] = "puzzle";
        index["APPS"]["com.vantrel.other"] = "racing";
        index["CATEGORYS"]["puzzle"] = m_server.url("/moregame/puzzle.json");
        m_server.serve("/moregame/main.json", {200, jsonText(index)});
    }

    // A category document with the six decorations on the server and the given games.
    Json::Value category(const std::vector<CatalogueGame>& games, int rate = 100) {
        Json::Value doc;
        doc["DENY_APPID"] = "com.vantrel.blocked|com.vantrel.banned";
        doc["RATE"] = rate;
        const char* keys[] = {"BG_IMG_URL_ROW", "BG_IMG_URL_COL", "GOTIT_IMG_URL", "ICONBACK_IMG_URL",
                              "MORE_IMG_URL",   "START_IMG_URL",  "X_IMG_URL"};
        const char* names[] = {"bg_row", "bg_col", "gotit", "iconback", "more", "start", "x"};
        for (int i = 0; i < 7; ++i) doc[keys[i]] = m_server.url(std::string("/img/") + names[i]);
        doc["PACKAGE"] = Json::Value(Json::arrayValue);
        for (const CatalogueGame& g : games) {
            Json::Value game;
            game["AOS_PACKAGE"] = g.id;
            game["AOS_ALLOW_CONTRY_CODE"] = g.allow;
            game["AOS_DENY_CONTRY_CODE"] = g.deny;
            game["IMG_URL"] = g.image.empty() ? m_server.url("/img/" + g.id) : g.image;
            game["iOS_APPID"] = "ios-" + g.id;
            doc["PACKAGE"].append(game);
        }
        return doc;
    }

    void serveCategory(const Json::Value& doc) {
        serveIndex();
        m_server.serve("/moregame/puzzle.json", {200, jsonText(doc)});
    }

    // Serves "/img/<name>.png" for the decorations and every game of the list.
    void serveImages(const std::vector<CatalogueGame>& games) {
        for (const char* name : {"bg_row", "bg_col", "gotit", "iconback", "more", "start", "x"}) {
            m_server.serve(std::string("/img/") + name + ".png", {200, asText(pngBytes(8, 8))});
        }
        for (const CatalogueGame& g : games)
            m_server.serve("/img/" + g.id + ".png", {200, asText(pngBytes(8, 8))});
    }

    static std::vector<CatalogueGame> games(int count, const std::string& prefix = "com.vantrel.game") {
        std::vector<CatalogueGame> list;
        for (int i = 0; i < count; ++i) list.push_back({prefix + std::to_string(i)});
        return list;
    }

    // The whole catalogue: index, category and images.
    void serveCatalogue(const std::vector<CatalogueGame>& list, int rate = 100) {
        serveCategory(category(list, rate));
        serveImages(list);
    }

    int imageRequests(const std::vector<CatalogueGame>& list) const {
        int n = 0;
        for (const char* name : {"bg_row", "bg_col", "gotit", "iconback", "more", "start", "x"}) {
            n += m_server.requestCount(std::string("/img/") + name + ".png");
        }
        for (const CatalogueGame& g : list) n += m_server.requestCount("/img/" + g.id + ".png");
        return n;
    }

    testsupport::LoopbackHttpServer m_server;
};

class MoreTestWorld : public ::testing::Test, public CatalogueServer {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path());
        MoreManager::setCdnAddress(m_server.url(""));
        ex_clock_set([] { return ex_Time{1700000000, 0}; });
        registerHost();
    }

    void TearDown() override {
        eng::HttpClient::destroyInstance();
        MoreManager::closeInstance();
        eng::Director::destroyInstance();
        eng::StaticCall::clear();
        ex_clock_set({});
        MoreManager::setCdnAddress("");
    }

    // ---- starting and waiting

    static void start(const std::string& country = "kr", VANTREL_SCREEN screen = VANTREL_SCREEN_ROW,
                      bool suppress = false) {
        MoreManager::getInstance()->connect_cdn(VANTREL_OS_AOS, VANTREL_IMGTYPE_PNG, screen, kOwnAppId,
                                                country, "", suppress);
    }

    // Steps frames until every HTTP answer has been delivered (at most 10 s of real time).
    static void pumpHttp() {
        eng::HttpClient* http = eng::HttpClient::getInstance();
        eng::Director* director = eng::Director::getInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        director->mainLoop(1.0f / 60);
        while (http->pendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            director->mainLoop(1.0f / 60);
        }
        ASSERT_EQ(http->pendingCount(), 0) << "HTTP answers did not arrive in time";
    }

    static std::vector<std::string> listedIds() {
        std::vector<std::string> ids;
        for (const _IconInfo& icon : MoreManager::getInstance()->getIconInfoList())
            ids.push_back(icon.strAppId);
        return ids;
    }

    // Puts a file into the writable directory as if an earlier run had downloaded it.
    void putFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(eng::FileUtils::writeFileAtomically(m_dir.path() + name, bytes.data(), bytes.size()));
    }
    bool hasFile(const std::string& name) const { return MoreManager::is_exist_file(m_dir.path() + name); }

    const std::vector<std::string>& hostCalls() const { return m_hostCalls; }

    testsupport::TempDir m_dir;

private:
    void registerHost() {
        eng::StaticCall::clear();
        for (const char* method : {"doAllAdOff", "doHomepageCall"}) {
            eng::StaticCall::registerMethod(kHostClass, method, "()V", [this, method](const eng::CallArgs&) {
                m_hostCalls.push_back(method);
                return eng::CallResult{};
            });
        }
        eng::StaticCall::registerMethod(
            kHostClass, "doGameCall", "(Ljava/lang/String;)V", [this](const eng::CallArgs& args) {
                m_hostCalls.push_back("doGameCall " + std::get<std::string>(args.at(0)));
                return eng::CallResult{};
            });
    }

    std::vector<std::string> m_hostCalls;
};
