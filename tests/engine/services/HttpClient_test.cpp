// HttpClient against a real server on 127.0.0.1: status codes, timeouts,
// body limits, refused connections, delivery on the engine thread and a
// shutdown in the middle of a transfer.
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scene/Director.h"
#include "tests/support/LoopbackHttpServer.h"

using eng::Director;
using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using testsupport::LoopbackHttpServer;

namespace {

using Clock = std::chrono::steady_clock;

// Tests send through the client singleton and then step engine frames by hand, and a response is
// delivered only in such a frame. GoogleTest builds a new fixture, and so a new server, for each
// test, while the client and the director are process-wide and have to be destroyed around it.
class HttpClientThreads : public ::testing::Test {
protected:
    void SetUp() override {
        HttpClient::destroyInstance();
        Director::destroyInstance();
    }
    void TearDown() override {
        HttpClient::destroyInstance();
        Director::destroyInstance();
    }

    // Steps engine frames until `done` holds; false after `seconds` of wall time.
    template <class Pred>
    bool pumpUntil(Pred done, double seconds = 10) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first frame and again before the deadline, so one
        // that already holds runs no frame and one met by the last frame still counts.
        while (!done()) {
            if (Clock::now() > deadline) return false;
            inFrame = true;
            Director::getInstance()->mainLoop(1.0f / 60);
            inFrame = false;
            // Gives the server and the transfer real time to get on; the 1/60 s passed to
            // mainLoop() is engine time and does not count towards the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Sends one request and waits for its response.
    HttpResponse fetch(HttpRequest req) {
        HttpResponse got;
        int calls = 0;
        // Replaces a callback the caller may have set. Counting the calls instead of setting a
        // flag lets the check below catch a response delivered twice in one frame.
        req.callback = [&](const HttpResponse& r) {
            got = r;
            ++calls;
        };
        HttpClient::getInstance()->send(std::move(req));
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0);
        return got;
    }

    LoopbackHttpServer server;
    bool inFrame = false;
};

struct Case {
    const char* name;
    LoopbackHttpServer::Reply reply;
    size_t maxBodyBytes;
    long totalTimeoutMs;
    bool succeed;
    long code;
    std::string body;
};

TEST_F(HttpClientThreads, ResponsesFromALoopbackServer) {
    const std::string big(5000, 'b');
    // The limit is inclusive: 5000 bytes pass with a limit of 5000 and fail with 4999. With no
    // announced length the status is already in when the body passes 1000 bytes, so that response
    // has code 200 and still fails: go by succeed, not by the code. A failed response carries no
    // body, even where the server sent one, as with 404.
    const Case cases[] = {
        {"ok", {200, "hello body"}, 1024, 5000, true, 200, "hello body"},
        {"no content", {204, ""}, 1024, 5000, true, 204, ""},
        {"not found", {404, "missing page"}, 1024, 5000, false, 404, ""},
        {"server error", {503, "busy"}, 1024, 5000, false, 503, ""},
        {"body exactly at the limit", {200, big}, big.size(), 5000, true, 200, big},
        {"announced body over the limit", {200, big}, big.size() - 1, 5000, false, 0, ""},
        {"unannounced body over the limit", {200, big, 0, false}, 1000, 5000, false, 200, ""},
        {"server stalls past the total timeout", {200, "late", 5000}, 1024, 200, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/case", c.reply);
        HttpRequest req;
        req.url = server.url("/case?attempt=1");
        req.tag = c.name;
        req.maxBodyBytes = c.maxBodyBytes;
        req.totalTimeoutMs = c.totalTimeoutMs;
        HttpResponse r = fetch(req);
        EXPECT_EQ(r.succeed, c.succeed) << r.error;
        // A code of 0 in the table leaves the status unchecked.
        if (c.code) {
            EXPECT_EQ(r.responseCode, c.code);
        }
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), c.body);
        EXPECT_EQ(r.tag, c.name);
        EXPECT_EQ(r.error.empty(), c.succeed) << r.error;
    }
}

TEST_F(HttpClientThreads, ARefusedConnectionOrABadAddressFails) {
    // A bad address is reported like a refused connection, through the callback, since fetch()
    // expects exactly one call. No status was received, so the code is 0.
    for (std::string url : {"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusedPort()) + "/x",
                            std::string("ftp://127.0.0.1/file"), std::string("not a url")}) {
        SCOPED_TRACE(url);
        HttpRequest req;
        req.url = url;
        HttpResponse r = fetch(req);
        EXPECT_FALSE(r.succeed);
        EXPECT_EQ(r.responseCode, 0);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(HttpClientThreads, CallbacksRunOnTheEngineThreadDuringAFrame) {
    server.serve("/a", {200, "a"});
    auto engineThread = std::this_thread::get_id();
    bool ranInFrame = false, ranOnEngineThread = false, called = false;
    HttpRequest req;
    req.url = server.url("/a");
    req.callback = [&](const HttpResponse& r) {
        called = r.succeed;
        ranInFrame = inFrame;
        ranOnEngineThread = std::this_thread::get_id() == engineThread;
    };
    HttpClient::getInstance()->send(std::move(req));
    // Holds however fast the server answers: no frame has run yet, so the response cannot have
    // been delivered.
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_TRUE(ranInFrame);
    EXPECT_TRUE(ranOnEngineThread);
}

TEST_F(HttpClientThreads, AStalledRequestDoesNotHoldBackOthers) {
    server.serve("/slow", {200, "slow", 500});
    server.serve("/fast", {200, "fast"});
    std::vector<std::string> order;
    // The slow request goes first, so a client that took them one after the other would report
    // /slow before /fast.
    for (const char* path : {"/slow", "/fast"}) {
        HttpRequest req;
        req.url = server.url(path);
        req.tag = path;
        req.callback = [&](const HttpResponse& r) {
            order.push_back(r.tag + (r.succeed ? " ok" : " failed"));
        };
        HttpClient::getInstance()->send(std::move(req));
    }
    ASSERT_TRUE(pumpUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order[0], "/fast ok");
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order[1], "/slow ok");
}

TEST_F(HttpClientThreads, DestroyingTheClientMidTransferStopsAtOnceAndDropsTheCallback) {
    server.serve("/stall", {200, "never", 60000});
    bool called = false;
    HttpRequest req;
    req.url = server.url("/stall");
    // As long as the server's stall, so the request's own timeout cannot be what ends the transfer
    // within the 30 s checked below.
    req.totalTimeoutMs = 60000;
    req.callback = [&](const HttpResponse&) { called = true; };
    HttpClient::getInstance()->send(std::move(req));
    // Before the server has seen the request, destroying the client might only drop one still
    // waiting to be sent.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/stall") == 1; }));

    auto before = Clock::now();
    HttpClient::destroyInstance();
    // Well below the server's stall: the worker did not wait for the transfer.
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
    for (int i = 0; i < 10; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_FALSE(called);
}

TEST_F(HttpClientThreads, AResponseDeliveredAfterTheClientIsGoneIsDropped) {
    server.serve("/a", {200, "a"});
    bool called = false;
    HttpRequest req;
    req.url = server.url("/a");
    req.callback = [&](const HttpResponse&) { called = true; };
    HttpClient::getInstance()->send(std::move(req));
    // Let the worker finish and post without running the frame that would deliver it.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (server.requestCount("/a") == 0 && Clock::now() < deadline) std::this_thread::yield();
    // The count shows that the request arrived, not that the client has the reply, hence the extra
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HttpClient::destroyInstance();
    // No frame has run since send(), so a posted response is first reached here, when its client
    // is already gone.
    for (int i = 0; i < 5; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_FALSE(called);
}

}  // namespace
