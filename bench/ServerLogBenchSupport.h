// Reading the log file of a server child a benchmark started. Header only.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// The whole of the file at `path` ("" when it cannot be read).
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits (polling the child's log file, for a minute at most) for a line
// holding text; what follows it on the line.
inline bool WaitForLogText(const std::string& file, const std::string& text, std::string* rest) {
  for (int i = 0; i < 600; ++i) {
    const std::string log = ReadBytes(file);
    const size_t at = log.find(text);
    if (at != std::string::npos) {
      const size_t end = log.find('\n', at);
      if (end != std::string::npos) {
        *rest = log.substr(at + text.size(), end - at - text.size());
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}
