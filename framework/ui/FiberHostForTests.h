// A host for tests that runs processes on fibers in turn, as the scheduler
// does: a yield goes back to the loop, which resumes the next process. It
// answers the selectors of framework tasks (new process, current process,
// yield, next event, end and delay) through the fake host's handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Events.h"
#include "platform/Fiber.h"

namespace uitest {

class FiberHost {
 public:
  explicit FiberHost(FakeHost& host) {
    host.handlers[kHostSelYieldOnce] = [](HostParamBlock*) { platform::Fiber::Yield(); };
    host.handlers[kHostSelCurrentProcess] = [this](HostParamBlock* b) { b->longs[0] = current_; };
    host.handlers[kHostSelNewProcess] = [this](HostParamBlock* b) {
      // As the host reads a framework task's request: the name in the
      // second text area, the stack negated in long 3, the number answered
      // in long 1.
      names.emplace_back(reinterpret_cast<const char*>(b->text2));
      stackSizes.push_back(-b->longs[2]);
      auto entry = reinterpret_cast<void (*)()>(b->handleOrPtr);
      b->longs[0] = Spawn([entry] { entry(); });
    };
    host.handlers[kHostSelNextProcessEvent] = [this](HostParamBlock* b) {
      auto* out = static_cast<EventRecord*>(b->handleOrPtr);
      if (events.empty()) {
        *out = EventRecord{};
        b->answer = 0;
      } else {
        *out = events.front();
        events.erase(events.begin());
        b->answer = 1;
      }
      waits.push_back(b->longs[2]);
      platform::Fiber::Yield();
    };
    host.handlers[kHostSelEndProcess] = [](HostParamBlock*) {};
    // A process's state: -1 once it ended, 0 while it runs.
    host.handlers[kHostSelProcessInfo] = [this](HostParamBlock* b) {
      const SInt32 n = b->longs[0];
      if (n < 1 || n > SInt32(fibers_.size())) return;
      b->longs[1] = IsEnded(n) ? -1 : 0;
    };
    host.handlers[kHostSelDelayProcess] = [this](HostParamBlock* b) {
      delays.emplace_back(b->longs[0], b->longs[1]);
    };
  }
  // A process; its number is its place from 1.
  SInt32 Spawn(std::function<void()> body) {
    fibers_.push_back(std::make_unique<platform::Fiber>(std::move(body), stackBytes));
    return SInt32(fibers_.size());
  }
  // Ends process n before the next process runs, as a process killed
  // while it waits: its stack is unwound, what it held on the side is left.
  void End(SInt32 n) { ending_.push_back(n); }
  bool IsEnded(SInt32 n) const {
    return !fibers_[size_t(n - 1)] || fibers_[size_t(n - 1)]->IsFinished();
  }
  // Turns until every process has ended (or the limit is reached).
  void Run(int limit = 1000) {
    for (int turn = 0; turn < limit; ++turn) {
      bool any = false;
      for (size_t i = 0; i < fibers_.size(); ++i) {
        for (SInt32 n : ending_) fibers_[size_t(n - 1)].reset();
        ending_.clear();
        if (!fibers_[i] || fibers_[i]->IsFinished()) continue;
        any = true;
        current_ = SInt32(i + 1);
        fibers_[i]->Resume();
        current_ = 0;
      }
      if (!any) return;
    }
  }

  // The stack each new process gets.
  std::size_t stackBytes = 64 * 1024;
  std::vector<std::string> names;
  std::vector<SInt32> stackSizes;
  std::vector<EventRecord> events;
  std::vector<SInt32> waits;
  std::vector<std::pair<SInt32, SInt32>> delays;

 private:
  std::vector<std::unique_ptr<platform::Fiber>> fibers_;
  std::vector<SInt32> ending_;
  SInt32 current_ = 0;
};

}  // namespace uitest
