// Calling plug-in routines from code. A routine takes its arguments without a
// syntax description: the kinds it declares (PluginRoutine, PluginRoutines.h)
// decide how each argument is read, which native buffer it is handed in, and
// how the buffer is read back into the variable passed. The plug-in host makes
// the call through PluginCallHooks().
#pragma once

#include <cstdint>

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language {

struct LineCursor;

// Errors of the calls.
enum : SInt16 {
  // The token names no routine of a loaded plug-in (the plug-in host's
  // "not found", shared with its calls by id).
  kErrPluginNotFound = -9939,
  kErrPluginResultUnused = 38,  // a routine with a result called as a statement
  kErrPluginNoResult = 40,      // a routine without result used in an expression
};

// The declared parameter and result kinds. 18, 19 and 20 are older names of
// 13, 10 and 1 (NormalizePluginKind).
enum : SInt8 {
  kPluginNoKind = 0,
  kPluginInt16 = 1,
  kPluginInt32 = 2,
  kPluginReal = 3,          // a double, both ways
  kPluginString = 4,        // length-prefixed, 256 bytes
  kPluginText = 5,          // int16 length and a text handle
  kPluginDate = 6,          // three 16-bit words
  kPluginPicture = 9,       // the value's own handle
  kPluginVariable = 10,     // a whole value by reference, reals in 80-bit form
  kPluginPointer = 11,      // a pointer record
  kPluginInt64 = 12,        // an 8-byte integer
  kPluginExtended = 13,     // an 80-bit extended real
  kPluginDouble = 14,       // a double
  kPluginRawVariable = 15,  // a whole value by reference, unconverted
  kPluginBlob = 16,         // the value's own handle
  kPluginTime = 17,         // a 32-bit time
};
SInt8 NormalizePluginKind(SInt8 kind);

// A kind-5 parameter's buffer and result area. The buffers of pictures and
// BLOBs hold a handle, those of kinds 10 and 15 a LangValue.
struct PluginTextArea {
  SInt16 length = 0;
  Handle text = nullptr;
};

// The bytes of a parameter's buffer for a kind (0: the kind has none).
SInt32 PluginBufferSize(SInt8 kind);

// Calls routine `routine` (1-based) with the addresses of its parameter
// buffers (nil for a kind that has none) and the address of the result word;
// answers non-zero when the host could not call it. The result word holds
// 1 or 2 on entry, or the address of the result's area for kinds 4, 5, 6,
// 12, 13 and 14; routines returning a handle leave it there.
using PluginRoutineCall = OSErr (*)(SInt16 routine, void** parameters, SInt16 count,
                                    uintptr_t* result);
// plugins/loading/PluginCalling.cpp installs the call (InstallPluginCalls)
// and empties it again when the plug-ins go. Empty: the routine is not
// called.
struct PluginCallHooksTable {
  PluginRoutineCall call = nullptr;  // none: the routine is not called
};
PluginCallHooksTable& PluginCallHooks();

// The real calls behind CallPluginCommandAsStatement and
// CallPluginCommandAsFunction (CommandStandIns.h): run the routine of a plug-in
// token (kind 22, as read) with the tokens after it as its arguments. As a
// statement the result is not used; as a function it goes into *operand.
void RunPluginStatement(const UInt8* token, LineCursor* cursor);
void RunPluginFunction(const UInt8* token, LangValue* operand, LineCursor* cursor);

// Reports a plug-in command that no loaded plug-in has (-9939), with the
// detail line given (the name called, the plug-in list entry's name, or
// empty).
void ReportPluginNotFound(ConstStr255Param detail);

void ResetPluginCallsForTests();

}  // namespace language
