// ProcStatus: this process's memory figures from /proc, for the benchmarks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace benchsupport {

// A /proc/self/status field ("VmRSS:", "VmHWM:", ...) in MB; 0 when missing.
inline double statusMB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atof(line.c_str() + n + 1) / 1024.0;
    return 0;
}

// Starts counting the peak resident memory (VmHWM) again from the current one.
inline void resetPeakRSS() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace benchsupport
