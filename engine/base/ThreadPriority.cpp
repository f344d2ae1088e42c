#include "engine/base/ThreadPriority.h"

#include <errno.h>
#include <sys/resource.h>  // Required for: setpriority()
#include <sys/syscall.h>   // Required for: SYS_gettid
#include <unistd.h>

namespace eng {

namespace {

// Android's THREAD_PRIORITY_BACKGROUND; the same nice value on desktop Linux.
constexpr int kBackgroundNice = 10;

}  // namespace

bool lowerCurrentThreadPriority() {
    // On Linux a nice value belongs to a thread: PRIO_PROCESS with a thread id sets only that thread's.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // A thread already at or below background priority stays there (going back up needs privileges).
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && nice >= kBackgroundNice) return true;
    return ::setpriority(PRIO_PROCESS, tid, kBackgroundNice) == 0;
}

}  // namespace eng
