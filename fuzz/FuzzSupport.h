// Small helpers shared by the fuzz targets: a private writable directory and
// a check that stops the run (a crash libFuzzer reports) when an invariant of
// the code under test does not hold.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"

namespace fuzz {

// The code under test logs what it refuses; millions of inputs need no log.
inline void quietLog() {
    eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
}

// A fresh directory for files a target writes, made once per process; in
// memory (/dev/shm) where there is one, since the targets write on every input.
// It is removed when the process exits.
inline const std::string& scratchDir() {
    static std::string dir;
    if (dir.empty()) {
        std::string tmpl =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/quillora-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl + "/";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
