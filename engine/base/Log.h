// Engine log: one line per call to stderr, "LEVEL/tag: message" (logcat in
// the Android library, with the same level and tag). Tests may
// capture lines with setLogSink to assert that an error was reported.
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warn, Error };

void logLine(LogLevel level, const char* tag, const std::string& message);
// printf-style convenience.
void logf(LogLevel level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Replaces the default sink (stderr); an empty function restores it.
void setLogSink(std::function<void(LogLevel, const std::string& tag, const std::string& msg)> sink);

}  // namespace eng
