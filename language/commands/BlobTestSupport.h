// Test support of the BLOB families: BLOB variables put and read as byte
// strings, numbers read back whatever their kind. Header only: linked into
// tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"

namespace language::commands::test {

// The process variable becomes a BLOB of the bytes (no handle when empty).
inline void PutBlob(std::string_view name, const std::string& bytes) {
  // What the variable held before is released, not left behind.
  LangValue old = language::test::GetVariable(name);
  DisposeValue(&old);
  language::test::PutVariable(name, language::test::MakeData(kBlobType, bytes));
}

// The bytes of a BLOB process variable.
inline std::string BlobOf(std::string_view name) {
  const LangValue v = language::test::GetVariable(name);
  EXPECT_EQ(v.type, kBlobType) << name;
  if (v.handle == nullptr) return "";
  return std::string(*v.handle, size_t(GetHandleSize(v.handle)));
}

// A numeric process variable as a 32-bit number.
inline SInt32 LongOf(std::string_view name) {
  const LangValue v = language::test::GetVariable(name);
  return v.type == kLongintType ? v.longint : SInt32(v.real);
}

inline SInt32 OK() { return ProcessOKValue(); }

}  // namespace language::commands::test
