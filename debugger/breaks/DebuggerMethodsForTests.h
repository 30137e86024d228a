// Project methods for the debugger's tests: an in-memory structure, code
// stored in it with an entry in the project method table (so that a method
// resolves by name and its level's descriptor finds its code), a method run
// on a frame of its own, and the reset that ends such a structure. Header
// only: tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "language/core/LangValue.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace debugger::test {

// Installs `volume` and creates the structure file on it, the current one.
inline void OpenMethodStructure(MemoryPseudoResVolume* volume) {
  SetPseudoResVolume(volume);
  InitPseudoResources();
  ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
}

// Appends `name` with its code as 'CCQ7' codeId to the project method table
// `*table` (made on first use; the caller disposes it) and rebuilds the
// name index.
inline void AddProjectMethodEntry(Handle* table, std::string_view name, SInt16 codeId) {
  const SInt16 n = language::ProjectMethodList().count;
  if (!*table) *table = NewHandleClear(0);
  SetHandleSize(*table, Size(n + 1) * language::kMethodEntrySize);
  UInt8* entry = reinterpret_cast<UInt8*>(**table) + n * language::kMethodEntrySize;
  std::memset(entry, 0, language::kMethodEntrySize);
  entry[0] = UInt8(name.size());
  std::memcpy(entry + 1, name.data(), name.size());
  platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(codeId));
  language::ProjectMethodList().table = *table;
  language::ProjectMethodList().count = SInt16(n + 1);
  language::BuildMethodIndex(true);
}

// Stores the builder's method as 'CCQ7' codeId and adds its entry.
inline void AddProjectMethod(Handle* table, std::string_view name, SInt16 codeId,
                             const language::test::MethodBuilder& code) {
  Handle data = code.ResourceData();
  ASSERT_NE(data, nullptr);
  AddPseudoResource(data, language::kMethodCodeType, codeId);
  AddProjectMethodEntry(table, name, codeId);
}

// The same, the method's lines as given (taken over).
inline void AddProjectMethod(Handle* table, std::string_view name, SInt16 codeId,
                             std::initializer_list<Handle> lines) {
  language::test::MethodBuilder code;
  for (Handle line : lines) code.Add(line);
  AddProjectMethod(table, name, codeId, code);
}

// Loads the method's code as a call would (registered with the break
// manager when one is installed) and runs it on a frame of its own, current
// for the run and in *running meanwhile when given, its level pushed on the
// call chain; then disposes the code.
inline void RunProjectMethod(SInt16 codeId, language::MethodFrame** running = nullptr) {
  SInt16 count = 0;
  Handle code = language::LoadMethodResource(codeId, &count, nullptr);
  ASSERT_NE(code, nullptr);
  language::MethodFrame frame;
  frame.parameters = NewHandleClear(Size(sizeof(LangValue)));
  new (*frame.parameters) LangValue;
  frame.methodId = codeId;
  language::MethodFrame* caller = language::CurrentMethodFrame();
  language::CurrentMethodFrame() = &frame;
  if (running) *running = &frame;
  PushProcDesc(codeId, true);
  language::RunInterpretedMethod(&frame, codeId, code, count);
  PopCodeDesc();
  language::CurrentMethodFrame() = caller;
  if (running) *running = nullptr;
  DisposeValue(reinterpret_cast<LangValue*>(*frame.parameters));
  DisposeHandle(frame.parameters);
  language::DisposeMethodLines(code);
}

// Resets the language and the debugger, closes every structure file and
// drops the in-memory volume.
inline void CloseMethodStructure() {
  language::ResetForTests();
  debugger::ResetForTests();
  while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
  engine_base::ResetForTests();
  engine_structure::ResetForTests();
  SetPseudoResVolume(nullptr);
}

}  // namespace debugger::test
