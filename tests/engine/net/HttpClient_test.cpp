// HttpClient against a real server on 127.0.0.1: status codes, timeouts,
// body limits, refused connections, delivery on the engine thread and a
// shutdown in the middle of a transfer; HTTPS against a test CA.
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "engine/base/Log.h"
#include "engine/net/CaCertificates.h"
#include "engine/scene/Director.h"
#include "engine/scene/EngineLifecycle.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

using eng::Director;
using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using testsupport::LoopbackHttpServer;

namespace {

using Clock = std::chrono::steady_clock;

// posix_spawnp() takes the child's environment as an argument; passing this on gives python3 the
// same variables as the test process.
extern "C" char** environ;

// Runs a shell command; true when it succeeded.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The first line a shell command prints ("" when it fails).
std::string firstLine(const std::string& command) {
    std::string line;
    if (FILE* out = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        // One fgets() call reads at most 255 characters and stops after the first newline, so
        // later output is ignored. A command that prints nothing leaves the line empty.
        if (std::fgets(buffer, sizeof buffer, out)) line = buffer;
        pclose(out);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// A test CA and a certificate for 127.0.0.1 that it signed, made with openssl.
class TestCertificates {
public:
    // Runs three openssl steps in the order their files need: a self-signed CA, then the server's
    // key and signing request, then the certificate the CA signs. The && chain stops at the first
    // failure and leaves `made` false, which tests check before they use the paths. Paths are
    // joined by plain concatenation, so dir.path() must end with a slash.
    TestCertificates() {
        const std::string d = dir.path();
        caCert = d + "ca.pem";
        serverCert = d + "server.pem";
        serverKey = d + "server.key";
        std::ofstream(d + "server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
        made = run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Quillora Test CA' -keyout " +
                   d + "ca.key -out " + caCert) &&
               run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + serverKey + " -out " +
                   d + "server.csr") &&
               run("openssl x509 -req -days 2 -in " + d + "server.csr -CA " + caCert + " -CAkey " + d +
                   "ca.key -CAcreateserial -extfile " + d + "server.ext -out " + serverCert);
    }

    // A new folder holding only the CA certificate, named by its subject hash
    // as OpenSSL's lookup ("-subject_hash") or Android's store
    // ("-subject_hash_old") names it; "" when openssl fails.
    std::string folderWithCa(const std::string& name, const std::string& hashOption) {
        // The ".0" suffix is the counter OpenSSL adds to tell certificates with the same hash
        // apart; with one certificate in the folder it is 0. Each call needs its own `name`, or
        // two hash styles would end up in one folder.
        const std::string folder = dir.path() + name + "/";
        const std::string hash = firstLine("openssl x509 -noout " + hashOption + " -in " + caCert);
        if (hash.empty() || !run("mkdir -p " + folder + " && cp " + caCert + " " + folder + hash + ".0"))
            return "";
        return folder;
    }

    testsupport::TempDir dir;
    std::string caCert, serverCert, serverKey;
    bool made = false;
};

// An HTTPS server on 127.0.0.1 (python3's ssl module) with the given
// certificate, answering 200 "ok" to every GET.
class LoopbackHttpsServer {
public:
    // Starts the script as a child process with its stdout on a pipe and blocks until it prints
    // its port. The script binds port 0, so the system picks a free one, and prints only once the
    // socket is listening, so a client can connect as soon as the constructor returns. The
    // explicit flush matters because piped output is buffered and serve_forever() does not return.
    LoopbackHttpsServer(const std::string& cert, const std::string& key) {
        std::string script =
            "import http.server, ssl, sys\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def do_GET(self):\n"
            "        self.send_response(200); self.send_header('Content-Length', '2'); self.end_headers()\n"
            "        self.wfile.write(b'ok')\n"
            "    def log_message(self, *a): pass\n"
            "srv = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
            "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "ctx.load_cert_chain(sys.argv[1], sys.argv[2])\n"
            "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
            "print(srv.server_address[1], flush=True)\n"
            "srv.serve_forever()\n";
        int out[2];
        // Leaving here keeps m_pid at -1, so port() reports 0 and the destructor has nothing to
        // stop.
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {"python3", "-c", script, cert, key};
        // These pointers refer into the strings of `args`, which must stay unchanged until the
        // spawn call returns. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawnp() returns an error number instead of setting errno, and m_pid is not
        // dependable after a failure, hence the reset to -1.
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its write end before reading. Otherwise a child that exits without
        // printing a port would never cause end of file, and fscanf() would wait forever.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        if (f && std::fscanf(f, "%d", &m_port) != 1) m_port = 0;
        // Closing the stream also closes out[0], the descriptor it was opened on.
        if (f) std::fclose(f);
    }
    ~LoopbackHttpsServer() {
        // The check matters beyond skipping work: kill() with -1 would signal every process this
        // user may signal. waitpid() then reaps the child so that no zombie remains.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // 0 stands for a server that did not start, whether the spawn failed or no port was read;
    // tests assert on it before sending requests.
    int port() const { return m_pid > 0 ? m_port : 0; }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port()) + path;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

class HttpClientThreads : public ::testing::Test {
protected:
    void SetUp() override { eng::shutDownEngine(); }
    void TearDown() override {
        eng::shutDownEngine();
        // Puts back an empty source, so that folders or bundles set by one test do not decide whom
        // the next one trusts.
        eng::setCaCertificates({});
    }

    // Steps engine frames until `done` holds; false after `seconds` of wall time.
    template <class Pred>
    bool pumpUntil(Pred done, double seconds = 10) {
        // The condition is tested before the first frame, so one that already holds runs no frame.
        // The deadline is checked only between frames and follows the steady clock, not the 1/60 s
        // steps handed to the engine, which pass about every millisecond here.
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            // Set only around mainLoop(), so a callback that reads it can tell whether it was
            // called from within a frame.
            inFrame = true;
            Director::getInstance()->mainLoop(1.0f / 60);
            inFrame = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Sends one request and waits for its response.
    HttpResponse fetch(HttpRequest req) {
        HttpResponse got;
        int calls = 0;
        // Replaces any callback the caller set. `req` is a by-value copy, so moving it into send()
        // leaves the caller's request, including its url, usable afterwards.
        req.callback = [&](const HttpResponse& r) {
            got = r;
            ++calls;
        };
        HttpClient::getInstance()->send(std::move(req));
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning HttpResponse cannot do.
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
    // 0 means that the response code is not checked for this case.
    long code;
    std::string body;
};

TEST_F(HttpClientThreads, ResponsesFromALoopbackServer) {
    const std::string big(5000, 'b');
    // `big` has 5000 bytes: a limit of 5000 accepts it and 4999 refuses it. Without an announced
    // length the excess shows only while the body arrives, after the status, so that case still
    // expects code 200. The stalling reply waits 5000 ms against a total timeout of 200 ms.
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
        // The reply is registered for the bare path while the request carries a query, so a URL
        // with a query is covered too.
        req.url = server.url("/case?attempt=1");
        req.tag = c.name;
        req.maxBodyBytes = c.maxBodyBytes;
        req.totalTimeoutMs = c.totalTimeoutMs;
        HttpResponse r = fetch(req);
        EXPECT_EQ(r.succeed, c.succeed) << r.error;
        if (c.code) {
            EXPECT_EQ(r.responseCode, c.code);
        }
        // Failed cases expect an empty body even where the server sent one, such as "missing page"
        // with the 404.
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), c.body);
        EXPECT_EQ(r.tag, c.name);
        EXPECT_EQ(r.error.empty(), c.succeed) << r.error;
    }
}

TEST_F(HttpClientThreads, ARefusedConnectionOrABadAddressFails) {
    for (std::string url : {"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusedPort()) + "/x",
                            std::string("ftp://127.0.0.1/file"), std::string("not a url")}) {
        SCOPED_TRACE(url);
        HttpRequest req;
        req.url = url;
        HttpResponse r = fetch(req);
        EXPECT_FALSE(r.succeed);
        // None of these attempts gets as far as an HTTP status, so the code stays 0.
        EXPECT_EQ(r.responseCode, 0);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(HttpClientThreads, ACertificateOfAnUnknownCaIsRefusedByDefault) {
    TestCertificates certs;
    ASSERT_TRUE(certs.made) << "openssl could not make the test certificates";
    LoopbackHttpsServer https(certs.serverCert, certs.serverKey);
    ASSERT_NE(https.port(), 0) << "python3 could not run an HTTPS server";
    HttpRequest req;
    req.url = https.url("/policy.json");
    HttpResponse r = fetch(req);
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.responseCode, 0);
    // Checking the reason tells a refused certificate from other failures that also give code 0,
    // such as a refused connection.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

// Where the CA certificates come from: a folder in OpenSSL's hashed layout, a
// folder in Android's (old hash names, as /system/etc/security/cacerts), an
// app's bundle; a source without the test CA refuses the server, and the
// reason is logged.
TEST_F(HttpClientThreads, TheServerIsTrustedExactlyWhenTheCaSourceHoldsItsCa) {
    TestCertificates certs;
    ASSERT_TRUE(certs.made) << "openssl could not make the test certificates";
    TestCertificates other;  // another CA, which did not sign the server's certificate
    ASSERT_TRUE(other.made);
    LoopbackHttpsServer https(certs.serverCert, certs.serverKey);
    ASSERT_NE(https.port(), 0) << "python3 could not run an HTTPS server";
    const std::string hashed = certs.folderWithCa("hashed", "-subject_hash");
    const std::string android = certs.folderWithCa("android", "-subject_hash_old");
    const std::string otherHashed = other.folderWithCa("hashed", "-subject_hash");
    ASSERT_FALSE(hashed.empty() || android.empty() || otherHashed.empty());
    struct Case {
        const char* name;
        eng::CaCertificates source;
        bool trusted;
    };
    // Each source is a bundle file followed by a folder. The last case pairs a bundle lacking the
    // CA with the folder that the first case trusts, so a refusal there shows that the folder was
    // not consulted.
    const Case cases[] = {
        {"the CA in a hashed folder", {"", hashed}, true},
        {"the CA in a folder named as Android's store", {"", android}, true},
        {"a folder without the CA", {"", otherHashed}, false},
        {"an app's bundle with the CA", {certs.caCert, ""}, true},
        {"an app's bundle without the CA, which replaces the folder", {other.caCert, hashed}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client is not destroyed between cases, so a new source has to take effect for the
        // next request of a running client.
        eng::setCaCertificates(c.source);
        std::vector<std::string> lines;
        eng::setLogSink([&](eng::LogLevel, const std::string& tag, const std::string& msg) {
            if (tag == "HttpClient") lines.push_back(msg);
        });
        HttpRequest req;
        req.url = https.url("/policy.json");
        HttpResponse r = fetch(req);
        // The sink refers to `lines`, which ends with this loop pass, so it is removed before
        // then.
        eng::setLogSink(nullptr);
        EXPECT_EQ(r.succeed, c.trusted) << r.error;
        if (c.trusted) {
            EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "ok");
        } else {
            EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
            const std::string logged = "GET " + req.url + " failed: " + r.error;
            EXPECT_NE(std::find(lines.begin(), lines.end(), logged), lines.end()) << "not logged: " << logged;
        }
    }
}

TEST_F(HttpClientThreads, CallbacksRunOnTheEngineThreadDuringAFrame) {
    server.serve("/a", {200, "a"});
    auto engineThread = std::this_thread::get_id();
    bool ranInFrame = false, ranOnEngineThread = false, called = false;
    HttpRequest req;
    req.url = server.url("/a");
    req.callback = [&](const HttpResponse& r) {
        // Only a successful response ends the wait below; a failed one lets it run into the
        // deadline.
        called = r.succeed;
        ranInFrame = inFrame;
        ranOnEngineThread = std::this_thread::get_id() == engineThread;
    };
    HttpClient::getInstance()->send(std::move(req));
    // No frame has run since send(), so the request still counts as pending even if its transfer
    // is already over.
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_TRUE(ranInFrame);
    EXPECT_TRUE(ranOnEngineThread);
}

TEST_F(HttpClientThreads, AStalledRequestDoesNotHoldBackOthers) {
    server.serve("/slow", {200, "slow", 500});
    server.serve("/fast", {200, "fast"});
    std::vector<std::string> order;
    // The slow request goes first on purpose: if requests were handled one after another, "/slow
    // ok" would be delivered first.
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
    req.totalTimeoutMs = 60000;
    req.callback = [&](const HttpResponse&) { called = true; };
    HttpClient::getInstance()->send(std::move(req));
    // Waits until the server has seen the request, so the client is destroyed during a transfer
    // and not before it began.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/stall") == 1; }));

    auto before = Clock::now();
    HttpClient::destroyInstance();
    // Well below the server's stall: the worker did not wait for the transfer.
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
    // These frames give a callback that was wrongly left queued the chance to run and be noticed.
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
    // The request count shows that the server got the request, not that the client has the reply;
    // the pause leaves time for the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HttpClient::destroyInstance();
    for (int i = 0; i < 5; ++i) Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_FALSE(called);
}

}  // namespace
