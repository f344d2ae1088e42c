// ThreadCheck: the recorded engine thread and what a broken rule does (see ThreadCheck.h).
#include "engine/base/ThreadCheck.h"

#include <cstdlib>
#include <string>
#include <thread>

#include "engine/base/Log.h"

namespace eng {

namespace {

// An id that equals no thread's while none is recorded.
std::atomic<std::thread::id> g_engineThread{std::thread::id()};
thread_local bool t_saveWriterThread = false;

// Set by the build for Debug and RelWithDebInfo (see CMakeLists.txt).
#ifdef QUILLORA_THREAD_CHECKS_ABORT
constexpr bool kAbortOnBrokenRule = true;
#else
constexpr bool kAbortOnBrokenRule = false;
#endif

}  // namespace

void recordEngineThread() {
    g_engineThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void forgetEngineThread() {
    g_engineThread.store(std::thread::id(), std::memory_order_relaxed);
}

bool isEngineThread() {
    const std::thread::id engine = g_engineThread.load(std::memory_order_relaxed);
    return engine == std::thread::id() || engine == std::this_thread::get_id();
}

void markSaveWriterThread() {
    t_saveWriterThread = true;
}

bool isSaveWriterThread() {
    return t_saveWriterThread;
}

void threadRuleBroken(const char* caller, const char* rule, std::atomic<bool>& site) {
    if (kAbortOnBrokenRule) {
        logf(LogLevel::Error, "thread", "%s called on the wrong thread (%s)", caller, rule);
        std::abort();
    }
    if (site.exchange(true, std::memory_order_relaxed)) return;
    logf(LogLevel::Error, "thread", "%s called on the wrong thread (%s); logged once", caller, rule);
}

}  // namespace eng
