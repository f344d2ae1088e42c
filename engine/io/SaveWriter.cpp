/*
 * Callers append jobs to m_queue, and run() takes them from the front on its own thread, writes
 * each one and calls its completion. The queue, m_busy, m_current and m_stop are shared under
 * m_lock, which is released during the write. m_wake carries news to the writer, m_idle carries it
 * back to flush() and waitFor().
 */
#include "engine/io/SaveWriter.h"

#include <memory>

#include "engine/io/FileUtils.h"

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

void SaveWriter::destroyInstance() {
    std::unique_ptr<SaveWriter> dying;
    {
        std::lock_guard<std::mutex> guard(g_instanceLock);
        dying = std::move(g_instance);
    }
    // The destructor drains the queue outside the instance lock, so that a
    // completion may still queue or look up the writer without deadlock.
}

// m_thread is declared last, so the lock, conditions and queue already exist when run() starts.
SaveWriter::SaveWriter() : m_thread([this] { run(); }) {}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SaveWriter::write(std::string path, std::vector<uint8_t> bytes, Done done) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(Job{std::move(path), std::move(bytes), std::move(done)});
    }
    m_wake.notify_one();
}

void SaveWriter::flush() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [this] { return m_queue.empty() && !m_busy; });
}

// The caller must hold m_lock. The job being written has already left the queue, so m_current is
// checked too.
bool SaveWriter::pendingFor(const std::string& path) const {
    if (m_busy && m_current == path) return true;
    for (const Job& job : m_queue)
        if (job.path == path) return true;
    return false;
}

void SaveWriter::waitFor(const std::string& path) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [&] { return !pendingFor(path); });
}

void SaveWriter::run() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
        // Stopping still writes what was queued: nothing the game saved is dropped.
        if (m_queue.empty()) return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        m_current = job.path;
        guard.unlock();
        const bool ok = FileUtils::writeFileAtomically(job.path, job.bytes.data(), job.bytes.size());
        // Runs without the lock but with m_busy still set, so flush() returns only after the
        // completion has. A completion must therefore not call flush(), which would wait for
        // itself.
        if (job.done) job.done(ok);
        guard.lock();
        m_busy = false;
        m_current.clear();
        m_idle.notify_all();
    }
}

}  // namespace eng
