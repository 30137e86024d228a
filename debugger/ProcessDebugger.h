// The debugger's share of every process: its call chain, made when the
// process is created and deleted when it ends, the pushes and pops of code
// levels on the running process's chain, and the trace requests one process
// may send another.
//
// Every push, pop, attach and detach does nothing while native code runs
// the methods (DebuggerHooks::codeRunnerInstalled), or for a process that
// has no chain. Pushes and pops nest strictly: each push is paired with one
// pop by its caller, also when the code fails.
#pragma once

#include "debugger/AStack.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace debugger {

// The program-wide part: how many call chains are live.
struct DebuggerState {
  SInt32 liveCallChains = 0;
};
DebuggerState& Debugger();

// The chain of a process context, and of the running process; null when none.
AStack* ProcessCallChain(const shell::taskuser* context);
AStack* RunningCallChain();

// Start-up: the owner of the call chains starts with none live.
void InitCallChainOwner();
// A process is created: one more live chain, and the process's own.
void InitProcessDebugger(shell::taskuser* context);
// A process ends or its context is reused: its chain and every descriptor
// go, its trace request and in-debugger mark are cleared.
void ReleaseProcessDebugger(shell::taskuser* context);
// The process shell's free-stack measurement, kept by the running chain.
void NoteProcessStackSpace(SInt32 bytes);
// Asks process `processNumber` (0: the running one) to stop at its next
// line. Nothing for a number that names no live process, or a process
// without a chain.
void RequestTrace(SInt16 reason, SInt16 processNumber);

void PushProcDesc(SInt16 index, bool byId);
void PushProcDescByName(ConstStr255Param name);
void PushLayoutDesc(const void* tableRef, Handle form);
void PushScriptDynaDesc(const void* tableRef, Handle form, const void* object);
void PushFileFormulaDesc(const void* tableRef);
void PushDBProcDesc(SInt16 index);
void PushTriggerDesc(const void* tableRef);
void PushExternalCallBackDesc(SInt32 value);
void PushExpressionDesc(SInt32 value);
void PopCodeDesc();

// Called by the method interpreter around the lines of a method: the frame,
// its run state and the method's code id go onto the top entry of the
// running chain.
void AttachInterpreterFrame(language::MethodFrame* frame, SInt16 codeId,
                            language::MethodRunState* run = nullptr);
void DetachInterpreterFrame(language::MethodFrame* frame);

// The local table of the running process's level with `stamp` (the live
// one for the top level); null when no level has it.
void* FindLocalsByStamp(UInt32 stamp);
// The local table of the running process's level that runs `frame` (the
// live one for the top level); null when no level runs it.
void* FindLocalsForFrame(const language::MethodFrame* frame);
// The running chain's top stamp; 0 without a chain or on an empty one.
UInt32 GetTopStamp();

// Clears the program-wide state and the hooks.
void ResetForTests();

}  // namespace debugger
