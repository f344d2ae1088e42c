// SaveWriter: one background thread that replaces small files atomically
// (FileUtils::writeFileAtomically), so that the engine thread never waits
// for a disk flush.
//
// - Writes of one file coalesce: a write queued while an older one of the
//   same file still waits replaces that one's bytes (keeping its place), so
//   a flood of saves of one file costs one write per turn of the queue.
// - A write that fails keeps its bytes: the file counts as unsaved until a
//   later write of it, or retryFailed(), puts them on disk. Nothing is
//   retried on its own; the game decides when (a timer, the next change,
//   going to the background, the end).
// - The latest bytes not yet on disk can be read back (unsaved()), so that a
//   reader sees what the game saved, not an older file, without waiting.
// - Completions come back on the engine thread: whenWritten() posts its
//   answer to the director once the file's writes are over, so the engine
//   thread learns it without waiting (nor polling).
// - Waits are bounded: flush() and the end give up after a time limit and
//   say so; what is left is named in the log, and the file on disk stays the
//   old whole one (writes are atomic).
//
// Not here: priorities, scheduling retries.
//
//     SaveWriter::getInstance()->write(path, bytes);
//     SaveWriter::getInstance()->unsaved(path, &bytes);   // before reading it
//     SaveWriter::getInstance()->forget(path);            // before removing it
//     SaveWriter::getInstance()->flush();                 // background, tests
//     SaveWriter::getInstance()->whenWritten(path, [](bool saved) { ... });  // engine thread, later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

class SaveWriter {
public:
    // How long a pause, an end or a test's flush waits for the queue.
    static constexpr std::chrono::milliseconds kFlushLimit{1000};

    static SaveWriter* getInstance();
    // Any thread: whether an instance exists (a removal at the end need not make one).
    static bool hasInstance();
    // Writes what it can within kFlushLimit (retrying failed files once),
    // names in the log every file left unsaved, then stops the thread.
    static void destroyInstance();

    SaveWriter();
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Any thread: queues a replacement of `path` by `bytes`.
    void write(std::string path, std::vector<uint8_t> bytes);
    // Blocks until every write queued before the call has been tried, at
    // most `limit`. True when nothing queued before the call is left waiting
    // and no file has a failed write.
    bool flush(std::chrono::milliseconds limit = kFlushLimit);
    // Blocks until `path` has no write left to make, at most `limit`; true
    // when its latest bytes are on disk.
    bool waitFor(const std::string& path, std::chrono::milliseconds limit = kFlushLimit);
    // Any thread: once `path` has no write left to make, `done` runs on the
    // engine thread (posted to the director), told whether its latest bytes
    // are on disk. With no write left now it is posted at once; a forget()
    // of the path answers false. At the end, answers not yet posted are
    // dropped with the writer.
    void whenWritten(const std::string& path, std::function<void(bool saved)> done);
    // Queues again the last bytes of every file whose write failed.
    void retryFailed();
    // The latest bytes of `path` not yet on disk (queued, being written or
    // failed); false when the file on disk is the latest.
    bool unsaved(const std::string& path, std::vector<uint8_t>* bytes = nullptr) const;
    // Drops every write of `path` not yet made and waits for the one being
    // made (a removal of the file must not be undone by a late write).
    void forget(const std::string& path);

    // Files whose last write failed and that nothing has written since.
    std::vector<std::string> failedFiles() const;
    // Files queued, being written or failed.
    std::vector<std::string> unsavedFiles() const;

private:
    struct Job {
        std::string path;
        std::vector<uint8_t> bytes;
        uint64_t seq = 0;  // when it was first queued; a coalesced write keeps the place
    };
    void run();
    void queueLocked(std::string path, std::vector<uint8_t> bytes);
    std::vector<std::string> unsavedLocked() const;
    bool pendingLocked(const std::string& path) const;
    // Posts the answers waiting for `path` when it has no write left.
    void answerWaitersLocked(const std::string& path);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;  // a job was queued, or stop
    std::condition_variable m_idle;  // a job finished
    std::deque<Job> m_queue;
    Job m_current;  // being written; path empty when none
    std::map<std::string, std::vector<uint8_t>> m_failed;
    std::map<std::string, std::vector<std::function<void(bool)>>> m_waiters;  // whenWritten, by path
    uint64_t m_seq = 0;
    bool m_stop = false;
    bool m_stopped = false;  // the thread has left its loop
    std::thread m_thread;
};

}  // namespace eng
