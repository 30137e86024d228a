// The process-context table: the contexts of all processes by slot number
// (from 1), which is the process number that methods, clients and plug-ins
// see. Slots are reused, never removed: an ended slot keeps a TaskUserBasic
// copy of its context (name, numbers, flags) until a new process takes it.
#pragma once

#include <memory>
#include <vector>

#include "platform/MacTypes.h"
#include "shell/TaskUser.h"

namespace shell {

struct ProcessContextState {
  std::vector<std::unique_ptr<TaskUserBasic>> slots;  // by slot number - 1
  SInt16 liveCount = 0;
  UInt32 creationSerial = 0;  // kept by ResetProcessContextTable: serials are never reused
};
ProcessContextState& Contexts();

// Slots handed out so far (the highest slot number).
SInt16 GetContextCount();
// Contexts created and not yet ended.
SInt16 GetLiveContextCount();
// Live contexts marked as client processes (countedClientProcess).
SInt16 GetClientProcessCount();
// The context of a slot, basic or full; null outside 1..GetContextCount().
TaskUserBasic* GetContextSlot(SInt16 slot);
// The full context of a slot whose process has not ended, else null.
taskuser* GetContextAt(SInt16 slot);

// The running process's context (CurrentProcessRecord), null on the main fiber.
taskuser* CurrentProcessRecord();
// The form flags of the running process's record; all false on the main
// fiber, which loads the structure's forms as they stand.
bool ProcessUsesApplicationForms();
bool ProcessKeepsUnresolvedReferences();
bool ProcessNumbersPictures();
// The running process's form-compatibility flag (taskuser's
// formCompatibility); false on the main fiber.
bool ProcessFormCompatibility();

// Takes the lowest reusable slot (ended and not held) or a new one, with a
// new context in it, held and not ended; `preferred` first when it is
// reusable. 0 with LastFileError set when memory is short.
SInt16 TakeContextSlot(SInt16 preferred = 0);
// Gives back a slot whose creation failed: free again, the count restored
// when the slot was the newest.
void AbandonContextSlot(SInt16 slot);
// The last step of ending a process: what the context owns is freed, the
// full context is deleted and the slot keeps its TaskUserBasic copy, ended
// and no longer held.
void ReleaseProcessContext(SInt16 slot);

// Counts a context set up (+1) or one whose creation failed (-1).
void AdjustLiveContextCount(SInt16 delta);

// Frees what a context owns (handles, variable table, security token,
// table contexts, debugger and XML state); each is cleared, so a second call
// frees nothing.
void FreeProcessContextData(taskuser* ctx);

// The next creation serial (incremented for every context set up).
UInt32 NextCreationSerial();

// Frees every context (scheduler end, tests).
void ResetProcessContextTable();
// Hands every context's XML state to the service that made it, which a
// reset that first drops the services could no longer reach.
void DisposeProcessXmlStates();

}  // namespace shell
