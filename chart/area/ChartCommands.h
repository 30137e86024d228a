// The chart module's language commands: the dispatcher that the entry point
// sends command numbers 2 to 32767 to, the table of commands 2 to 121 and
// 500, the conventions the command routines share (argument access, object
// references, the undefined value) and the module's and each process's last
// error.
//
// A command reaches ChartRunCommand with the host's argument list (one
// address per argument of the command's prototype in resources/Chart.r,
// 'STR#' 14500, each the storage of the argument's value) and the result
// cell. Area commands take an area reference first (-1 the default area);
// the reference is looked up in the chain before anything else, so a
// closed or made-up one answers 1 and the routine is never called. The
// routine's 16-bit code is the last error of the module and of the calling
// process, and a non-zero one calls the error method when one is set.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/MacTypes.h"

// The value that means "undefined" (or, as an input, "leave unchanged").
inline constexpr SInt32 kChartUndefined = -32000;
inline constexpr double kChartUndefinedReal = -32000.0;

// Error codes of the command layer (texts in 'STR#' 14521, item = code).
enum : SInt16 {
  kChartErrAreaNotOpen = 1,
  kChartErrBadObjectRef = 11,
  kChartErrNoSuchObject = 12,
  kChartErrWrongObjectKind = 13,
  kChartErrNothingSelected = 15,
  kChartErrNoObjects = 16,
  kChartErrNotEditingText = 46,
  // The calling process has too little stack left for the command.
  kChartErrStackTooSmall = -9996,
};
inline constexpr SInt16 kChartErrorTexts = 14521;
inline constexpr SInt16 kChartLastErrorText = 66;  // codes 1 to 66 have texts
// The stack a command that builds charts or documents needs.
inline constexpr SInt32 kChartCommandStackNeeded = 18000;
// Method names kept by the module are cut to this.
inline constexpr UInt8 kChartMethodNameLimit = 31;

// The commands this layer serves itself.
enum : SInt32 {
  kChartCmdDoMenuItem = 19,  // keeps the area's undo record
  kChartCmdGetLastErrorNumber = 13,
  kChartCmdSetErrorMethodNumber = 14,
  kChartCmdCreateChartDialogNumber = 500,
};

// A command routine reads its arguments through `arguments` and writes its
// output arguments and `result` through them. Area routines get the
// resolved area and read their other arguments from index 1; module
// routines get the default area (nil when it could not be made) and read
// theirs from index 0.
using ChartAreaRoutine = SInt16 (*)(ChartAreaHandle area, SInt32* result, void** arguments);
using ChartModuleRoutine = SInt16 (*)(ChartAreaHandle defaultArea, SInt32* result,
                                      void** arguments);
struct ChartCommandRoutines {
  ChartAreaRoutine area = nullptr;
  ChartModuleRoutine module = nullptr;
};

// What a number is in the command list: no command, a module routine (6,
// 10, 11, 13, 14, 16 and 78 to 85) or an area routine (every other number
// of 2 to 121 and 500), whether or not its routine is built yet.
enum class ChartCommandKind : UInt8 { kNone, kModule, kArea };
ChartCommandKind ChartCommandKindOf(SInt32 command);
// The routine's name ("ChartCmdGetLastError"), nil for a number that is no
// command.
const char* ChartCommandName(SInt32 command);

// The routine of a command: at most one member set; both nil for a number
// that is no command, and for a command whose routine is not built yet.
ChartCommandRoutines ChartFindCommandRoutine(SInt32 command);

// Tests: the routine of a listed command, in place of the table's (both
// members nil puts the table's back). Only listed numbers take one.
void ChartSetCommandRoutineForTests(SInt32 command, ChartCommandRoutines routines);
void ResetChartCommandsForTests();

// Sends one command: an area routine's reference resolved (-1 the default
// area; not an open area: 1, the routine not called), the area made
// current, given a port (its private window made when it has none and
// belongs to another process), clipped, its undo record discarded (but for
// command 19), the routine run with inCommand set; the port and clip put
// back. Commands 4, 26, 27 and 28 answer -9996 when the process has too
// little stack (500 writes -9996 into its result and answers 0). The
// routine's code; 0 for a number without a routine.
SInt16 ChartDispatchCommand(ChartAreaHandle defaultArea, SInt32 command, void** arguments,
                            SInt32* result);

// The entry table's member for commands (ChartSelectors().runCommand,
// filled by app/ChartServices.cpp): `arguments` the host's argument list.
// Command 13 is answered here; every other number is dispatched, its code
// kept as the module's and the process's last error, and the error method
// called for a non-zero code.
void ChartRunCommand(SInt32 command, void* arguments, SInt32* result);

// Command 13: the calling process's last error (the module's when the
// process has no entry) into the result, its text from 'STR#' 14521 into
// argument 0 (empty outside 1 to 66).
SInt16 ChartCmdGetLastError(ChartAreaHandle defaultArea, SInt32* result, void** arguments);
// Command 14: the error method's name from argument 0, cut to 31
// characters; empty switches it off.
SInt16 ChartCmdSetErrorMethod(ChartAreaHandle defaultArea, SInt32* result, void** arguments);

// ---- The per-process last errors (`lastErrors`: an int32 count, then
// entries of an int32 process number and an int16 code, host order).

// The process's entry; false when it has none (or there is no table).
bool ChartProcessLastError(SInt32 process, SInt16* code);
// Error 0 removes the process's entry, another code sets or appends it.
void ChartSetProcessLastError(SInt32 process, SInt16 code);

// ---- Argument access. Index i is the i-th argument of the prototype; the
// caller keeps within the prototype (the host gives one address each).
SInt32 ChartArgLong(void** arguments, SInt16 index);
SInt16 ChartArgInt(void** arguments, SInt16 index);
double ChartArgReal(void** arguments, SInt16 index);
StringPtr ChartArgString(void** arguments, SInt16 index);
void ChartSetArgLong(void** arguments, SInt16 index, SInt32 value);
void ChartSetArgInt(void** arguments, SInt16 index, SInt16 value);
void ChartSetArgReal(void** arguments, SInt16 index, double value);
// Copies at most 255 characters.
void ChartSetArgString(void** arguments, SInt16 index, ConstStr255Param text);

// The area an area reference names: -1 the default area (made on first
// use), otherwise an open area of the chain; nil for anything else.
ChartAreaHandle ChartResolveAreaReference(SInt32 reference);

// ---- Object references: positive an object number, 0 the selection, -1
// every object (single-object commands: the first of the object list).

// One object: positive looked for among the top-level objects (12 when
// absent), 0 the first selected one (15 when none), -1 the first of the
// document (16 when empty), anything else 11; `kind` 0 takes any kind,
// another kind answers 13 for an object of another one.
[[nodiscard]] SInt16 ChartResolveObject(ChartArea* area, UInt8 kind, SInt32 reference,
                                        Handle* object);
// An object list: -1 the object list (16 when empty), 0 the selection's
// list (15 when nothing is selected), positive a new one-object list (12
// when absent; `searchGroups` also looks inside groups, depth first) whose
// block the caller disposes (ChartDisposeHandle: the block only, its object
// is the document's) when *temporary is set, other values 11.
[[nodiscard]] SInt16 ChartResolveObjectList(ChartArea* area, bool searchGroups, SInt32 reference,
                                            Handle* list, bool* temporary);

// Writes a document rectangle as four reals from `first` (left, top, right,
// bottom in points from the grid origin, upwards positive); nil writes
// -32000 into all four.
void ChartStoreRectAsReals(ChartArea* area, const ChartDocRect* rect, SInt16 first,
                           void** arguments);
// A string output argument preset to 'STR ' 14501 (empty without it).
void ChartPresetFormatString(StringPtr text);
