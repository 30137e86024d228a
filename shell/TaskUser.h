// The process context (taskuser): what a process owns at the application
// level, as methods, clients and plug-ins see it. The contexts live in the
// process-context table by slot; the process table entry that runs one
// (ProcessTable.h) is recorded here as its process number.
//
// Only the part the scheduler reads is here so far: the slot bookkeeping and
// the marks that wake a waiting process. The other subsystems add their
// per-process groups as they are built; each must find its fields zero in a
// new context unless its own rules say otherwise.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// The part of a context that survives its process (copied as a block).
struct TaskUserBasic {
  UInt8 ended = 0;           // 1 once the process has ended or the slot is free
  UInt8 held = 0;            // 1 while the slot is taken; reusable when ended && !held
  SInt16 processNumber = 0;  // the process table entry running this context; 0 none
  SInt16 slot = 0;
  unsigned char name[32] = {0};  // length-prefixed, at most 30 characters used
  UInt8 waitForStart = 0;        // 1 while the creator waits for the first yield
  UInt8 startFlag = 0;
};

class taskuser : public TaskUserBasic {
 public:
  virtual ~taskuser() = default;

  // Set by the quit sequence; the interpreter tests it before each line. Wakes
  // flag and counter waits.
  UInt8 abortRequested = 0;
  // Set when the client connection of the process is gone. Wakes flag and
  // counter waits.
  UInt8 connectionLost = 0;
  // Lets quitting wake the process's flag wait.
  UInt8 interruptible = 0;
  // Set while the process is stopped in the debugger (SetProcessInDebugger).
  UInt8 inDebugger = 0;
  UInt32 creationSerial = 0;
  SInt32 kind = 0;
  // The layout editor's pointer of the process (design mode only).
  void* editorContext = nullptr;
};

}  // namespace shell
