#include "language/core/MethodFrame.h"

#include <new>

#include "language/core/CommandDispatcher.h"
#include "platform/Memory.h"

namespace language {
namespace {

MethodCallGlobals gMethodCalls;

struct SavedInterpreterState {
  MethodFrame* frame = nullptr;
  void* localTable = nullptr;
  void* processTable = nullptr;
  // The command the creator is running: the new process's first slice may
  // run commands of its own on the live values.
  SInt16 commandNumber = 0;
  LangValue* commandResult = nullptr;
  UInt8 commandOptionFlag = 0;
};

}  // namespace

MethodCallGlobals& MethodCalls() { return gMethodCalls; }

void* SaveInterpreterState() {
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  auto* saved = new (std::nothrow) SavedInterpreterState;
  if (saved) {
    *saved = {CurrentMethodFrame(),   g.variableTable,        g.processVariables,
              CurrentCommandNumber(), CurrentCommandResult(), CommandOptionFlag()};
  }
  // The new process runs its first slice on the live values: it must not
  // take its creator's tables for its own. Its process table is found from
  // its context the first time it is asked for.
  g.variableTable = nullptr;
  g.processVariables = nullptr;
  return saved;
}

void RestoreInterpreterState(void* saved) {
  auto* state = static_cast<SavedInterpreterState*>(saved);
  if (!state) return;
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  CurrentMethodFrame() = state->frame;
  g.variableTable = state->localTable;
  g.processVariables = state->processTable;
  CurrentCommandNumber() = state->commandNumber;
  CurrentCommandResult() = state->commandResult;
  CommandOptionFlag() = state->commandOptionFlag;
  delete state;
}

void SetCurrentMethodFrame(Handle rootFrame) {
  if (!rootFrame) {
    CurrentMethodFrame() = nullptr;
    return;
  }
  // The handle stays locked for the process's life: the frame's address is
  // what the process keeps as its current frame.
  const SInt8 state = HGetState(rootFrame);
  HUnlock(rootFrame);
  SetHandleSize(rootFrame, Size(sizeof(MethodFrame)));
  const bool room = MemError() == noErr;
  HSetState(rootFrame, state);
  if (!room) {
    CurrentMethodFrame() = nullptr;
    return;
  }
  CurrentMethodFrame() = new (*rootFrame) MethodFrame;
}

}  // namespace language
