// Worker: threads that run work and post its completion (see Worker.h).
#include "engine/scene/Worker.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/ThreadPriority.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {

struct Started {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> returned;  // the work and the post of its completion are over
};

std::mutex g_lock;
std::vector<Started> g_started;  // guarded by g_lock
std::atomic<int> g_running{0};

// Joins the workers that are over (each join is then immediate).
void joinReturnedLocked() {
    for (auto it = g_started.begin(); it != g_started.end();) {
        if (!it->returned->load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        it->thread.join();
        it = g_started.erase(it);
    }
}

}  // namespace

bool startWorker(std::function<void()> work, std::function<void()> done) {
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> guard(g_lock);
    joinReturnedLocked();
    g_started.reserve(g_started.size() + 1);  // so that the push below cannot throw
    g_running.fetch_add(1, std::memory_order_acq_rel);
    std::thread thread;
    try {
        thread = std::thread([work = std::move(work), done = std::move(done), returned]() mutable {
            lowerCurrentThreadPriority();
            work();
            work = nullptr;  // what the work holds goes here, on its own thread
            if (done) Director::postToEngine(std::move(done));
            g_running.fetch_sub(1, std::memory_order_acq_rel);
            returned->store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        g_running.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    g_started.push_back(Started{std::move(thread), std::move(returned)});
    return true;
}

void joinAllWorkers() {
    std::vector<Started> started;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        started.swap(g_started);
    }
    for (Started& s : started) s.thread.join();
}

int runningWorkers() {
    return g_running.load(std::memory_order_acquire);
}

}  // namespace eng
