// HttpClient: asynchronous GET requests with libcurl on one worker thread.
// The response callback runs on the engine thread (posted to the director).
// Every request has a connect timeout, a total timeout and a body size
// limit; TLS certificates and host names are verified. Not here: POST,
// cookies, caching.
//
//     HttpRequest req;
//     req.url = "https://example.org/policy.json";
//     req.callback = [](const HttpResponse& r) { if (r.succeed) use(r.data); };
//     HttpClient::getInstance()->send(std::move(req));
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

struct HttpResponse {
    bool succeed = false;      // transfer completed and status 200..299
    long responseCode = 0;     // 0 when no HTTP answer arrived
    std::vector<uint8_t> data; // body (empty on failure)
    std::string error;         // reason when not succeeded
    std::string tag;
};

struct HttpRequest {
    std::string url;
    std::function<void(const HttpResponse&)> callback;
    std::string tag;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    size_t maxBodyBytes = 8u << 20;
};

class HttpClient {
public:
    static HttpClient* getInstance();
    // Stops the worker; pending callbacks are dropped.
    static void destroyInstance();

    void send(HttpRequest request);
    // Requests queued or in flight (responses not yet delivered).
    int pendingCount() const { return m_pending.load(); }

private:
    HttpClient();
    ~HttpClient();
    void workerLoop();

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<HttpRequest> m_queue;
    bool m_stop = false;
    std::atomic<int> m_pending{0};
    std::thread m_worker;
};

}  // namespace eng
