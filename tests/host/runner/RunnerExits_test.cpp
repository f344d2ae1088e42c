// The quillora executable ends, with the painting on the open board saved,
// however it is told to: SIGINT or SIGTERM headless and in a window (on a
// virtual X display), and the X server dying under the window. Each run
// paints a few cells, shows it by a screenshot, and is then ended; the
// process must be gone within 5 s.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts `command` through the shell, which then becomes it (exec).
pid_t spawn(const std::string& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits up to `limit` for the child; true when it has ended.
bool ended(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool waitForFile(const std::string& path, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A virtual X display of its own, on the first free number from 70.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        for (int n = 70; n < 100; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            m_pid = spawn("/usr/bin/Xvfb :" + std::to_string(n) +
                          " -screen 0 800x1400x24 -nolisten tcp >/dev/null 2>&1");
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (waitForFile(socket, std::chrono::seconds(5))) {
                m_display = ":" + std::to_string(n);
                return;
            }
            kill();
        }
    }
    ~VirtualDisplay() { kill(); }
    const std::string& display() const { return m_display; }
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        if (!ended(m_pid, std::chrono::seconds(5))) ::kill(m_pid, SIGKILL);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

struct Case {
    const char* name;
    bool window;
    int signal;  // sent to the game; 0: the X server is killed instead
};

}  // namespace

TEST(RunnerExits, EachWayOfEndingEndsTheRunSoonWithThePaintingSaved) {
    const Case cases[] = {
        {"headless, SIGINT", false, SIGINT},    {"headless, SIGTERM", false, SIGTERM},
        {"window, SIGINT", true, SIGINT},       {"window, SIGTERM", true, SIGTERM},
        {"window, the X server dies", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string writable = dir.path() + "w/";
        std::filesystem::create_directories(writable);
        // Not the first launch: the board opens without its tutorial.
        std::ofstream(writable + "quillorainfo.dat", std::ios::binary).write("\0\1\0\0\0\0", 6);
        // Zoom in, paint three cells, then show it.
        std::ofstream(dir.path() + "run.txt") << "frames 120\ntap 570 266\nframes 30\n"
                                                 "tap 360 700\ntap 380 700\ntap 400 720\nframes 5\n"
                                                 "screenshot painted\n";
        VirtualDisplay x;
        if (c.window && x.display().empty()) {
            ADD_FAILURE() << "no virtual X display (Xvfb) could be started";
            continue;
        }
        const std::string env = c.window ? "env DISPLAY=" + x.display() + " SDL_AUDIODRIVER=dummy "
                                         : std::string("env SDL_AUDIODRIVER=dummy ");
        const pid_t game = spawn(env + testsupport::quilloraCommand() + (c.window ? "" : " --headless") +
                                 " --writable " + writable + " --board img/1/1_400_001 --type 0 --script " +
                                 dir.path() + "run.txt --screenshots " + dir.path() +
                                 " --frames 100000000 >" + dir.path() + "out.txt 2>&1");
        ASSERT_GT(game, 0);
        if (!waitForFile(dir.path() + "painted.png", std::chrono::seconds(30))) {
            ::kill(game, SIGKILL);
            ended(game, std::chrono::seconds(5));
            std::ifstream out(dir.path() + "out.txt");
            ADD_FAILURE() << "the script did not reach its screenshot:\n" << out.rdbuf();
            continue;
        }
        if (c.signal != 0) {
            ::kill(game, c.signal);
        } else {
            x.kill();
        }
        const bool gone = ended(game, std::chrono::seconds(5));
        if (!gone) {
            ::kill(game, SIGKILL);
            ended(game, std::chrono::seconds(5));
        }
        EXPECT_TRUE(gone) << "still running 5 s after it was told to end";
        struct stat st {};
        EXPECT_EQ(::stat((writable + "1_400_001_1.tmp").c_str(), &st), 0) << "the painting was not saved";
        EXPECT_GT(st.st_size, 0);
    }
}

TEST(RunnerExits, ASecondSignalEndsTheRunAtOnce) {
    testsupport::TempDir dir;
    // A script that never ends by itself; the first signal is caught while the
    // run is stopped (SIGSTOP), so that the second meets a run not yet ended.
    std::ofstream(dir.path() + "run.txt") << "frames 100000000\n";
    const pid_t game = spawn(testsupport::quilloraCommand() + " --headless --writable " + dir.path() +
                             "w --script " + dir.path() + "run.txt >" + dir.path() + "out.txt 2>&1");
    ASSERT_GT(game, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(game, SIGSTOP);
    ::kill(game, SIGINT);
    ::kill(game, SIGCONT);
    ::kill(game, SIGTERM);
    int status = 0;
    const auto until = Clock::now() + std::chrono::seconds(5);
    pid_t got = 0;
    while (Clock::now() < until && (got = ::waitpid(game, &status, WNOHANG)) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (got != game) ::kill(game, SIGKILL);
    ASSERT_EQ(got, game);
    ASSERT_TRUE(WIFEXITED(status));
    // Either signal's own end; the run did not get as far as its usual end.
    EXPECT_TRUE(WEXITSTATUS(status) == 128 + SIGTERM || WEXITSTATUS(status) == 128 + SIGINT)
        << WEXITSTATUS(status);
}
