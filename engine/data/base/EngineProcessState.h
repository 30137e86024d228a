// The engine's values that belong to the running process rather than to the
// program: its error flag and code and its current data segment. They live
// in a block of the platform's per-process globals, so the process switch
// carries them with the others while only the engine knows their fields.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/MacTypes.h"

struct EngineProcessState {
  // The error words: cleared for a new process and before a process's next
  // run, kept across a window drawn inside a process.
  SInt16 errorCode = 0;  // the last engine error (EngineErrorCode)
  UInt8 errorFlag = 0;   // raised with it, cleared at the start of record operations
  // The current data segment: its file reference (0 = none) and number.
  SInt16 dataSegmentFile = 0;
  SInt32 dataSegmentNumber = 0;
};
static_assert(std::is_trivially_copyable_v<EngineProcessState>);

inline constexpr size_t kEngineErrorWordBytes = offsetof(EngineProcessState, dataSegmentFile);

// The running process's block.
EngineProcessState& EngineProcess();
