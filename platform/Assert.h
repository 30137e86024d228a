// Q7_ASSERT(cond): a check of an invariant the program's own code keeps (an
// order, a shape, a sequence), never of what a file or a peer may send: bad
// input gets an error code, a broken invariant stops the process at once so
// the fault shows where it happened. Active in Debug and sanitizer builds,
// compiled out (the condition is not evaluated) in Release.
#pragma once

namespace platform {
// Prints "file:line: assertion failed: condition" to stderr and aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);
}  // namespace platform

#if !defined(NDEBUG) || defined(Q7_SANITIZE)
#define Q7_ASSERTIONS_ACTIVE 1
#define Q7_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : ::platform::AssertionFailed(#cond, __FILE__, __LINE__))
#else
#define Q7_ASSERTIONS_ACTIVE 0
// Still parsed, so a condition that no longer compiles is found in Release too.
#define Q7_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
