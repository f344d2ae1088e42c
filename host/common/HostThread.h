// HostThread: the host's own thread, on which it calls the game's inbound
// callbacks, as the platform's activity does. Tasks run one at a time in the
// order they fall due; a task may be given a delay (the desktop host answers
// a purchase a moment later, as a store would).
//
//     HostThread thread;
//     thread.post([] { setChargeGold(500); }, 0.8);   // in 0.8 s
//     thread.runAndWait([] { setChargePrices(p, n); }); // now, and wait for it
//     thread.waitIdle();                               // every task done
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

class HostThread {
public:
    HostThread();
    // Drops the tasks not yet started and joins the thread.
    ~HostThread();
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

    void post(std::function<void()> task, double delaySeconds = 0);
    // Runs `task` on the host thread after the tasks already due and waits for it.
    void runAndWait(std::function<void()> task);
    // Waits until no task is queued (delayed ones included) or running.
    void waitIdle();
    // Drops every task not yet started.
    void cancelPending();
    bool isHostThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Task {
        Clock::time_point due;
        unsigned long seq;
        std::function<void()> fn;
    };
    void loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<Task> m_tasks;
    unsigned long m_nextSeq = 0;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace host
