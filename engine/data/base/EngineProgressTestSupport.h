// Test support: records what the engine's long loops report through the
// progress-and-stop hook, and asks them to stop after a given number of
// updates, as a client's stop answer would.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/data/base/EngineProgress.h"

namespace enginetest {

struct ProgressRecord {
  int begins = 0;
  int ends = 0;
  // Begins not yet ended, and the deepest nesting seen.
  int open = 0;
  int deepest = 0;
  UInt8 kind = 0xFF;  // of the last begin
  std::vector<SInt32> updates;
  SInt32 maximum = 0;  // of the last update
  // Updates before a stop is asked for; 0: never.
  size_t stopAfter = 0;
};

inline ProgressRecord& RecordedProgressState() {
  static ProgressRecord record;
  return record;
}

// Installs recording hooks for its lifetime, over a fresh record.
class RecordedProgress {
 public:
  explicit RecordedProgress(size_t stopAfter = 0) {
    RecordedProgressState() = ProgressRecord{};
    RecordedProgressState().stopAfter = stopAfter;
    EngineProgressHooks& hooks = ProgressHooks();
    hooks.begin = [](UInt8 kind) {
      ProgressRecord& r = RecordedProgressState();
      ++r.begins;
      r.kind = kind;
      if (++r.open > r.deepest) r.deepest = r.open;
    };
    hooks.end = [] {
      ProgressRecord& r = RecordedProgressState();
      ++r.ends;
      --r.open;
    };
    hooks.update = [](SInt32 current, SInt32 maximum) {
      ProgressRecord& r = RecordedProgressState();
      r.updates.push_back(current);
      r.maximum = maximum;
    };
    hooks.stopRequested = [] {
      const ProgressRecord& r = RecordedProgressState();
      return r.stopAfter != 0 && r.updates.size() >= r.stopAfter;
    };
  }
  ~RecordedProgress() { ProgressHooks() = EngineProgressHooks{}; }
  RecordedProgress(const RecordedProgress&) = delete;
  RecordedProgress& operator=(const RecordedProgress&) = delete;

  ProgressRecord* operator->() const { return &RecordedProgressState(); }
  // Starts a new record, keeping the hooks.
  void Restart(size_t stopAfter = 0) {
    RecordedProgressState() = ProgressRecord{};
    RecordedProgressState().stopAfter = stopAfter;
  }
};

}  // namespace enginetest
