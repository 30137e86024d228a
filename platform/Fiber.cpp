#include "platform/Fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define Q7_HAVE_VALGRIND 1
#endif

#include <cassert>
#include <new>
#include <utility>

namespace platform {

namespace {
Fiber* gCurrent = nullptr;
}  // namespace

// Stack allocator in the shape boost.context expects: it maps the usable
// bytes plus one guard page below them and tells the Fiber where they lie.
struct Fiber::GuardedStack {
  Fiber* owner;
  std::size_t size;

  boost::context::stack_context allocate() {
    const std::size_t page = PageSize();
    const std::size_t total = size + page;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    if (mprotect(base, page, PROT_NONE) != 0) {
      munmap(base, total);
      throw std::bad_alloc();
    }
    owner->stackLimit_ = static_cast<char*>(base) + page;
    owner->stackSize_ = size;
#ifdef Q7_HAVE_VALGRIND
    // Valgrind would take every switch onto this stack for a wild jump.
    owner->valgrindStackId_ = VALGRIND_STACK_REGISTER(owner->stackLimit_, owner->stackLimit_ + size);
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
    munmap(top - sc.size - page, sc.size + page);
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

Fiber::Fiber(Entry entry, std::size_t stackBytes) : entry_(std::move(entry)) {
  context_ = boost::context::fiber(std::allocator_arg, GuardedStack{this, RoundToPages(stackBytes)},
                                   [this](boost::context::fiber&& caller) {
                                     caller_ = std::move(caller);
                                     // One implementation enters a never-started fiber to unwind
                                     // it; its entry must not run then.
                                     if (abandoned_) return std::move(caller_);
                                     try {
                                       entry_();
                                     } catch (const ForcedUnwind&) {
                                       throw;
                                     } catch (...) {
                                       error_ = std::current_exception();
                                     }
                                     finished_ = true;
                                     return std::move(caller_);
                                   });
}

Fiber::~Fiber() {
  if (context_) {
    // Destroying the suspended context throws ForcedUnwind at its yield
    // point; code there may ask which fiber it is on.
    abandoned_ = !started_;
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

std::size_t Fiber::FreeStackBytes() const {
  char marker;
  const char* here = &marker;
  if (here < stackLimit_ || here > stackLimit_ + stackSize_) return 0;
  return std::size_t(here - stackLimit_);
}

}  // namespace platform
