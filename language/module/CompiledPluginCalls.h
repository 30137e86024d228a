// A plug-in routine called from compiled code: the module's call block is
// turned into the list of argument addresses the plug-in call reads, reals
// go to the 80-bit form the plug-in interface uses (unless passed as they
// are) and come back, and the arguments and the result are stored back
// afterwards.
//
// The call block (a model address): the address of the routine's
// descriptor, the address of the result value or 0, then one 12-byte entry
// per argument: the argument's address, a receiver word (non-zero: the
// argument is stored into a language value after the call), and a flags
// word (low 16 bits the passing kind, 7 the variable itself; bit 16 passes
// reals as they are). A language value has no model address, so the
// receivers come as a list beside the block, one per argument (null: none).
//
// The call itself goes through CompiledPluginHooks: the plug-in host's
// routine calls by number and by name are not reachable from here.
#pragma once

#include <vector>

#include "language/core/LangValue.h"
#include "language/module/CompiledValues.h"
#include "platform/MacTypes.h"

namespace language::module {

// The plug-in call words while a compiled call runs.
struct CompiledPluginCall {
  UInt16 count = 0;                   // PluginCallParamCount
  std::vector<UInt32> arguments;      // the argument addresses (PluginCallParamList)
  SInt32 result = -1;                 // PluginCallResult: -1 none, 1 or 2 by value, else an address
  const UInt8* descriptor = nullptr;  // the routine descriptor (at least 12 bytes)
  // Per argument: a real's slot holds the 8-byte double as it is (else the
  // 80-bit form); and the same for a real result.
  std::vector<bool> realAsIs;
  bool resultRealAsIs = false;
};

// How compiled code calls a plug-in routine, by number or by name: app/CodeModuleSeams.cpp installs
// the plug-in host's calls (the host lies above the language). Empty: no routine is called, and the
// log says so.
struct CompiledPluginHooks {
  // Calls the routine by the descriptor's 16-bit words at +6 and +8.
  void (*byNumber)(SInt16 plugin, SInt16 routine, CompiledPluginCall& call) = nullptr;
  // Calls the routine by the length-prefixed name at +4 of the descriptor
  // (the whole name lies in the module's memory).
  void (*byName)(const UInt8* reference, CompiledPluginCall& call) = nullptr;
};
CompiledPluginHooks& CompiledPluginSeams();

// Bit 16 of an argument's flags and of the count word: reals as they are.
inline constexpr UInt32 kPassRealAsIs = 0x10000;
inline constexpr UInt16 kPassVariableItself = 7;

// Slot 33. receivers[i] receives argument i after the call when the block's
// receiver word is not 0. Damaged blocks are refused with a log line.
CompiledOutcome CallPluginFromCompiled(UInt32 block, UInt32 countWord,
                                       const std::vector<LangValue*>& receivers);

}  // namespace language::module
