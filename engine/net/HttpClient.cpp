// HttpClient: one worker thread drives a curl multi handle. send() queues a
// request and wakes the worker; the worker starts queued transfers, runs
// them, and posts each finished response to the engine thread's director.
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/net/CaCertificates.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {

// Touched by getInstance and destroyInstance alone, both on the engine thread, so it needs no
// lock. After destroyInstance the next getInstance builds a new client with its own worker.
std::unique_ptr<HttpClient> g_instance;
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 5;
constexpr long kMaxConnections = 8;

CURLM* multiOf(void* p) {
    return static_cast<CURLM*>(p);
}

}  // namespace

// One GET from start to finish. libcurl holds raw pointers into it (the write callback's user
// pointer, errorText, the certificate bytes), so it lives on the heap and must not move: when
// m_active grows, only the unique_ptrs move.
struct HttpClient::Transfer {
    HttpRequest request;
    CURL* easy = nullptr;
    std::vector<uint8_t> body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
    CaSource ca;  // kept for the transfer: libcurl reads the strings when it connects

    // The easy handle must already be out of the multi handle here. Members outlive this body, so
    // errorText and ca are still valid during the cleanup.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }

    // Appends a piece of the body; returning less than given makes libcurl abort the transfer.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // body never exceeds the limit, so the subtraction cannot wrap, whereas adding n to the
        // size could. With a limit of 100 and 90 bytes held, a piece of 10 fits and one of 11
        // aborts.
        if (n > t->request.maxBodyBytes - t->body.size()) {
            t->tooLarge = true;
            return 0;
        }
        t->body.insert(t->body.end(), data, data + n);
        return n;
    }
};

HttpClient* HttpClient::getInstance() {
    ENG_ENGINE_THREAD_ONLY();
    if (!g_instance) g_instance = std::make_unique<HttpClient>();
    return g_instance.get();
}

void HttpClient::destroyInstance() {
    ENG_ENGINE_THREAD_ONLY();
    g_instance.reset();
}

HttpClient::HttpClient() : m_shared(std::make_shared<Shared>()) {
    // libcurl's global setup runs once per process, even when the client is destroyed and created
    // again.
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxConnections);
    m_multi = multi;
    // Started last, because the loop reads m_multi at once.
    m_worker = std::thread([this] { workerLoop(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    // Without the wakeup the worker could sleep up to a second in its poll before seeing m_stop.
    // The join comes before the cleanup because the worker uses the multi handle until it returns.
    curl_multi_wakeup(multiOf(m_multi));
    m_worker.join();
    curl_multi_cleanup(multiOf(m_multi));
}

void HttpClient::send(HttpRequest request) {
    ENG_ENGINE_THREAD_ONLY();
    // Counted from here until the posted callback runs on the engine thread, so a finished but
    // undelivered response still counts as pending.
    m_shared->pending.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(request));
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so a
    // request queued just after the swap does not wait out the timeout.
    curl_multi_wakeup(multiOf(m_multi));
}

void HttpClient::workerLoop() {
    CURLM* multi = multiOf(m_multi);
    for (;;) {
        std::deque<HttpRequest> incoming;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stop) break;
            // Taking the whole queue in one swap keeps the lock short: send() does not wait while
            // handles are set up.
            incoming.swap(m_queue);
        }
        for (auto& q : incoming) start(std::move(q));

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Handle and result are copied out first: removing the handle invalidates msg.
            CURL* easy = msg->easy_handle;
            CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, easy);
            for (auto it = m_active.begin(); it != m_active.end(); ++it) {
                if ((*it)->easy != easy) continue;
                // finish moves the body and callback out of the transfer, so it must run before
                // the erase that destroys it.
                finish(**it, result);
                m_active.erase(it);
                break;
            }
        }
        // Sleeps until a socket is ready, a curl timer (timeouts) expires or send()/stop wakes us.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stopping: transfers in flight and queued requests are dropped without callbacks.
    for (auto& t : m_active) curl_multi_remove_handle(multi, t->easy);
    m_active.clear();
}

// A setup failure also goes through finish, so the request still gets its callback.
void HttpClient::start(HttpRequest request) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->easy = curl_easy_init();
    if (!t->easy) {
        finish(*t, CURLE_OUT_OF_MEMORY);
        return;
    }
    const HttpRequest& r = t->request;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for timeouts, which is unsafe in a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // Zero would mean "no limit" to libcurl: every request keeps a limit.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, r.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, r.totalTimeoutMs));
    // Refuses early when the announced length is already too large.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    applyCaSource(*t);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    CURLMcode added = curl_multi_add_handle(multiOf(m_multi), e);
    if (added != CURLM_OK) {
        // finish prefers errorText to the generic text for the code, so the multi handle's own
        // reason is reported.
        std::snprintf(t->errorText, sizeof t->errorText, "%s", curl_multi_strerror(added));
        finish(*t, CURLE_FAILED_INIT);
        return;
    }
    m_active.push_back(std::move(t));
}

void HttpClient::applyCaSource(Transfer& t) {
    t.ca = caSource();
    CURL* e = t.easy;
    if (!t.ca.bundleFile.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, t.ca.bundleFile.c_str());
        // Clears any built-in certificate path, which would otherwise count beside the bundle.
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    } else if (!t.ca.directory.empty()) {
        // No bundle: a default compiled into libcurl may not exist on the device.
        curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(e, CURLOPT_CAPATH, t.ca.directory.c_str());
        if (t.ca.directoryPem) {
            // NOCOPY leaves the bytes in directoryPem. The shared pointer in t.ca keeps them alive
            // until the transfer ends, even if setCaCertificates changes the source meanwhile.
            curl_blob blob{const_cast<char*>(t.ca.directoryPem->data()), t.ca.directoryPem->size(),
                           CURL_BLOB_NOCOPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
}

// Runs on the worker, once per transfer. The order of the cases matters: an oversized body also
// arrives as a libcurl error, so it is tested before the general one. A complete transfer with
// status 404 reaches the last case and gives "HTTP status 404" with empty data.
void HttpClient::finish(Transfer& t, int curlResult) {
    HttpResponse response;
    response.tag = t.request.tag;
    long code = 0;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    response.responseCode = code;
    auto result = static_cast<CURLcode>(curlResult);
    if (result == CURLE_OK && code >= 200 && code < 300) {
        response.succeed = true;
        response.data = std::move(t.body);
    } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.error = "response body larger than " + std::to_string(t.request.maxBodyBytes) + " bytes";
    } else if (result != CURLE_OK) {
        response.error = t.errorText[0] ? t.errorText : curl_easy_strerror(result);
    } else {
        response.error = "HTTP status " + std::to_string(code);
    }
    if (!response.succeed) {
        logf(LogLevel::Info, "HttpClient", "GET %s failed: %s", t.request.url.c_str(),
             response.error.c_str());
    }

    std::weak_ptr<Shared> weak = m_shared;
    Director::postToEngine([weak, callback = std::move(t.request.callback), response = std::move(response)] {
        std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) return;  // the client was destroyed: its callbacks are dropped
        // Lowered before the callback, so pendingCount() called inside it no longer includes this
        // request.
        shared->pending.fetch_sub(1);
        if (callback) callback(response);
    });
}

}  // namespace eng
