/*
 * Passes a long operation's progress to the hooks, looked up at each call; a missing hook is
 * skipped.
 */
#include "engine/data/base/EngineProgress.h"

EngineProgressHooks& ProgressHooks() {
  static EngineProgressHooks hooks;
  return hooks;
}

EngineProgressScope::EngineProgressScope(UInt8 kind) {
  if (auto begin = ProgressHooks().begin) begin(kind);
}

EngineProgressScope::~EngineProgressScope() noexcept(false) { End(); }

void EngineProgressScope::End() {
  if (ended_) return;
  // Set before the hook runs, so that if it throws, the destructor does not call it again.
  ended_ = true;
  if (auto end = ProgressHooks().end) end();
}

void EngineProgressScope::Update(SInt32 current, SInt32 maximum) {
  if (auto update = ProgressHooks().update) update(current, maximum);
}

bool EngineProgressScope::StopRequested() const {
  auto stop = ProgressHooks().stopRequested;
  return stop != nullptr && stop();
}
