// The host of a native code module: its one entry, CompiledCodeHost, which
// the rest of the program drives by selector through the host call words
// (CompiledSelector and the others, language/core/MethodCalls.h), and the
// state the host keeps between requests.
//
// Only the module's data side exists on this platform: the module's 32-bit
// memory is the model of CompiledAddressMap, and every address the requests
// answer or take (the module base, process area bases, variable addresses,
// the running routine's name) is an address of that model. Requests that
// would enter the module's code (selector 3, run a method; 15, call code at
// an address) answer CompiledResultCode -1 and log it.
//
// Selectors: 1 load, 2 unload, 3 run a method (not here), 4 process variable
// by name, 6 purge segments, 7 hash of a name, 8 run a method with
// parameters (not here), 9 stop the running code, 10 running routine and
// line, 11 create the process area, 12 free it, 13 interprocess variable by
// name, 14 extra word of the variable at an address, 15 call code (not
// here), 16 interface version, 17 refresh the tolerance, 18 name of the
// variable at an address. 0, 5 and above 18 do nothing.
#pragma once

#include "language/core/MethodCalls.h"
#include "language/module/CompiledAddressMap.h"
#include "language/module/CompiledHandleRegistry.h"
#include "platform/MacTypes.h"

namespace language::module {

enum CompiledSelectorCode : SInt16 {
  kLoadModule = 1,
  kUnloadModule = 2,
  kRunMethod = 3,
  kProcessVariableByName = 4,
  kPurgeSegments = 6,
  kHashName = 7,
  kRunMethodWithParams = 8,
  kStopRunningCode = 9,
  kRunningRoutine = 10,
  kCreateProcessArea = 11,
  kFreeProcessArea = 12,
  kInterprocessVariableByName = 13,
  kExtraWordAtAddress = 14,
  kCallCodeAtAddress = 15,
  kInterfaceVersion = 16,
  kRefreshTolerance = 17,
  kNameAtAddress = 18,
};

// The version selector 16 answers (bit 31 added when runtime checks are on).
inline constexpr UInt32 kCompiledInterfaceVersion = 30;
// Purge argument that keeps the header's leading routines loaded.
inline constexpr UInt32 kPartialPurge = 0xFF000001;
// Selector 18's kinds.
inline constexpr UInt8 kProcessVariableKind = 1;
inline constexpr UInt8 kInterprocessVariableKind = 2;
inline constexpr UInt8 kNoVariableKind = 255;

// Where the host reads the module's resources. Tests only: the compiled-module tests serve a
// module's resources from memory. Empty: the open structure's pseudo-resources.
struct CompiledResourceHooks {
  // The resource, or null; the handle stays the resource file's.
  Handle (*get)(ResType type, SInt16 id) = nullptr;
  // Takes the handle from its file: it is the caller's from then on.
  void (*detach)(Handle h) = nullptr;
  // Lets the file drop the resource's bytes when memory runs short.
  void (*makePurgeable)(Handle h) = nullptr;
};

// What the host keeps between requests; shared by every process.
struct CompiledHostState {
  CompiledAddressMap map;
  CompiledHandleRegistry handles;
  UInt32 moduleBase = 0;          // CompiledModuleBase: 0 while no module is loaded
  UInt8 nameKind = 0;             // CompiledNameKind: selector 18's answer
  Handle segmentOrder = nullptr;  // CompiledSegmentOrder: the detached 'CRCM' 0, or null
  double tolerance = 0;           // the host's copy of the comparison tolerance
  Handle routineTable = nullptr;  // 32-bit entries, mapped at header+44
  Handle useCounts = nullptr;     // 16-bit counts, mapped at header+48
  // Model address of the host interface block, stored at header+52 when the
  // module loads (0 until the start-up maps the block).
  UInt32 hostInterfaceAddress = 0;
  Handle hostInterface = nullptr;  // that block, with its call-word cells
  CompiledResourceHooks resources;
};
CompiledHostState& CompiledHost();
// Disposes of what the host owns (image, tables, segment order, the host
// interface block) and starts afresh; process areas are the processes' own
// (selector 12).
void ResetCompiledHost();

// The host call words the Part names beside the interpreter's: the running
// process's area base (switched with the process), and the program-wide
// module base and selector 18 kind.
UInt32& CompiledProcessArea();
inline UInt32& CompiledModuleBase() { return CompiledHost().moduleBase; }
inline UInt8& CompiledNameKind() { return CompiledHost().nameKind; }

// The entry installed as the code runner: reads CompiledSelector and the
// other call words and answers in them.
void CompiledCodeHost(CompiledHostInterface* host);

// Shows a runtime error of compiled code (item |code| of STR# 159) with the
// running routine's name and line from the process area; a code of 0 or
// more also sets the language error to -20000 - code.
void ReportCompiledError(SInt16 code);

// Reads the running routine's name at a model address into a
// length-prefixed string; empty when the address or its characters lie
// outside the model.
void ReadRunningRoutineName(UInt32 address, Str255 out);

// The host interface block, laid out once at start-up in the module's model
// memory, whose address every loaded module finds at header+52:
//   0  16-bit version 1 (the 16 bits at 2 are not written)
//   4 to 60 and 68 to 80  0 (64 is not written)
//  84 to 104  the addresses of six host routines the module would call: 0,
//             since no module code runs here to call them
// 108 to 164  the model addresses of the fifteen host call words, in the
//             order CompiledMethodNumber, CompiledSelector, CompiledLongArg,
//             CompiledNameArg, CompiledModuleBase, CompiledResultCode,
//             CompiledParamCount, CompiledParamList, PluginCallParamCount,
//             PluginCallParamCursor, PluginCallResult,
//             RealComparisonTolerance, CurrentCommandNumber,
//             CurrentCommandResult, CompiledProcessArea
// Each call word has a cell of its own in the model, right after the block
// (8 bytes for the tolerance, 4 for the others). The words themselves stay
// the program's (most are process globals switched with the process, and the
// name argument holds a host pointer), and no module code runs here to read
// them, so the cells are reserved but not kept up.
inline constexpr UInt32 kHostInterfaceBytes = 168;
inline constexpr UInt16 kHostInterfaceVersion = 1;
enum CompiledHostInterfaceOffset : UInt32 {
  kInterfaceVersionOffset = 0,
  kInterfaceFirstCodeAddress = 84,
  kInterfaceFirstWordAddress = 108,
};
inline constexpr UInt32 kHostInterfaceCodeAddresses = 6;
inline constexpr UInt32 kHostInterfaceWordAddresses = 15;
// Lays the block out and maps it (an earlier one is disposed of first);
// false, with the address left 0 and a log line, when memory runs short.
bool InitCompiledHostInterface();

// The model address of the variable a folded name names in 'VART' 0
// (interprocess) or, in the process area at `area`, in 'VART' 1; 0 when
// absent, the name is empty or no module or area is there.
UInt32 FindCompiledVariableAddress(ConstStr255Param name, bool interprocess, UInt32 area);
// The process area saved with process n's state (the live one for the
// running process), or 0; and its setting (tests, and the process start).
UInt32 SavedCompiledProcessArea(SInt16 n);
void SetSavedCompiledProcessArea(SInt16 n, UInt32 area);

// A header word of the loaded module (0 without one).
UInt32 CompiledHeaderWord(UInt32 offset);
// The bytes of a resource through the hooks, or null.
Handle GetCompiledResource(ResType type, SInt16 id);

}  // namespace language::module
