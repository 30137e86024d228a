// The runtime routines the host gives a native code module: the 47 entries
// at the head of its routine table, in their fixed slot order.
//
// Each routine works on the model of the module's memory: its arguments are
// the words the module passes (r3, r4, ... in order), addresses among them
// being model addresses; reals are passed by address. Where a routine would
// unwind the chain of compiled routines or return early from its caller, it
// answers CompiledOutcome::kUnwindRequested or kReturnRequested instead, as
// no module code runs on this platform; everything it does to values before
// that point is done.
//
// Not built here: slot 42 (breaking into a debugger) and the command call
// that slots 0 and 46 make with an argument list in the module's memory (it
// goes through CompiledRuntimeHooks::callCommand, empty by default). Slots
// 24 to 26 and 28 are in CompiledTransfers.h, slot 33 in
// CompiledPluginCalls.h (its call of the plug-in routine is a seam).
#pragma once

#include <array>

#include "language/module/CompiledValues.h"
#include "platform/MacTypes.h"

namespace language::module {

// Messages of the runtime routines (item |code| of STR# 159).
enum CompiledRuntimeError : SInt16 {
  kCompiledIndexOutOfRange = 1,
  kCompiledBelowLowerBound = 2,
  kCompiledNoPointerTarget = 3,
  kCompiledDivisionByZero = 11,
  kCompiledRemainderByZero = 12,
  kCompiledStringCut = -4,
  kCompiledPositionOutside = -5,
  kCompiledEmptyCharacter = -6,
  kCompiledTypeMismatch = -7,
  kCompiledBadPointerKind = -9,
  kCompiledBadElementAccess = -10,
};

// What CompiledResultCode holds after slot 31.
inline constexpr SInt16 kCompiledAbortResult = -2000;
// The language error the stack check of slot 39 raises, and the reserves.
inline constexpr SInt16 kCompiledStackOverflow = -9996;
inline constexpr SInt16 kRaiseErrorOperator = 2061;
inline constexpr UInt32 kLoweredStackReserve = 4096;

// Longest text a routine produces.
inline constexpr UInt32 kCompiledTextLimit = 32767;

// Seams to what lies above the language core or needs module memory read as a command's argument
// list. app/CodeModuleSeams.cpp installs callCommand, logMethodCall and beep; freeStack is a test
// seam. Empty members do the neutral thing each one's comment notes.
struct CompiledRuntimeHooks {
  // Slots 0 and 46: runs command `number` with the `count` arguments of the
  // call block at model address `block`. Empty: nothing runs, and the log
  // says why.
  void (*callCommand)(SInt16 number, SInt16 count, UInt32 block) = nullptr;
  // Slot 39 with runtime checks on: the debug log's method call line for
  // the running routine's name. Empty: no line.
  void (*logMethodCall)(ConstStr255Param name) = nullptr;
  // Slot 39: the running process's free stack. Empty: the method calls'
  // probe (MethodCallSeams().freeStack).
  SInt32 (*freeStack)() = nullptr;
  // The beep that goes with a fatal runtime error (SysBeep of the screen
  // models, which a headless build need not link). Empty: no sound.
  void (*beep)(SInt16 duration) = nullptr;
};
// The beep of a fatal runtime error, through the hook.
void CompiledBeep();
CompiledRuntimeHooks& CompiledRuntimeSeams();

// --- The routines, by slot.

CompiledOutcome CallCommandFromCompiled(SInt16 number, SInt16 count, UInt32 block);  // 0
SInt32 CompareRealsCompiled(UInt32 a, UInt32 b);                                     // 1
SInt32 ComparePointerTargets(UInt32 p, UInt32 q);                                    // 2
void TextFromString(UInt32 d, UInt32 s);                                             // 3
void TextFromText(UInt32 d, UInt32 s);                                               // 4
void StringFromString(UInt32 d, UInt32 s);                                           // 5
void StringFromText(UInt32 d, UInt32 s);                                             // 6
void ConcatTextText(UInt32 d, UInt32 a, UInt32 b);                                   // 7
void ConcatStringText(UInt32 d, UInt32 a, UInt32 b);                                 // 8
void ConcatTextString(UInt32 d, UInt32 a, UInt32 b);                                 // 9
void ConcatStringString(UInt32 d, UInt32 a, UInt32 b);                               // 10
void ConcatTextTextToString(UInt32 d, UInt32 a, UInt32 b);                           // 11
void ConcatStringTextToString(UInt32 d, UInt32 a, UInt32 b);                         // 12
void ConcatTextStringToString(UInt32 d, UInt32 a, UInt32 b);                         // 13
void ConcatStringStringToString(UInt32 d, UInt32 a, UInt32 b);                       // 14
void CharOfString(UInt32 d, UInt32 s, SInt32 i);                                     // 15
void CharOfText(UInt32 d, UInt32 s, SInt32 i);                                       // 16
SInt32 MultiplyLongints(SInt32 a, SInt32 b);                                         // 17
// Slots 18 and 19: b = 0 shows 11 (12) and unwinds when checks are on, and
// answers 0 when they are off (the processor's division would trap here).
CompiledOutcome DivideLongints(SInt32 a, SInt32 b, SInt32* result);                     // 18
CompiledOutcome RemainderLongints(SInt32 a, SInt32 b, SInt32* result);                  // 19
void StringFromPString(UInt32 d, UInt32 s);                                             // 20
void PStringFromString(UInt32 d, UInt32 s);                                             // 21
void ApplyRealOperator(SInt32 code, UInt32 b, UInt32 a);                                // 22
void DisposeCompiledLocals(UInt32 list, UInt32 base);                                   // 23
void CompareDates(UInt32 result, UInt32 a, UInt32 b);                                   // 27
OSErr CopyBlobValue(UInt32 d, UInt32 s);                                                // 29
void ClearCompiledValue(UInt32 v);                                                      // 30
CompiledOutcome AbortCompiledMethod();                                                  // 31
void SetCharInValue(UInt32 d, UInt32 s, SInt32 i);                                      // 32
OSErr CopyHandleIntoBlob(UInt32 d, UInt32 s);                                           // 34
void MoveBlobHandle(UInt32 d, UInt32 s);                                                // 35
void ClearVariableByPointer(UInt32 reference);                                          // 36
CompiledOutcome CheckArrayIndex(UInt32 typeWord, SInt32 size, SInt32 index);            // 37
CompiledOutcome CheckLowerBound(SInt32 a, SInt32 b);                                    // 38
CompiledOutcome CheckCompiledRoutineEntry(UInt32 ignored, SInt32 amount);               // 39
SInt32 CompareRealsOrdered(UInt32 a, UInt32 b);                                         // 41
void DisposeCompiledHandle(UInt32 handleWord);                                          // 43
double RaiseToPower(UInt32 e, UInt32 x, UInt32 r);                                      // 44
void ConvertNumber(SInt32 code, UInt32 source, UInt32 destination);                     // 45
CompiledOutcome CallCommandFromCompiledAny(SInt16 number, SInt16 count, UInt32 block);  // 46

// --- The table.

inline constexpr UInt32 kCompiledRuntimeSlots = 47;
enum class CompiledSlotState : UInt8 {
  kBuilt,     // works on the model as the module expects
  kPartly,    // its data side works; what would run or enter code is a seam
  kNotBuilt,  // needs module code to run; answers with a log line
};
struct CompiledRuntimeSlot {
  const char* name;
  CompiledSlotState state;
};
const std::array<CompiledRuntimeSlot, kCompiledRuntimeSlots>& CompiledRuntimeTable();

// The module's registers at a call: r3 to r10.
struct CompiledCallWords {
  std::array<UInt32, 8> r{};
};
struct CompiledCallAnswer {
  CompiledOutcome outcome = CompiledOutcome::kContinue;
  SInt32 r3 = 0;    // an integer result
  double f1 = 0.0;  // a real result (slot 44)
};
// Calls the routine of a slot with the words as the module passes them; a
// slot above 46 does nothing.
CompiledCallAnswer CallCompiledRuntimeRoutine(UInt32 slot, const CompiledCallWords& words);

}  // namespace language::module
