// The host's tokenized-code services: formula text parsed into external
// tokenized code (82), method text or external code run as statements (30,
// 83) or evaluated (31, 84), external code turned into text (116, 185), and
// external code converted from the other byte order (162).
//
// External tokenized code is a handle: a 32-byte header ('TOKN' in the
// writer's byte order, so 'NKOT' read in the other; the writer's version;
// 'XTRN'; 20 zero bytes), then one line of code (its 16-byte header, its
// tokens, 4 bytes of slack). This program writes its header big-endian, as
// it holds the code. Every external code is checked with
// ValidateTokenizedCode before it runs or turns into text: a faulty one
// answers its validation code and runs nothing.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

inline constexpr SInt32 kExternalCodeHeaderSize = 32;
inline constexpr SInt32 kExternalCodeVersion = 0x0805;
// Code written before this version is refused.
inline constexpr SInt32 kOldestExternalCodeVersion = 0x0650;
// Bare code (no header) of an application holding 'Q7T5' 128.
inline constexpr SInt32 kBareOlderCodeVersion = 0x0500;

// Puts the external header in front of a line of code: -109 without a
// handle, -108 when it cannot grow.
OSErr AddExternalCodeHeader(Handle code);

// The code of an external handle as a new line the caller disposes, checked
// with ValidateTokenizedCode: -109 without a handle, -50 for a version
// before 0x0650 or code too short for its header, -108 for memory, a
// validation code for faulty code (*code stays nil then).
SInt16 PrepareExternalCode(Handle external, Handle* code);

// Converts external (or bare) tokenized code to the other byte order in
// place: -109 without a handle, -50 for a version before 0x0650, for code
// the byte-order walk cannot finish (the handle is then left as it was), or
// for bare code of the older layout.
OSErr SwapExternalCode(Handle external);

// What the code runs reach of the screen models: holding the running
// process's window updates while its code runs (shell/ui's
// HoldProcessUpdates, installed by app/HostServices.cpp). Empty: nothing is
// held.
struct CodeRunHookTable {
  void (*holdProcessUpdates)(SInt16 process, bool release) = nullptr;
};
CodeRunHookTable& CodeRunHooks();

void RegisterTokenizedCodeSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
