// Fixture for the agreement tests: a fresh writable directory and stored
// settings, a real HTTP server on 127.0.0.1 as the content-delivery host, a
// settable clock and a recording stand-in for the host's agreement class.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/StaticCall.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "game/agree/AgreeManager.h"
#include "game/app/GameData.h"
#include "game/app/Platform.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

// The agreement art in `dir` ("agree/Board.png", ...), plain images of known sizes.
inline constexpr float kArtBoardW = 600, kArtBoardH = 1000, kArtBoxW = 500;
// Creates the "agree" folder and fills it with one image per entry. `dir` must end in a slash,
// since the names are appended to it directly. A failed ASSERT only leaves this function; the
// calling test goes on with the failure recorded.
inline void writeAgreeArt(const std::string& dir) {
    struct Art {
        const char* name;
        int w, h;
    };
    // The casts are required: a float in a braced list does not convert to int implicitly.
    const Art art[] = {{"Board.png", int(kArtBoardW), int(kArtBoardH)},
                       {"InBoard.png", 560, 400},
                       {"CheckButton_Service.png", int(kArtBoxW), 60},
                       {"CheckButton_Privacy.png", int(kArtBoxW), 60},
                       {"LinkButton.png", 80, 40},
                       {"OkButton.png", 200, 80},
                       {"Check.png", 40, 40}};
    std::filesystem::create_directories(dir + "agree");
    for (const Art& a : art) {
        // Four bytes per pixel, each 200; the board takes 600 * 1000 * 4 = 2,400,000 bytes. The
        // product is formed in size_t, so it cannot overflow int.
        eng::Image image(a.w, a.h, 4, std::vector<uint8_t>(size_t(a.w) * size_t(a.h) * 4, 200));
        ASSERT_TRUE(image.saveToPNG(dir + "agree/" + a.name, true)) << a.name;
    }
}

// Holds all that a test can vary about the outside world. The clock and the host methods are
// lambdas that capture this object, so they must be unregistered before it is destroyed, which
// TearDown() does.
class AgreeTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::make_unique<testsupport::TempDir>();
        // Comes before any use of the settings, so that they are read from and written to this
        // test's own directory.
        eng::FileUtils::getInstance()->setWritablePath(m_dir->path());
        m_server = std::make_unique<testsupport::LoopbackHttpServer>();
        AgreeManager::setCdnAddress(m_server->url(""));
        AgreeManager::setPolicySiteAddress("https://policy.example.com/");
        // The lambda reads m_now at each call, so setNow() takes effect at once without setting
        // the clock again.
        ex_clock_set([this] { return ex_Time{m_now, 0}; });
        registerHost();
    }

    void TearDown() override {
        // The engine stops first, while the directory, the server, the clock and the host methods
        // it may still use exist.
        eng::shutDownEngine();
        AgreeManager::closeInstance();
        eng::StaticCall::clear();
        ex_clock_set({});
        // The addresses are static and outlive the fixture; left alone, they would point the next
        // user at a server that is gone.
        AgreeManager::setCdnAddress("");
        AgreeManager::setPolicySiteAddress("");
        m_server.reset();
        m_dir.reset();
    }

    // A new launch on a new install: no stored settings, a fresh server and manager.
    void resetWorld() {
        // The client goes before the server it may still be talking to.
        eng::HttpClient::destroyInstance();
        AgreeManager::closeInstance();
        eng::Settings::destroyInstance();
        // The new directory is created before the assignment deletes the old one, so the two paths
        // differ and no old settings file can be found again.
        m_dir = std::make_unique<testsupport::TempDir>();
        eng::FileUtils::getInstance()->setWritablePath(m_dir->path());
        std::map<std::string, testsupport::LoopbackHttpServer::Reply> routes = m_routes;
        // Old and new server exist together for a moment and so listen on different ports, which
        // is why the address is set again below. The new server knows no routes until the
        // remembered ones are served.
        m_server = std::make_unique<testsupport::LoopbackHttpServer>();
        for (auto& [path, reply] : routes) m_server->serve(path, reply);
        AgreeManager::setCdnAddress(m_server->url(""));
        // hostCalls() starts from zero again. Clock, language and package keep their last values,
        // so a case has to set those it depends on.
        m_calls.clear();
        m_urls.clear();
    }

    // The next launch of the same install: the settings are read back from disk.
    void relaunch() {
        // Lets an answer still under way reach the manager that asked for it before that manager
        // is closed. Server, routes and directory stay, so request counts run on across launches.
        pumpHttp();
        AgreeManager::closeInstance();
        eng::Settings::destroyInstance();
    }

    // Steps frames until every HTTP answer has been delivered (at most 10 s of real time).
    static void pumpHttp() {
        eng::HttpClient* http = eng::HttpClient::getInstance();
        eng::Director* director = eng::Director::getInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // One frame runs even when nothing is pending, so work already queued for the engine
        // thread gets its turn.
        director->mainLoop(1.0f / 60);
        while (http->pendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            // Gives the network and server threads time to work; without it the loop would spin
            // through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            director->mainLoop(1.0f / 60);
        }
        // Being an ASSERT in a helper, it ends only this function; the calling test continues,
        // marked as failed.
        ASSERT_EQ(http->pendingCount(), 0) << "HTTP answers did not arrive in time";
    }

    // The reference is valid until the next resetWorld(), which replaces the server.
    testsupport::LoopbackHttpServer& server() { return *m_server; }
    void setRoute(const std::string& path, int status, const std::string& body) {
        // Remembered as well as served, so that resetWorld() can set up the same routes on its new
        // server. A second call for a path replaces its reply.
        m_routes[path] = {status, body};
        m_server->serve(path, {status, body});
    }
    static std::string unreachableBaseUrl() {
        return "http://127.0.0.1:" + std::to_string(testsupport::LoopbackHttpServer::refusedPort());
    }
    const std::string& writableDir() const { return m_dir->path(); }

    void setNow(int64_t seconds) { m_now = seconds; }
    void setLanguage(const std::string& language) { m_language = language; }
    void setPackage(const std::string& package) { m_package = package; }
    int hostCalls(const std::string& method) const {
        auto it = m_calls.find(method);
        // A method that was never called has no entry and counts as 0.
        return it == m_calls.end() ? 0 : it->second;
    }
    // Refers to the live list, so addresses opened later appear in it too.
    const std::vector<std::string>& openedUrls() const { return m_urls; }
    const std::vector<std::string>& toasts() const { return m_toasts; }

private:
    void registerHost() {
        // Starts from an empty registry, so only the methods below can answer a call.
        eng::StaticCall::clear();
        // The signatures are in JNI form: this one takes nothing and returns a String. The
        // language is read at call time, so setLanguage() also works after registration.
        eng::StaticCall::registerMethod(kAgreeHostClass, "agm_getLanguage", "()Ljava/lang/String;",
                                        [this](const eng::CallArgs&) {
                                            ++m_calls["agm_getLanguage"];
                                            eng::CallResult r;
                                            r.stringValue = m_language;
                                            return r;
                                        });
        eng::StaticCall::registerMethod(kAgreeHostClass, "agm_getPackage", "()Ljava/lang/String;",
                                        [this](const eng::CallArgs&) {
                                            ++m_calls["agm_getPackage"];
                                            eng::CallResult r;
                                            r.stringValue = m_package;
                                            return r;
                                        });
        eng::StaticCall::registerMethod(kAgreeHostClass, "agm_openUrl", "(Ljava/lang/String;)V",
                                        [this](const eng::CallArgs& args) {
                                            ++m_calls["agm_openUrl"];
                                            if (!args.empty())
                                                m_urls.push_back(std::get<std::string>(args[0]));
                                            return eng::CallResult{};
                                        });
        // Toasts belong to the general host class, not to the agreement's own.
        eng::StaticCall::registerMethod(kHostClass, "doToastMessage", "(Ljava/lang/String;)V",
                                        [this](const eng::CallArgs& args) {
                                            ++m_calls["doToastMessage"];
                                            if (!args.empty())
                                                m_toasts.push_back(std::get<std::string>(args[0]));
                                            return eng::CallResult{};
                                        });
        // Counted but otherwise without effect.
        eng::StaticCall::registerMethod(kHostClass, "ump_consentRequest", "()V",
                                        [this](const eng::CallArgs&) {
                                            ++m_calls["ump_consentRequest"];
                                            return eng::CallResult{};
                                        });
    }

    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::LoopbackHttpServer> m_server;
    std::map<std::string, testsupport::LoopbackHttpServer::Reply> m_routes;
    int64_t m_now = 0;
    // A Korean device by default, the case in which the agreement applies.
    std::string m_language = "ko_KR";
    std::string m_package = "com.vantrel.quillora";
    std::map<std::string, int> m_calls;
    std::vector<std::string> m_urls;
    std::vector<std::string> m_toasts;
};
