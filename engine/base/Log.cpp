// Engine log (see Log.h). The sink is guarded because worker threads log too.
// The Android library (QUILLORA_ANDROID) writes to logcat, since Android
// discards a process's stderr.
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef QUILLORA_ANDROID
#include <android/log.h>  // Required for: __android_log_write
#endif

namespace eng {

namespace {

using Sink = std::function<void(LogLevel, const std::string&, const std::string&)>;

// A function-local static is built on first use, so logging already works while other files'
// static objects are being constructed.
std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the shared sink, so callers hold sinkLock() for as long as they use it.
Sink& sink() {
    static Sink s;
    return s;
}

#ifndef QUILLORA_ANDROID
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "D";
        case LogLevel::Info:
            return "I";
        case LogLevel::Warn:
            return "W";
        case LogLevel::Error:
            return "E";
    }
    return "?";
}
#else
int logcatPriority(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return ANDROID_LOG_DEBUG;
        case LogLevel::Info:
            return ANDROID_LOG_INFO;
        case LogLevel::Warn:
            return ANDROID_LOG_WARN;
        case LogLevel::Error:
            return ANDROID_LOG_ERROR;
    }
    return ANDROID_LOG_ERROR;
}
#endif

}  // namespace

void logLine(LogLevel level, const char* tag, const std::string& message) {
    // The sink is copied under the lock but called after it is released, so a sink may itself log
    // or call setLogSink without deadlocking. Several threads can therefore be inside the same
    // sink at once, and a replaced sink may still receive a line already under way.
    Sink current;
    {
        std::lock_guard<std::mutex> guard(sinkLock());
        current = sink();
    }
    // A null tag becomes empty text, as std::string cannot be built from null.
    const std::string tagText = tag ? tag : "";
    if (current) {
        current(level, tagText, message);
        return;
    }
#ifdef QUILLORA_ANDROID
    __android_log_write(logcatPriority(level), tagText.c_str(), message.c_str());
#else
    std::fprintf(stderr, "%s/%s: %s\n", levelName(level), tagText.c_str(), message.c_str());
#endif
}

void logf(LogLevel level, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring uses up a va_list, so the first pass runs on a copy and args stays fresh for the
    // second.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        // The extra byte holds the terminator vsnprintf writes: "x=%d" with 42 needs 4, gets 5,
        // and is trimmed back to 4.
        text.resize(size_t(needed) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, args);
        text.resize(size_t(needed));
    }
    va_end(args);
    logLine(level, tag, text);
}

void setLogSink(Sink newSink) {
    std::lock_guard<std::mutex> guard(sinkLock());
    sink() = std::move(newSink);
}

}  // namespace eng
