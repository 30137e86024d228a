// The one log sink: what the desktop program would have shown in alerts,
// notifications and its console goes here, with a time stamp and a level.
// Standard error by default, a file by option; tests can capture it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { kDebug, kInfo, kWarning, kError };

void Log(LogLevel level, std::string_view message);
// printf-style convenience.
void Logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends to the file at posixPath from now on; false (and stderr kept) if it
// cannot be opened.
bool SetLogFile(const std::string& posixPath);
// Replaces the sink (for tests); an empty function restores standard error.
void SetLogSink(std::function<void(LogLevel, std::string_view)> sink);
// Messages below this level are dropped (kInfo by default).
void SetLogLevel(LogLevel minimum);

}  // namespace platform
