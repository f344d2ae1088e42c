// HttpClient: asynchronous GET requests with libcurl on one worker thread.
// The worker runs the transfers side by side (a curl multi handle); each
// response callback runs on the engine thread, posted to the director.
// Every request has a connect timeout, a total timeout and a body size
// limit (the transfer is aborted when the body grows past it); TLS
// certificates and host names are verified, against the CA certificates
// CaCertificates.h chooses; only http and https are allowed, redirects
// included. A request succeeds only for a complete transfer with a 2xx
// status. Every request sent gets exactly one callback, unless the client is
// destroyed first.
// Not here: POST, custom headers, cookies, caching.
//
//     HttpRequest req;
//     req.url = "https://example.org/policy.json";
//     req.callback = [](const HttpResponse& r) { if (r.succeed) use(r.data); };
//     HttpClient::getInstance()->send(std::move(req));
//
// Engine thread only (checked: ThreadCheck.h), but for the worker itself.
// Shut down with destroyInstance() before the director: it stops the worker
// at once (transfers in flight are abandoned) and joins it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

struct HttpResponse {
    bool succeed = false;       // transfer completed and status 200..299
    long responseCode = 0;      // 0 when no HTTP answer arrived
    std::vector<uint8_t> data;  // body (empty on failure)
    std::string error;          // reason when not succeeded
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
    // Stops the worker; callbacks not yet delivered are dropped.
    static void destroyInstance();

    // Engine thread. Queues the request; its callback runs on the engine thread later.
    void send(HttpRequest request);
    // Requests queued or in flight (responses not yet delivered).
    int pendingCount() const { return m_shared->pending.load(); }

    HttpClient();  // use getInstance()
    ~HttpClient();

private:
    // State that posted callbacks share with the client: a callback whose
    // client is gone finds its weak pointer expired and does nothing.
    struct Shared {
        std::atomic<int> pending{0};
    };
    struct Transfer;
    void workerLoop();
    void start(HttpRequest request);
    void finish(Transfer& transfer, int curlResult);
    static void applyCaSource(Transfer& transfer);

    std::shared_ptr<Shared> m_shared;
    std::mutex m_lock;
    std::deque<HttpRequest> m_queue;  // guarded by m_lock
    bool m_stop = false;              // guarded by m_lock
    void* m_multi = nullptr;          // CURLM*: the worker's; other threads only call curl_multi_wakeup
    std::vector<std::unique_ptr<Transfer>> m_active;  // worker thread only
    std::thread m_worker;
};

}  // namespace eng
