#include "engine/io/SaveWriter.h"

#include <algorithm>
#include <memory>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/ThreadCheck.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {
std::mutex g_instanceLock;
std::unique_ptr<SaveWriter> g_instance;
}  // namespace

SaveWriter* SaveWriter::getInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance) g_instance = std::make_unique<SaveWriter>();
    return g_instance.get();
}

bool SaveWriter::hasInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    return g_instance != nullptr;
}

void SaveWriter::destroyInstance() {
    std::unique_ptr<SaveWriter> dying;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        dying = std::move(g_instance);
    }
    if (!dying) return;
    // A file that failed a moment ago may take its bytes now (space freed).
    dying->retryFailed();
    if (!dying->flush()) {
        for (const std::string& path : dying->unsavedFiles())
            logf(LogLevel::Error, "SaveWriter",
                 "not saved at the end (the file on disk is the older one): %s", path.c_str());
    }
    {
        std::lock_guard<std::mutex> guard(dying->m_lock);
        dying->m_queue.clear();  // named above; the end does not wait for them
        dying->m_stop = true;
    }
    dying->m_wake.notify_all();
    std::unique_lock<std::mutex> guard(dying->m_lock);
    if (!dying->m_idle.wait_for(guard, kFlushLimit, [&] { return dying->m_stopped; })) {
        // A write hangs in the kernel (a dead network disk): the thread and
        // its writer are left to the process's end rather than waited for.
        guard.unlock();
        dying->m_thread.detach();
        dying.release();
        return;
    }
    guard.unlock();
    // The destructor joins the thread, which has left its loop.
}

SaveWriter::SaveWriter()
    : m_thread([this] {
          markSaveWriterThread();
          run();
      }) {}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SaveWriter::queueLocked(std::string path, std::vector<uint8_t> bytes) {
    for (Job& job : m_queue) {
        if (job.path == path) {
            job.bytes = std::move(bytes);
            return;
        }
    }
    m_queue.push_back(Job{std::move(path), std::move(bytes), ++m_seq});
}

void SaveWriter::write(std::string path, std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        queueLocked(std::move(path), std::move(bytes));
    }
    m_wake.notify_one();
}

bool SaveWriter::flush(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(m_lock);
    const uint64_t last = m_seq;
    // The queue is in the order of first queueing, so only its head can be older than the call.
    const bool done = m_idle.wait_for(guard, limit, [&] {
        const bool queued = !m_queue.empty() && m_queue.front().seq <= last;
        const bool writing = !m_current.path.empty() && m_current.seq <= last;
        return !queued && !writing;
    });
    return done && m_failed.empty();
}

bool SaveWriter::pendingLocked(const std::string& path) const {
    if (m_current.path == path) return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Job& job) { return job.path == path; });
}

bool SaveWriter::waitFor(const std::string& path, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(m_lock);
    const bool done = m_idle.wait_for(guard, limit, [&] { return !pendingLocked(path); });
    return done && m_failed.count(path) == 0;
}

void SaveWriter::whenWritten(const std::string& path, std::function<void(bool saved)> done) {
    if (!done) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_waiters[path].push_back(std::move(done));
    answerWaitersLocked(path);
}

void SaveWriter::answerWaitersLocked(const std::string& path) {
    if (pendingLocked(path)) return;
    auto waiting = m_waiters.find(path);
    if (waiting == m_waiters.end()) return;
    const bool saved = m_failed.count(path) == 0;
    for (auto& done : waiting->second)
        Director::postToEngine([done = std::move(done), saved] { done(saved); });
    m_waiters.erase(waiting);
}

void SaveWriter::retryFailed() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A file with a write queued or being made gets newer bytes from it.
        for (const auto& [path, bytes] : m_failed)
            if (!pendingLocked(path)) queueLocked(path, bytes);
    }
    m_wake.notify_one();
}

bool SaveWriter::unsaved(const std::string& path, std::vector<uint8_t>* bytes) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::vector<uint8_t>* latest = nullptr;
    // Newest first: a queued write, then the one being written, then a failed one.
    for (const Job& job : m_queue)
        if (job.path == path) latest = &job.bytes;
    if (!latest && m_current.path == path) latest = &m_current.bytes;
    if (!latest) {
        auto failed = m_failed.find(path);
        if (failed != m_failed.end()) latest = &failed->second;
    }
    if (latest && bytes) *bytes = *latest;
    return latest != nullptr;
}

void SaveWriter::forget(const std::string& path) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_failed.erase(path);
    for (auto it = m_queue.begin(); it != m_queue.end();) it = it->path == path ? m_queue.erase(it) : it + 1;
    // One write is small; the removal waits for it rather than racing it.
    m_idle.wait(guard, [&] { return m_current.path != path; });
    m_failed.erase(path);
    // Whoever waits for the file learns that its bytes will not be written.
    auto waiting = m_waiters.find(path);
    if (waiting == m_waiters.end()) return;
    for (auto& done : waiting->second) Director::postToEngine([done = std::move(done)] { done(false); });
    m_waiters.erase(waiting);
}

std::vector<std::string> SaveWriter::failedFiles() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> out;
    for (const auto& entry : m_failed) out.push_back(entry.first);
    return out;
}

std::vector<std::string> SaveWriter::unsavedLocked() const {
    std::set<std::string> out;
    if (!m_current.path.empty()) out.insert(m_current.path);
    for (const Job& job : m_queue) out.insert(job.path);
    for (const auto& entry : m_failed) out.insert(entry.first);
    return std::vector<std::string>(out.begin(), out.end());
}

std::vector<std::string> SaveWriter::unsavedFiles() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return unsavedLocked();
}

void SaveWriter::run() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
        // Stopping still writes what was queued: nothing the game saved is dropped.
        if (m_queue.empty()) break;
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        guard.unlock();
        const bool ok =
            FileUtils::writeFileAtomically(m_current.path, m_current.bytes.data(), m_current.bytes.size());
        guard.lock();
        // A failure keeps the bytes until a later write of the file succeeds.
        if (ok) {
            m_failed.erase(m_current.path);
        } else {
            m_failed[m_current.path] = std::move(m_current.bytes);
        }
        const std::string written = std::move(m_current.path);
        m_current = Job{};
        answerWaitersLocked(written);
        m_idle.notify_all();
    }
    m_stopped = true;
    m_idle.notify_all();
}

}  // namespace eng
