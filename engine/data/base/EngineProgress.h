// How the engine's long loops (sorts, queries, distinct values, relation
// walks, deletions of a selection, column transfers) report their progress
// and learn that someone asked them to stop. The engine shows nothing and
// keeps no stop flag of its own: app/ installs the shell's progress calls
// and its interrupt flag. Without hooks a loop reports nothing and never
// stops early.
#pragma once

#include "platform/MacTypes.h"

// Operation kinds (the message an indicator shows for them).
enum : UInt8 {
  kSortProgressKind = 7,
  kQueryProgressKind = 8,
  kDistinctValuesProgressKind = 10,
  // Relation walks, deletions of a selection and column transfers have no
  // message of their own.
  kUnlabelledProgressKind = 0,
};

// The progress of a long engine operation, as the remote progress of a client shows it.
// app/RemoteProgressServices.cpp installs them. Empty: no progress is shown and nothing asks to
// stop.
struct EngineProgressHooks {
  // An operation of `kind` begins, ends, or has done `current` of `maximum`
  // (-1 keeps the maximum).
  void (*begin)(UInt8 kind) = nullptr;
  void (*update)(SInt32 current, SInt32 maximum) = nullptr;
  void (*end)() = nullptr;
  // True once the running operation should stop.
  bool (*stopRequested)() = nullptr;
};

EngineProgressHooks& ProgressHooks();

// One long operation, from construction to destruction: begin and end are
// always paired, also on an early return.
class EngineProgressScope {
 public:
  explicit EngineProgressScope(UInt8 kind);
  // The end may wait for whoever shows the progress, and a process ended by
  // force while it waits is unwound from there: the destructor lets that
  // unwinding pass.
  ~EngineProgressScope() noexcept(false);
  EngineProgressScope(const EngineProgressScope&) = delete;
  EngineProgressScope& operator=(const EngineProgressScope&) = delete;

  // Ends the operation before the scope does, so that a handler can answer
  // its request after the end of the progress; the destructor then does
  // nothing.
  void End();

  void Update(SInt32 current, SInt32 maximum);
  // True once a stop was asked for; the loop then ends as it would on an
  // error of its own.
  bool StopRequested() const;

 private:
  bool ended_ = false;
};
