#include "platform/Fiber.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/AddressSanitizer.h"

#if Q7_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define Q7_HAVE_VALGRIND 1
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace platform {

namespace {
Fiber* gCurrent = nullptr;
// Started fibers destroyed while suspended (UnwoundCount).
std::size_t gUnwound = 0;
}  // namespace

// The SIGSEGV handler that turns a fault in the running fiber's guard page
// into a jump back to that fiber's landing. It runs on a stack of its own,
// since the faulting stack has no room left.
struct OverflowCatcher {
  struct sigaction previous {};

  static OverflowCatcher& Instance() {
    static OverflowCatcher catcher;
    return catcher;
  }

  OverflowCatcher() {
    // One thread runs every fiber, so one alternate stack serves.
    const std::size_t size = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    stack_t alternate{};
    alternate.ss_sp =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (alternate.ss_sp == MAP_FAILED) return;  // overflows end the program, as before
    alternate.ss_size = size;
    if (sigaltstack(&alternate, nullptr) != 0) {
      munmap(alternate.ss_sp, size);
      return;
    }
    struct sigaction action {};
    action.sa_sigaction = Handle;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous);
  }

  static void Handle(int signal, siginfo_t* info, void* context) {
    Fiber* f = gCurrent;
    const char* address = static_cast<const char*>(info->si_addr);
    if (f && f->landingArmed_ && address >= f->GuardPage() && address < f->StackLimit()) {
      f->landingArmed_ = false;
      // Restores the signal mask saved at the landing, so SIGSEGV is no
      // longer blocked for the next overflow.
      siglongjmp(f->overflowLanding_, 1);
    }
    // Not ours: whatever was there before decides.
    const struct sigaction& before = Instance().previous;
    if (before.sa_flags & SA_SIGINFO) {
      if (before.sa_sigaction) return before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      return before.sa_handler(signal);
    }
    // The default action: returning faults again, now with no handler.
    ::signal(SIGSEGV, SIG_DFL);
  }
};

// Stack maps left before the fault hook fails one; negative: never.
static int gStackMapsBeforeFailure = -1;

// Stacks of fibers that ended, kept mapped (guard page and all) for the
// next fiber of the same size. A process started for a single web request
// paid more for mapping its stack, faulting in the pages it touched and
// unmapping it again than for the request itself; a kept stack costs none
// of that. At most kKeptStacks are kept, the last to end.
namespace {
struct KeptStack {
  void* base;
  std::size_t total;
};
constexpr std::size_t kKeptStacks = 16;
std::vector<KeptStack>& KeptStacks() {
  static std::vector<KeptStack> kept = [] {
    std::vector<KeptStack> room;
    room.reserve(kKeptStacks);
    return room;
  }();
  return kept;
}

// A kept stack of `total` bytes, or null.
void* TakeKeptStack(std::size_t total) {
  std::vector<KeptStack>& kept = KeptStacks();
  for (std::size_t i = kept.size(); i-- > 0;) {
    if (kept[i].total != total) continue;
    void* base = kept[i].base;
    kept.erase(kept.begin() + std::ptrdiff_t(i));
    return base;
  }
  return nullptr;
}
}  // namespace

// Stack allocator in the shape boost.context expects: it maps the usable
// bytes plus one guard page below them (or takes a kept stack of that size)
// and tells the Fiber where they lie.
struct Fiber::GuardedStack {
  Fiber* owner;
  std::size_t size;

  boost::context::stack_context allocate() {
    const std::size_t page = PageSize();
    const std::size_t total = size + page;
    // The fault hook counts a kept stack as a map: a test that fails the
    // next map fails the next stack, kept or not.
    if (gStackMapsBeforeFailure == 0) throw StackMapError(ENOMEM, total);
    if (gStackMapsBeforeFailure > 0) --gStackMapsBeforeFailure;
    void* base = TakeKeptStack(total);
    if (base != nullptr) {
#if Q7_ADDRESS_SANITIZER
      // Frames dropped on it (an overflow) may have left red zones behind.
      ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(base) + page, size);
#endif
    } else {
      base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                  -1, 0);
      if (base == MAP_FAILED) throw StackMapError(errno, total);
      // The guard page splits the mapping in two, which the mapping table
      // may refuse as well.
      if (mprotect(base, page, PROT_NONE) != 0) {
        const int error = errno;
        munmap(base, total);
        throw StackMapError(error, total);
      }
    }
    owner->stackLimit_ = static_cast<char*>(base) + page;
    owner->stackSize_ = size;
#ifdef Q7_HAVE_VALGRIND
    // Valgrind would take every switch onto this stack for a wild jump.
    owner->valgrindStackId_ =
        VALGRIND_STACK_REGISTER(owner->stackLimit_, owner->stackLimit_ + size);
#endif
    boost::context::stack_context sc;
    sc.size = size;
    sc.sp = static_cast<char*>(base) + total;
    return sc;
  }

  void deallocate(boost::context::stack_context& sc) noexcept {
#ifdef Q7_HAVE_VALGRIND
    VALGRIND_STACK_DEREGISTER(owner->valgrindStackId_);
#endif
    const std::size_t page = PageSize();
    char* top = static_cast<char*>(sc.sp);
    void* base = top - sc.size - page;
    // The stack that ended last is kept; when the room is full the one
    // kept longest goes, so stacks of a size nobody asks for again do not
    // hold the room.
    std::vector<KeptStack>& kept = KeptStacks();
    if (kept.size() == kKeptStacks) {
      munmap(kept.front().base, kept.front().total);
      kept.erase(kept.begin());
    }
    kept.push_back({base, sc.size + page});  // the room is reserved: no allocation
  }
};

std::size_t Fiber::PageSize() {
  static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t Fiber::RoundToPages(std::size_t bytes) {
  const std::size_t page = PageSize();
  if (bytes < kMinimumStackBytes) bytes = kMinimumStackBytes;
  return (bytes + page - 1) / page * page;
}

Fiber::Fiber(Entry entry, std::size_t stackBytes, Entry onOverflow)
    : entry_(std::move(entry)), onOverflow_(std::move(onOverflow)) {
  OverflowCatcher::Instance();
  context_ = boost::context::fiber(std::allocator_arg, GuardedStack{this, RoundToPages(stackBytes)},
                                   [this](boost::context::fiber&& caller) {
                                     caller_ = std::move(caller);
                                     // One implementation enters a never-started fiber to unwind
                                     // it; its entry must not run then.
                                     if (abandoned_) return std::move(caller_);
                                     Run();
                                     finished_ = true;
                                     return std::move(caller_);
                                   });
}

void Fiber::Run() {
  if (sigsetjmp(overflowLanding_, 1) != 0) {
    // Back from an overflow, with the stack below this frame free again.
    overflowed_ = true;
#if Q7_ADDRESS_SANITIZER
    // The dropped frames' red zones would otherwise stay poisoned under
    // the overflow entry's frames.
    char here;
    ASAN_UNPOISON_MEMORY_REGION(stackLimit_, std::size_t(&here - stackLimit_));
#endif
    if (onOverflow_) RunGuarded(onOverflow_);
    return;
  }
  landingArmed_ = true;
  RunGuarded(entry_);
  landingArmed_ = false;
}

void Fiber::RunGuarded(const Entry& entry) {
  try {
    entry();
  } catch (const ForcedUnwind&) {
    landingArmed_ = false;
    throw;
  } catch (...) {
    error_ = std::current_exception();
  }
}

Fiber::~Fiber() {
  if (context_) {
    // Destroying the suspended context throws ForcedUnwind at its yield
    // point; code there may ask which fiber it is on.
    abandoned_ = !started_;
    if (started_) ++gUnwound;
    Fiber* previous = gCurrent;
    gCurrent = this;
    context_ = boost::context::fiber();
    gCurrent = previous;
  }
}

void Fiber::Resume() {
  assert(!finished_ && context_);
  Fiber* previous = gCurrent;
  gCurrent = this;
  started_ = true;
  context_ = std::move(context_).resume();
  gCurrent = previous;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void Fiber::Yield() {
  Fiber* self = gCurrent;
  assert(self && "Yield called on the main stack");
  self->caller_ = std::move(self->caller_).resume();
}

Fiber* Fiber::Current() { return gCurrent; }

std::size_t Fiber::UnwoundCount() { return gUnwound; }

std::size_t Fiber::FreeStackBytes() const {
  char marker;
  const char* here = &marker;
  if (here < stackLimit_ || here > stackLimit_ + stackSize_) return 0;
  return std::size_t(here - stackLimit_);
}

namespace sim {
void FailStackMapsAfter(int n) { gStackMapsBeforeFailure = n < 0 ? -1 : n; }
}  // namespace sim

}  // namespace platform
