#include "platform/ProcessGlobals.h"

#include "platform/Memory.h"

namespace platform {

namespace {

struct ProcessState {
  ProcessStateSaver save;
  ProcessStateRestorer restore;
};

ProcessState gStates[kMaxProcessStates];
int gStateCount = 0;

SInt64 SaveMemError() { return MemError(); }
void RestoreMemError(SInt64 value) { SetMemError(OSErr(value)); }

// MemError belongs to the process that made the call, like LastFileError.
const int gMemErrorState = RegisterProcessState(SaveMemError, RestoreMemError);

}  // namespace

int RegisterProcessState(ProcessStateSaver save, ProcessStateRestorer restore) {
  for (int i = 0; i < gStateCount; ++i)
    if (gStates[i].save == save) return i;
  if (gStateCount == kMaxProcessStates || !save || !restore) return -1;
  gStates[gStateCount] = {save, restore};
  return gStateCount++;
}

void SaveProcessGlobals(ProcessGlobals* area) {
  *area = gProcessGlobals;
  for (int i = 0; i < gStateCount; ++i) area->platformStates[i] = gStates[i].save();
}

void RestoreProcessGlobals(const ProcessGlobals& area) {
  gProcessGlobals = area;
  for (int i = 0; i < gStateCount; ++i) gStates[i].restore(area.platformStates[i]);
}

ProcessGlobals FreshProcessGlobals() {
  ProcessGlobals fresh;
  for (int i = 0; i < gStateCount; ++i) fresh.platformStates[i] = gStates[i].save();
  (void)gMemErrorState;
  return fresh;
}

}  // namespace platform
