#include "platform/PausePoints.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace platform {

void PauseAt(const char* point) {
  // Read once: the variable belongs to how the process was started.
  static const char* const named = std::getenv(kPauseAtVariable);
  static bool reached = false;
  if (named == nullptr || reached || std::strcmp(named, point) != 0) return;
  reached = true;
  raise(SIGSTOP);
}

}  // namespace platform
