/*
 * Switches per-process state by copying one live global area in and out, together with values kept
 * elsewhere that registered function pairs save and restore as 64-bit numbers. Other code
 * registers such a pair, or reserves a block of bytes inside the live area. Entries are added and
 * not removed, so a slot index or block offset once given stays valid.
 */
#include "platform/ProcessGlobals.h"

#include <cstring>

#include "platform/Memory.h"

namespace platform {

namespace {

struct ProcessState {
  ProcessStateSaver save = nullptr;
  ProcessStateRestorer restore = nullptr;
};

// errorBytes counts from the block's start; clearing, saving and restoring errors leaves the bytes
// after it alone.
struct ProcessBlock {
  size_t offset = 0;
  size_t errorBytes = 0;
};

// What was registered. Registration runs from other files' start-up code, so
// the registry must be initialised before any of it: constinit.
struct Registry {
  ProcessState states[kMaxProcessStates] = {};
  int stateCount = 0;
  ProcessBlock blocks[kMaxProcessStates] = {};
  int blockCount = 0;
  size_t blockBytesUsed = 0;
};
constinit Registry gRegistry;

SInt64 SaveMemError() { return MemError(); }
void RestoreMemError(SInt64 value) { SetMemError(OSErr(value)); }

// MemError belongs to the process that made the call, like LastFileError.
const int gMemErrorState = RegisterProcessState(SaveMemError, RestoreMemError);

}  // namespace

// Returns the slot used in platformStates. Registering the same save function again gives its
// first slot and ignores the new restore.
int RegisterProcessState(ProcessStateSaver save, ProcessStateRestorer restore) {
  for (int i = 0; i < gRegistry.stateCount; ++i)
    if (gRegistry.states[i].save == save) return i;
  if (gRegistry.stateCount == kMaxProcessStates || !save || !restore) return -1;
  gRegistry.states[gRegistry.stateCount] = {save, restore};
  return gRegistry.stateCount++;
}

// Blocks start at multiples of 8: with 13 bytes used, the next goes at (13 + 7) / 8 * 8 = 16. A
// refused block leaves the registry unchanged.
int RegisterProcessBlock(size_t size, size_t errorBytes) {
  const size_t offset = (gRegistry.blockBytesUsed + 7) / 8 * 8;
  if (gRegistry.blockCount == kMaxProcessStates || errorBytes > size ||
      offset + size > size_t(kProcessBlockBytes))
    return -1;
  gRegistry.blocks[gRegistry.blockCount++] = {offset, errorBytes};
  gRegistry.blockBytesUsed = offset + size;
  return int(offset);
}

void* LiveProcessBlock(int offset) { return gProcessGlobals.blocks + offset; }

void ClearProcessBlockErrors(ProcessGlobals* area) {
  for (int i = 0; i < gRegistry.blockCount; ++i)
    std::memset(area->blocks + gRegistry.blocks[i].offset, 0, gRegistry.blocks[i].errorBytes);
}

ProcessBlockErrors SaveProcessBlockErrors() {
  ProcessBlockErrors saved;
  for (int i = 0; i < gRegistry.blockCount; ++i)
    std::memcpy(saved.bytes + gRegistry.blocks[i].offset,
                gProcessGlobals.blocks + gRegistry.blocks[i].offset,
                gRegistry.blocks[i].errorBytes);
  return saved;
}

void RestoreProcessBlockErrors(const ProcessBlockErrors& saved) {
  for (int i = 0; i < gRegistry.blockCount; ++i)
    std::memcpy(gProcessGlobals.blocks + gRegistry.blocks[i].offset,
                saved.bytes + gRegistry.blocks[i].offset, gRegistry.blocks[i].errorBytes);
}

void SaveProcessGlobals(ProcessGlobals* area) {
  *area = gProcessGlobals;
  // Runs after the copy, which would otherwise overwrite these slots.
  for (int i = 0; i < gRegistry.stateCount; ++i)
    area->platformStates[i] = gRegistry.states[i].save();
}

void RestoreProcessGlobals(const ProcessGlobals& area) {
  gProcessGlobals = area;
  // Runs after the copy so that anything a restorer writes to the live area survives.
  for (int i = 0; i < gRegistry.stateCount; ++i)
    gRegistry.states[i].restore(area.platformStates[i]);
}

// Registered values come from the live state rather than being zeroed, so restoring a fresh area
// hands them back as they were at this call.
ProcessGlobals FreshProcessGlobals() {
  ProcessGlobals fresh;
  for (int i = 0; i < gRegistry.stateCount; ++i)
    fresh.platformStates[i] = gRegistry.states[i].save();
  (void)gMemErrorState;
  return fresh;
}

}  // namespace platform
