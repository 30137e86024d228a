// The sanitizer build switches fibers through boost.context's ucontext
// implementation, which tells AddressSanitizer about every stack switch. Its
// per-thread "current activation record" normally lives in a libboost_context
// built for ucontext; the Debian library is built for fcontext, so the one
// definition it lacks is given here. The plain build never compiles this.
#if defined(BOOST_USE_UCONTEXT)

#include <boost/context/fiber.hpp>

namespace boost::context::detail {

namespace {
// The record of the thread's own stack, made on first use.
struct MainActivationRecord {
  fiber_activation_record* record = new fiber_activation_record();
  ~MainActivationRecord() { delete record; }
};
}  // namespace

fiber_activation_record*& fiber_activation_record::current() noexcept {
  thread_local MainActivationRecord main;
  thread_local fiber_activation_record* current = main.record;
  return current;
}

}  // namespace boost::context::detail

#endif
