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
// A text kept in the structure's character set (Mac Roman: the database's
// names, its method lines and values, the texts of its resources), as the
// UTF-8 log writes it. This is the one place such a text is converted: a
// message that carries one passes it here once, and never a text that is
// UTF-8 already (a path, the program's own words), which would come out
// garbled.
std::string LogTextFromStructure(std::string_view text);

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
