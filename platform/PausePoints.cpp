#include "platform/PausePoints.h"

#include <signal.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// The points the environment names, in order, and how many were reached.
struct NamedPausePoints {
  std::vector<std::string> points;
  size_t reached = 0;
};

NamedPausePoints ReadNamedPausePoints() {
  NamedPausePoints named;
  const char* text = std::getenv(kPauseAtVariable);
  if (text == nullptr) return named;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    named.points.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return named;
}

}  // namespace

void PauseAt(const char* point) {
  // Read once: the variable belongs to how the process was started.
  static NamedPausePoints named = ReadNamedPausePoints();
  if (named.reached >= named.points.size() || named.points[named.reached] != point) return;
  ++named.reached;
  raise(SIGSTOP);
}

}  // namespace platform
