/*
 * Drops messages below the minimum level, then gives the rest either to the installed sink or, as
 * one stamped line, to the log file or standard error. Logf expands its format and ends in Log, so
 * both take the same path. An installed sink wins over an open log file.
 */
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/TextEncoding.h"

namespace platform {

namespace {

LogLevel gMinimum = LogLevel::kInfo;
FILE* gFile = nullptr;
std::function<void(LogLevel, std::string_view)>& Sink() {
  static std::function<void(LogLevel, std::string_view)> sink;
  return sink;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kDebug: return "debug";
    case LogLevel::kInfo: return "info";
    case LogLevel::kWarning: return "warning";
    case LogLevel::kError: return "error";
  }
  return "?";
}

}  // namespace

void Log(LogLevel level, std::string_view message) {
  if (level < gMinimum) return;
  if (Sink()) {
    // The sink gets the bare message, without time stamp or level name.
    Sink()(level, message);
    return;
  }
  // Wall-clock time: the log is read by people, not by the program.
  char stamp[32];
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  FILE* out = gFile ? gFile : stderr;
  // The view need not end in a NUL, so its length goes along as the precision.
  std::fprintf(out, "%s q7server %s: %.*s\n", stamp, LevelName(level), int(message.size()),
               message.data());
  std::fflush(out);
}

std::string LogTextFromStructure(std::string_view text) { return MacRomanToUtf8(text); }

void Logf(LogLevel level, const char* format, ...) {
  // Repeats the test in Log to spare the formatting of a dropped message.
  if (level < gMinimum) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up an argument list, hence the copy. The count leaves out the NUL: 3 characters
  // need a buffer of 4.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(n > 0 ? size_t(n) + 1 : 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  Log(level, std::string_view(text.data(), n > 0 ? size_t(n) : 0));
}

bool SetLogFile(const std::string& posixPath) {
  FILE* f = std::fopen(posixPath.c_str(), "a");
  if (!f) return false;
  // The old file is closed only once the new one is open.
  if (gFile) std::fclose(gFile);
  gFile = f;
  return true;
}

void SetLogSink(std::function<void(LogLevel, std::string_view)> sink) { Sink() = std::move(sink); }

void SetLogLevel(LogLevel minimum) { gMinimum = minimum; }

}  // namespace platform
