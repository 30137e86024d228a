// The program-wide "current" values that belong to whichever process runs:
// its context, its last error words, the engine's and the language's state,
// the current resource file and port. All code reads and writes the live set
// in gProcessGlobals through its owner's accessors; the process switch copies
// the whole record out of the process that stops and back into the one that
// starts, so each process sees its own values and the switch never needs to
// know what a field means.
//
// Fields keep their full widths. (The design kept some of them as 16- or
// 8-bit copies of wider globals; a full copy restores exactly what was saved.)
//
// Platform state that lives inside a platform module (the Resource Manager's
// current file, QuickDraw's port, MemError) is registered with
// RegisterProcessState; the switch saves it with the record and puts it back
// after the plain fields.
#pragma once

#include "platform/MacTypes.h"

namespace platform {

inline constexpr int kMaxProcessStates = 8;

struct ProcessGlobals {
  void* processContext = nullptr;  // the running process's context (taskuser)
  void* tableContexts = nullptr;   // its table of per-table contexts
  SInt16 engineResult = 0;         // engine result word of the last record read or reply
  OSErr lastFileError = 0;  // LastFileError: result of the last memory, resource or file call
  UInt8 engineFlagA = 0;
  UInt8 engineFlagB = 0;
  SInt16 languageError = 0;  // the language's current error code
  void* windowStack = nullptr;
  UInt8 eventWaitMark = 0;  // set while the main loop waits for an event
  SInt16 printResourceFile = 0;
  SInt16 resourceError = 0;     // result of the database's resource calls
  SInt32 dataFilePosition = 0;  // mark of dataSegmentFile, valid when that is not 0
  SInt16 dataSegmentFile = 0;   // reference of the current data segment file, 0 = none
  SInt32 dataSegmentNumber = 0;
  SInt16 moduleWord = 0;
  SInt16 commandKind = 0;
  void* variableTable = nullptr;
  void* variableNames = nullptr;
  void* executionFrame = nullptr;
  SInt32 interpreterWords[7] = {};
  SInt32 commandParseState[3] = {};
  void* processVariables = nullptr;
  void* processHook = nullptr;
  // Values of the registered platform states, by registration index.
  SInt64 platformStates[kMaxProcessStates] = {};
};

// The live set, read and written by the running code.
inline ProcessGlobals gProcessGlobals;

// How a platform module gives its per-process value to the switch.
using ProcessStateSaver = SInt64 (*)();
using ProcessStateRestorer = void (*)(SInt64 value);

// Registers one piece of platform state; returns its index, or -1 when all
// kMaxProcessStates are taken. Registering the same saver twice returns the
// first index. Registration happens at start-up, before any process exists.
int RegisterProcessState(ProcessStateSaver save, ProcessStateRestorer restore);

// Copies the live set, then each registered platform state, into *area.
void SaveProcessGlobals(ProcessGlobals* area);
// Makes *area the live set: the plain fields first, then each registered
// platform state is restored, in registration order.
void RestoreProcessGlobals(const ProcessGlobals& area);

// A process that has never run: every field at its start value and every
// registered platform state as it is now.
ProcessGlobals FreshProcessGlobals();

}  // namespace platform
