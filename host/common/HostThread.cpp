/*
 * Runs posted tasks on one worker thread, picking the earliest due each time. Callers and the
 * worker share the task list and flags under m_lock; m_wake tells the worker that the list or
 * m_stop changed, m_idle tells waitIdle to check again whether the work is done.
 */
#include "host/common/HostThread.h"

#include <algorithm>
#include <future>

namespace host {

// m_thread is declared last, so the lock, conditions and flags exist before loop() uses them.
HostThread::HostThread() : m_thread([this] { loop(); }) {}

HostThread::~HostThread() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void HostThread::post(std::function<void()> task, double delaySeconds) {
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(std::max(0.0, delaySeconds)));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop) return;
        m_tasks.push_back(Task{due, m_nextSeq++, std::move(task)});
    }
    m_wake.notify_all();
}

void HostThread::runAndWait(std::function<void()> task) {
    // On the host thread itself, waiting would block the very thread that has to run the task.
    if (isHostThread()) {
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post([&task, &done] {
        task();
        done.set_value();
    });
    finished.wait();
}

void HostThread::waitIdle() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this] { return (m_tasks.empty() && !m_running) || m_stop; });
}

void HostThread::cancelPending() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_tasks.clear();
    }
    m_idle.notify_all();
}

void HostThread::loop() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        if (m_tasks.empty()) {
            m_idle.notify_all();
            m_wake.wait(lock);
            continue;
        }
        // seq breaks ties, so tasks with equal due times run in the order they were posted.
        auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (next->due > Clock::now()) {
            // A copy: a post() while waiting may move the tasks (and `next`'s time) elsewhere.
            const Clock::time_point due = next->due;
            m_wake.wait_until(lock, due);
            continue;
        }
        std::function<void()> fn = std::move(next->fn);
        m_tasks.erase(next);
        m_running = true;
        // Unlocked while the task runs, so that it can post tasks itself; m_running keeps waitIdle
        // waiting meanwhile.
        lock.unlock();
        fn();
        lock.lock();
        m_running = false;
    }
    m_idle.notify_all();
}

}  // namespace host
