#include "host/runner/ExitGuard.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/io/SaveWriter.h"
#include "game/app/AppDelegate.h"
#include "game/app/GameData.h"

namespace runner {

namespace {

volatile sig_atomic_t g_signal = 0;  // the first signal that asked for the end, 0 before
sem_t g_ending;                      // posted by that signal: the watchdog starts counting
std::atomic<bool> g_gameRunning{false};
std::thread::id g_frameThread;

// Only async-signal-safe calls here.
void say(const char* text) {
    ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)n;
}

void onSignal(int sig) {
    if (g_signal != 0) {
        say("quillora: second signal: ending at once\n");
        ::_exit(128 + sig);
    }
    g_signal = sig;
    ::sem_post(&g_ending);
}

void watchdog() {
    while (::sem_wait(&g_ending) != 0) {
    }
    std::this_thread::sleep_for(kEndLimit);
    say("quillora: the run did not end in time after the signal: ending it\n");
    ::_exit(128 + int(g_signal));
}

// exit() while the game runs: a library gave up (Xlib on a dead X server).
void onExit() {
    if (!g_gameRunning.exchange(false)) return;
    say("quillora: the process is exiting while the game runs: saving, then ending\n");
    // The game's state belongs to the frame thread; another thread only waits for the writer.
    if (std::this_thread::get_id() == g_frameThread) {
        ex_saveOpenWork();
        ex_flushSaveFiles();
    } else {
        eng::SaveWriter::getInstance()->flush();
    }
    ::_exit(1);
}

}  // namespace

void installExitGuard() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::sem_init(&g_ending, 0, 0);
    std::thread(watchdog).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::atexit(onExit);
}

void setGameRunning(bool running) {
    g_frameThread = std::this_thread::get_id();
    g_gameRunning.store(running);
}

bool interrupted() {
    return g_signal != 0;
}

}  // namespace runner
