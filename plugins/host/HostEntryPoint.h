// The host entry point: the one function through which plug-ins, the
// framework and the chart module ask the application for a service, with a
// selector and one parameter block (framework/system/HostCallback.h).
//
// Positive selectors come from outside code, negated ones from the program's
// own callers (an internal call). Every call runs the same steps: the named
// semaphores 602-604 first and alone; then the debug line, the sign and the
// real's conversion to a double, the saved guarded-section counter and
// low-memory alert flag, the event wait's time accounting stopped, the
// record-call block, the dispatch, the conversion back, and the saved values
// put back with the language error cleared. Each level of a re-entered call
// keeps its own saved values on its own stack.
//
// The dispatch is one table over 0 to 606. The subsystems that own a service
// fill their slots with SetHostSelector; what no one fills answers -1.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

inline constexpr SInt32 kHostLastSelector = 606;

// The callback handed to InitFramework and, in the start record, to plug-ins.
void HostEntryPoint(SInt32 selector, HostParamBlock* block);

// The entry point's internal call of selector 17 (a field of the table's
// current record) without a block: what the call does around its service
// (the debug log, the gate, the scheduler's account, what is given back)
// and the service itself, the value going into the variable. The error word
// of the selector, or 0. What app/ gives the framework for its field reads
// (framework/system/FieldReadHooks.h), since clearing a whole block for
// every value is most of a value's cost where a report reads millions.
SInt16 ReadFieldForProgram(SInt16 table, SInt16 field, HostVariable* variable);

// Lets a subsystem serve a selector from 1 to 606; an empty function empties
// the slot. Selectors the entry point answers itself (those with no service,
// those accepted and ignored, the semaphores 602-604) keep their answer: a
// function given for one of them is dropped.
void SetHostSelector(SInt32 selector, std::function<void(HostParamBlock*)> serve);

// What the entry point reads of the layers it may not include: the
// guarded-section counter (framework/ui's BeginGuardedSection), which it
// saves and puts back around every call. app/HostServices.cpp installs it;
// null, nothing is saved or put back.
struct HostEntryHookTable {
  SInt16* guardedSection = nullptr;
};
HostEntryHookTable& HostEntryHooks();

// How the entry point treats a selector (given positive) before any service.
enum class HostSelectorKind : UInt8 {
  kServed,     // the table's slot runs
  kNoService,  // answers -1
  kIgnored,    // accepted: no service runs and `error` stays 0
  kSemaphore,  // 602-604: served first and alone when positive
};
HostSelectorKind ClassifyHostSelector(SInt32 selector);
// Skipped (answering 0) while the process's record-call block flag is set.
bool IsGatedHostSelector(SInt32 selector);
// Reads the block's criteria, sort or array lines.
bool ReadsHostLines(SInt32 selector);

// Whether a service fills the selector's slot now (1 to 606).
bool HostSelectorServed(SInt32 selector);

// Empties the table and gives back the plug-in host's own services.
void ResetHostSelectorsForTests();

}  // namespace plugins
