// LoopbackHttpServer: a real HTTP/1.1 server on 127.0.0.1 for tests of code
// that talks HTTP. It listens on a free port chosen by the system and answers
// each connection on its own thread with the reply set for the request's
// path (the query is ignored), or 404 "not found" for other paths. One
// request per connection; the connection is closed after the reply.
//
//     LoopbackHttpServer server;
//     server.serve("/policy.json", {200, "{\"version\": 3}"});
//     server.serve("/slow", {200, "late", /*delayMs=*/5000});       // accepts, then stalls
//     request.url = server.url("/policy.json");                   // "http://127.0.0.1:PORT/policy.json"
//
// The destructor stops at once, also in the middle of a delay, and joins its threads.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        int delayMs = 0;                // time between reading the request and answering
        bool sendContentLength = true;  // false: the body ends when the connection closes
    };

    LoopbackHttpServer();  // throws std::runtime_error when it cannot listen
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Sets (or replaces) the reply for `path` ("/a/b.json"). Any thread.
    void serve(const std::string& path, Reply reply);
    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    // Requests received so far for `path` (read completely, before any delay).
    int requestCount(const std::string& path) const;

    // A loopback port on which nothing listens, so connecting is refused.
    static int refusedPort();

private:
    void acceptLoop();
    void handle(int fd);
    // Waits up to `ms` for `fd` to be ready (or just sleeps when fd < 0); false when stopping.
    bool waitFor(int fd, short events, int ms) const;

    int m_listenFd = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_lock;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_counts;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace testsupport
