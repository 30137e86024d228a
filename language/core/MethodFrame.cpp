#include "language/core/MethodFrame.h"

#include <new>

#include "platform/Memory.h"

namespace language {
namespace {

MethodCallGlobals gMethodCalls;

struct SavedInterpreterState {
  MethodFrame* frame = nullptr;
};

}  // namespace

MethodCallGlobals& MethodCalls() { return gMethodCalls; }

void* SaveInterpreterState() {
  auto* saved = new (std::nothrow) SavedInterpreterState;
  if (saved) saved->frame = CurrentMethodFrame();
  return saved;
}

void RestoreInterpreterState(void* saved) {
  auto* state = static_cast<SavedInterpreterState*>(saved);
  if (!state) return;
  CurrentMethodFrame() = state->frame;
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
