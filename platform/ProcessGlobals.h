// The program-wide "current" values that belong to whichever process runs:
// its context, its last error words, the blocks of the layers above, the
// current resource file and port. All code reads and writes the live set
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
//
// A layer above keeps its per-process state in a block of its own
// (RegisterProcessBlock): the live copy sits inside gProcessGlobals, so the
// switch carries it with the plain fields without knowing what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/MacTypes.h"

namespace platform {

inline constexpr int kMaxProcessStates = 8;
// Room for the blocks of the layers above, in bytes.
inline constexpr int kProcessBlockBytes = 64;

struct ProcessGlobals {
  void* processContext = nullptr;  // the running process's context (taskuser)
  void* tableContexts = nullptr;   // its table of per-table contexts
  OSErr lastFileError = 0;   // LastFileError: result of the last memory, resource or file call
  SInt16 languageError = 0;  // the language's current error code
  UInt8 eventWaitMark = 0;   // set while the main loop waits for an event
  SInt16 resourceError = 0;  // result of the database's resource calls
  void* processVariables = nullptr;
  void* processHook = nullptr;
  // Values of the registered platform states, by registration index.
  SInt64 platformStates[kMaxProcessStates] = {};
  // The registered blocks, each at its offset; all zero bytes at the start.
  alignas(8) unsigned char blocks[kProcessBlockBytes] = {};
  // The language's variable access: the running method's local variable
  // table, the lookup's type-locked result, the pending element access of a
  // variable reference and the OK value that SetOKVariable stores.
  void* variableTable = nullptr;
  UInt8 typeLockedFlag = 0;
  UInt8 pendingScope = 0;
  SInt32 pendingElementIndex = -1;
  SInt32 pendingElementIndex2 = -1;
  SInt32 okValue = 0;

  // The language: the frame of the method the process runs now
  // (CurrentMethodFrame), null outside any method.
  void* currentMethodFrame = nullptr;

  // The language's statements: the built-in command being called
  // (CurrentCommandNumber), set just before each call.
  SInt16 currentCommandNumber = 0;

  // The language's method calls: the host call words through which requests
  // go to a native code module's entry (CompiledSelector and the others).
  SInt16 compiledSelector = 0;
  SInt16 compiledMethodNumber = 0;
  SInt16 compiledParamCount = 0;
  SInt16 compiledResultCode = 0;
  void* compiledParamList = nullptr;
  void* compiledNameArg = nullptr;
  std::intptr_t compiledLongArg = 0;

  // The language's built-in command calls: the running command's result
  // value, the word beside its number (0 before each run), and the flag the
  // argument parser hands the command.
  struct CommandParseWords {
    void* result = nullptr;
    SInt16 companion = 0;
    UInt8 extraFlag = 0;
  } commandParseState;

  // The process's window stack: a handle of entries that the window
  // commands push and the language's UnwindProcessWindowStack pops (their
  // layout is the language's), its count, the modal level of the top entry,
  // and the window the process works in now. Empty in a new process.
  struct ProcessWindowStack {
    Handle entries = nullptr;
    SInt16 count = 0;
    SInt16 modalLevel = 0;
    void* currentWindow = nullptr;
  } windowStack;

  // The shell's InterruptFlag: a stop asked of the process's running long
  // operation. Switched with the process, so that one client's stop never
  // ends another's operation.
  UInt8 interruptFlag = 0;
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

// Registers a block of `size` bytes for a layer above the platform and
// returns its offset in ProcessGlobals::blocks, or -1 when there is no room.
// The block holds a trivially copyable struct whose start value is all zero
// bytes; its first `errorBytes` bytes are its error words, which
// ClearProcessBlockErrors zeroes and Save/RestoreProcessBlockErrors carry
// across a nested call.
// Registration happens at start-up, before any process exists.
int RegisterProcessBlock(size_t size, size_t errorBytes);
// The live copy of the block at `offset`.
void* LiveProcessBlock(int offset);
// Zeroes the error words of every block of *area.
void ClearProcessBlockErrors(ProcessGlobals* area);
// The error words of every block of the live set, to put back with
// RestoreProcessBlockErrors after a call that runs another process's code
// inside the running one.
struct ProcessBlockErrors {
  unsigned char bytes[kProcessBlockBytes] = {};
};
ProcessBlockErrors SaveProcessBlockErrors();
void RestoreProcessBlockErrors(const ProcessBlockErrors& saved);

// Copies the live set, then each registered platform state, into *area.
void SaveProcessGlobals(ProcessGlobals* area);
// Makes *area the live set: the plain fields first, then each registered
// platform state is restored, in registration order.
void RestoreProcessGlobals(const ProcessGlobals& area);

// A process that has never run: every field at its start value and every
// registered platform state as it is now.
ProcessGlobals FreshProcessGlobals();

}  // namespace platform
