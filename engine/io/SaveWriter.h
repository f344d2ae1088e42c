// SaveWriter: one background thread that replaces small files atomically
// (FileUtils::writeFileAtomically), one at a time, in the order they were
// queued, so that the engine thread never waits for a disk flush.
//
// Not here: merging writes, priorities, retrying. A caller that must know
// whether its file is on disk passes a completion (run on the writer thread)
// and retries itself.
//
//     SaveWriter::getInstance()->write(path, bytes, [](bool ok) { ... });
//     SaveWriter::getInstance()->waitFor(path);   // before reading or removing it
//     SaveWriter::getInstance()->flush();         // going to the background, ending, tests
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

class SaveWriter {
public:
    using Done = std::function<void(bool ok)>;

    static SaveWriter* getInstance();
    // Writes everything still queued, then stops the thread.
    static void destroyInstance();

    SaveWriter();
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Any thread: queues a replacement of `path` by `bytes`.
    void write(std::string path, std::vector<uint8_t> bytes, Done done = {});
    // Blocks until every write queued so far has finished.
    void flush();
    // Blocks until no queued write of `path` is left (cheap when there is none).
    void waitFor(const std::string& path);

private:
    struct Job {
        std::string path;
        std::vector<uint8_t> bytes;
        Done done;
    };
    void run();
    bool pendingFor(const std::string& path) const;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;  // a job was queued, or stop
    std::condition_variable m_idle;  // a job finished
    std::deque<Job> m_queue;
    std::string m_current;  // path being written now, empty when none
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace eng
