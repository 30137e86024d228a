// Stored method code: a 'CCQ7' resource holds an 8-byte header, a big-endian
// line count N (negative: a text method, positive: a flow method) and abs(N)
// entries of a 16-bit length followed by that many bytes of one line.
// In memory a method is a handle of abs(N) line handles.
#pragma once

#include "language/core/RecordDeletion.h"
#include "platform/MacTypes.h"

namespace language {

inline constexpr ResType kMethodCodeType = 'CCQ7';
inline constexpr Size kMethodHeaderSize = 8;

struct MethodHeader {
  UInt8 bytes[kMethodHeaderSize] = {0};
};

// Line handles of a loaded method (host pointers).
Handle* MethodLines(Handle method);
SInt32 MethodLineCount(Handle method);
// Disposes every line and the list.
void DisposeMethodLines(Handle method);

// Splits resource data. Returns the list (nullptr on a bad length or a memory
// error, with -1 or the memory error in *err); *outCount is N as stored.
Handle ParseMethodResource(const UInt8* data, Size length, SInt16* outCount,
                           MethodHeader* outHeader, OSErr* err);

// The structure's 'CCQ7' of that id (or, in application-forms mode, the
// application's through the Resource Manager).
Handle LoadMethodResource(SInt16 methodId, SInt16* outCount, MethodHeader* outHeader);
Handle LoadApplicationMethodResource(SInt16 methodId, SInt16* outCount, MethodHeader* outHeader);

// Writes the method into `dest` (emptied first). True when written.
bool WriteMethodResourceData(const MethodHeader* header, SInt16 count, Handle lines, Handle dest);

// Rewrites the structure's resource of *methodId, or creates one under a new
// id (stored back in *methodId) when the id is 0 or absent.
[[nodiscard]] OSErr SaveMethodResource(SInt16* methodId, Handle lines, SInt16 count,
                                       const MethodHeader* header);

// What the method resources tell or ask of others: language/core/RecordDeletion.cpp installs
// forgetTriggerCode (the trigger cache), debugger/breaks/BreakManager.cpp the break manager's
// registration of loaded methods; the native code runner is never set here. Empty: nobody is
// told and no native code runs. (The application forms mode is the running process's
// UseApplicationForms, read from the shell.)
struct MethodResourceHooks {
  bool (*codeRunnerInstalled)() = nullptr;
  // Loaded text methods are registered with the debugger's break manager,
  // which writes breakpoint marks into their lines; a disposed one is
  // unregistered first, so that nothing is ever written into freed lines.
  void (*registerMethodCode)(SInt16 methodId, Handle lines) = nullptr;
  void (*unregisterMethodCode)(Handle lines) = nullptr;
  // Tables whose trigger is this method drop their cached code.
  void (*forgetTriggerCode)(SInt16 methodId) = &ForgetTriggerCode;
};
MethodResourceHooks& GetMethodResourceHooks();

// ":list,item" (and ":list" parts naming variables) replaced by the STR# item.
void ResolveStringRef(Str255 text);
SInt16 StringRefPartToNumber(ConstStr255Param part);

}  // namespace language
