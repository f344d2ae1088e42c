// ThreadCheck: the engine's thread, recorded at set-up, and the checks that
// code meant for one thread runs there.
//
// Most of the engine (the director, reference counting, textures, the
// renderer) is not thread-safe by design: it runs on the engine thread, the
// one that set the engine up and runs the frames (on Android the view's GL
// thread). A class whose header says "engine thread only" checks it at its
// entry points with ENG_ENGINE_THREAD_ONLY(). Files are written on the engine
// thread or on the save writer's thread (ENG_FILE_WRITER_THREAD_ONLY()).
//
// A broken rule names the caller (the function's own name) and the rule:
// builds with debug information (Debug, RelWithDebInfo, what developers and
// the tests use) abort at once, so the fault shows where it happens; release
// builds log it once per call site and go on.
// Before the first set-up (or after a shut-down) no engine thread is
// recorded and every thread passes.
//
// Not here: locking, naming threads, checks that compare objects' owners.
//
//     void Texture2D::updateSubData(...) { ENG_ENGINE_THREAD_ONLY(); ... }
#pragma once

#include <atomic>

namespace eng {

// Engine set-up: the calling thread becomes the engine thread.
void recordEngineThread();
// Engine shut-down: no thread is the engine thread until the next set-up.
void forgetEngineThread();
// True on the engine thread, and on every thread while none is recorded.
bool isEngineThread();

// The save writer's thread marks itself once it starts.
void markSaveWriterThread();
bool isSaveWriterThread();

// What a broken rule does: aborts (debug builds) or logs, once for `site`.
void threadRuleBroken(const char* caller, const char* rule, std::atomic<bool>& site);

}  // namespace eng

#define ENG_CHECK_THREAD(ok, rule)                                   \
    do {                                                             \
        if (!(ok)) {                                                 \
            static std::atomic<bool> engThreadSite_{false};          \
            ::eng::threadRuleBroken(__func__, rule, engThreadSite_); \
        }                                                            \
    } while (false)

#define ENG_ENGINE_THREAD_ONLY() ENG_CHECK_THREAD(::eng::isEngineThread(), "engine thread only")

#define ENG_FILE_WRITER_THREAD_ONLY()                                        \
    ENG_CHECK_THREAD(::eng::isEngineThread() || ::eng::isSaveWriterThread(), \
                     "files are written on the engine thread or the save writer's thread")
