// Fibers: the stacks on which the program's cooperative processes run. All of
// them live on the one main thread; a fiber runs until it yields back to the
// fiber that resumed it (the main fiber, for processes), so nothing runs in
// parallel and no locks are needed.
//
// Each stack is mmap'ed with a PROT_NONE guard page below it, so an overflow
// faults instead of corrupting a neighbour. A fiber destroyed while suspended
// is unwound: a ForcedUnwind exception travels up its stack, so destructors
// run. Every `catch (...)` on a fiber must rethrow it:
//   catch (const platform::ForcedUnwind&) { throw; }
//
// A fiber that runs into its guard page does not take the program down: a
// SIGSEGV handler on a stack of its own sees the fault inside the running
// fiber's guard page and jumps back to the start of that fiber's stack,
// where the fiber's overflow entry runs instead (or the fiber finishes).
// The frames that overflowed are dropped without unwinding: what they held
// is lost, but the program and every other fiber go on. A fault anywhere
// else goes to the handler that was there before (by default, the end of
// the program, as without fibers).
#pragma once

#include <setjmp.h>

#include <boost/context/fiber.hpp>
#include <cstddef>
#include <exception>
#include <functional>
#include <new>

namespace platform {

using ForcedUnwind = boost::context::detail::forced_unwind;

// A fiber's stack could not be mapped: the system's answer (ENOMEM when the
// process holds vm.max_map_count mappings already, or its memory is spent)
// and the bytes asked for, guard page included.
class StackMapError : public std::bad_alloc {
 public:
  StackMapError(int error, std::size_t bytes) : error_(error), bytes_(bytes) {}
  int error() const { return error_; }
  std::size_t bytes() const { return bytes_; }
  const char* what() const noexcept override { return "a fiber stack cannot be mapped"; }

 private:
  int error_;
  std::size_t bytes_;
};

class Fiber {
 public:
  using Entry = std::function<void()>;

  // Makes a suspended fiber that will run `entry` on a stack of at least
  // stackBytes usable bytes (rounded up to pages, and never below
  // kMinimumStackBytes, which unwinding and the dynamic linker need) with a
  // guard page below.
  // `onOverflow`, when given, runs on the fiber after its stack overflowed
  // (see above), with the whole stack free again.
  // Throws StackMapError when the stack cannot be mapped.
  Fiber(Entry entry, std::size_t stackBytes, Entry onOverflow = {});
  // Unwinds the fiber if it is suspended, then frees its stack.
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Runs the fiber until it yields or its entry returns. An exception that
  // escaped the entry is rethrown here, on the resuming side.
  // Requires: !IsFinished().
  void Resume();
  // From inside a fiber: switches back to whoever resumed it.
  // Requires: Current() != nullptr.
  static void Yield();
  // The fiber running now; null on the main thread's own stack.
  static Fiber* Current();
  // How many started fibers were destroyed while suspended, and so unwound
  // by ForcedUnwind, since the program began. An unwind searches the unwind
  // tables frame by frame: a fiber whose entry returned costs none of it.
  static std::size_t UnwoundCount();

  bool IsFinished() const { return finished_; }
  bool HasStarted() const { return started_; }
  // Whether the fiber's stack overflowed into its guard page.
  bool Overflowed() const { return overflowed_; }

  std::size_t StackSize() const { return stackSize_; }
  // Lowest usable address of the stack; the guard page lies just below it.
  const char* StackLimit() const { return stackLimit_; }
  char* GuardPage() const { return const_cast<char*>(stackLimit_) - PageSize(); }
  // Bytes left between the caller's stack position and the guard page.
  // Meaningful only when called on this fiber.
  std::size_t FreeStackBytes() const;

  static constexpr std::size_t kMinimumStackBytes = 32 * 1024;

  static std::size_t PageSize();
  static std::size_t RoundToPages(std::size_t bytes);

 private:
  struct GuardedStack;
  friend struct OverflowCatcher;

  // What the fiber runs: the entry, or after an overflow the overflow entry.
  void Run();
  void RunGuarded(const Entry& entry);

  Entry entry_;
  Entry onOverflow_;
  // Where an overflow lands: the start of Run, on this fiber's stack. Armed
  // only while the entry runs.
  sigjmp_buf overflowLanding_;
  volatile bool landingArmed_ = false;
  bool overflowed_ = false;
  boost::context::fiber context_;  // the suspended fiber, seen from outside
  boost::context::fiber caller_;   // whoever resumed it, seen from inside
  std::exception_ptr error_;
  std::size_t stackSize_ = 0;
  const char* stackLimit_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  bool abandoned_ = false;  // destroyed before it ever ran
  unsigned valgrindStackId_ = 0;
};

namespace sim {
// Fault hook for tests: the stack maps after the next n succeed fail as a
// full mapping table does (ENOMEM); negative: none fails (the default).
void FailStackMapsAfter(int n);
}  // namespace sim

}  // namespace platform
