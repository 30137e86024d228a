// Test support for the debugger in the running server: a structure generated
// from method texts the test writes, opened again to be given the
// Designer's debugger lists (breakpoints, catches, watch lists) in their
// saved form before it is served.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/SampleWithMethodsForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace apptest {

// The saved lists' words and longs are big-endian.
inline void PutListWord(std::vector<UInt8>* out, SInt16 w) {
  out->push_back(UInt8(UInt16(w) >> 8));
  out->push_back(UInt8(w));
}
inline void PutListLong(std::vector<UInt8>* out, SInt32 l) {
  PutListWord(out, SInt16(UInt32(l) >> 16));
  PutListWord(out, SInt16(l));
}
// Tokenized code as the lists keep it: its size, then its bytes. Disposes
// the code.
inline void PutListCode(std::vector<UInt8>* out, Handle code) {
  const SInt32 size = SInt32(GetHandleSize(code));
  PutListLong(out, size);
  out->insert(out->end(), reinterpret_cast<UInt8*>(*code), reinterpret_cast<UInt8*>(*code) + size);
  DisposeHandle(code);
}

// A breakpoint list of one enabled breakpoint without a condition on `line`
// of the project method whose code id is `method`.
inline std::vector<UInt8> OneBreakpointList(SInt16 method, SInt16 line) {
  std::vector<UInt8> breaks = {0x01, 0x00, 0x00, 0x05};
  PutListLong(&breaks, -2);
  PutListLong(&breaks, 1);
  PutListWord(&breaks, -1);  // reserved
  PutListWord(&breaks, 0);   // enabled
  PutListWord(&breaks, 0);   // skip count
  PutListLong(&breaks, 0);   // no condition
  PutListWord(&breaks, line);
  PutListWord(&breaks, 1);                                                  // a line breakpoint
  for (SInt16 w : {SInt16(1), method, SInt16(1)}) PutListWord(&breaks, w);  // the project method
  return breaks;
}

// Makes a scratch folder named from `prefix` (*dir) and generates into
// *dir + "/db" (*out) the sample's tables and users with the methods
// `texts` (by method name) only.
inline ::testing::AssertionResult GenerateFromMethodTexts(
    const std::string& prefix, const std::map<std::string, std::string>& texts, std::string* dir,
    std::string* out) {
  *dir = platform::test::MakeTempFolder(prefix);
  if (dir->empty()) return ::testing::AssertionFailure() << "no scratch folder for " << prefix;
  const std::string methods = *dir + "/texts";
  std::filesystem::create_directories(methods);
  for (const auto& [name, text] : texts) std::ofstream(methods + "/" + name + ".txt") << text;
  *out = *dir + "/db";
  std::filesystem::create_directories(*out);
  return GenerateFromMethodsFolder(methods, *out);
}

// The structure generated into `out`, opened for writing (0 or less when it
// cannot be).
inline SInt16 OpenGeneratedStructure(const std::string& out) {
  InitPseudoResources();
  return OpenPseudoResFile(platform::ColonPathFromPosix(out) + ":Sample.Q7B", false);
}
// Closes it with what was added, writable for the server that copies it.
inline void CloseGeneratedStructure(SInt16 ref, const std::string& out) {
  ClosePseudoResFile(ref, true);
  chmod((out + "/Sample.Q7B").c_str(), 0666);
}

// Adds `bytes` to the open structure as resource `type` `id`.
inline void AddStructureBytes(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
}

// The code id of the project method `name` in the open structure's 'TPQ7'
// 0, 0 when there is none.
inline SInt16 StructureMethodCodeId(const std::string& name) {
  Handle list = GetPseudoResource('TPQ7', 0, true);
  if (!list) return 0;
  const Size count = GetHandleSize(list) / language::kMethodEntrySize;
  for (Size i = 0; i < count; ++i) {
    const UInt8* entry = reinterpret_cast<UInt8*>(*list) + i * language::kMethodEntrySize;
    if (std::string(reinterpret_cast<const char*>(entry) + 1, entry[0]) == name)
      return SInt16(platform::ReadBE16(entry + language::kMethodEntryCodeId));
  }
  return 0;
}

}  // namespace apptest
