/*
 * Reports a failed assertion, flushing stderr first because abort need not flush open streams.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
