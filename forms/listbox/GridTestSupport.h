// Test support of the list box classes: their stream forms and their chunks
// written to bytes and read back, and texts of cell values. Header only:
// linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/layout/IFFFile.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/core/VValue.h"
#include "platform/Memory.h"

namespace forms::test {

// The object's stream form (SaveToHandle), as bytes.
inline std::vector<UInt8> StreamBytes(const VObject& object) {
  Handle block = nullptr;
  EXPECT_EQ(object.SaveToHandle(&block, 0), 0);
  std::vector<UInt8> bytes;
  if (block != nullptr) {
    bytes.assign(reinterpret_cast<UInt8*>(*block),
                 reinterpret_cast<UInt8*>(*block) + GetHandleSize(block));
    DisposeHandle(block);
  }
  return bytes;
}

// Reads the object from the first n bytes; answers the reader's result.
inline SInt32 ReadStreamBytes(VObject& object, const std::vector<UInt8>& bytes, size_t n) {
  return object.LoadFromPtr(n == 0 ? nullptr : bytes.data(), SInt32(n), 0);
}

// Chunks written by `write` into a 'FORM' group of type 'LAYO'; the file's
// bytes.
inline std::vector<UInt8> ChunkFileBytes(const std::function<SInt32(IFFGroupContext*)>& write) {
  Handle handle = NewHandle(0);
  IFFFile* file = IFFOpenFile(handle, 0);
  IFFGroupContext top;
  IFFOpenWriter(file, &top);
  IFFGroupContext group;
  EXPECT_EQ(IFFStartWriteGroup(&top, SInt32(MakeOSType("FORM")), kIFFPendingSize,
                               SInt32(MakeOSType("LAYO")), &group),
            kIFFOk);
  EXPECT_EQ(write(&group), kIFFOk);
  EXPECT_EQ(IFFEndWriteGroup(&group), kIFFOk);
  IFFCloseFile(file);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*handle),
                           reinterpret_cast<UInt8*>(*handle) + GetHandleSize(handle));
  DisposeHandle(handle);
  return bytes;
}

// Takes the first chunk of the file's top group and lets `read` read it;
// answers the chunk's id (or the taking's negative code) and read's result.
struct ChunkRead {
  SInt32 id = 0;
  SInt32 result = 0;
};
inline ChunkRead ReadFirstChunk(const std::vector<UInt8>& bytes,
                                const std::function<SInt32(IFFGroupContext*)>& read) {
  Handle handle = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &handle, Size(bytes.size())), noErr);
  IFFFile* file = IFFOpenFile(handle, 0);
  IFFGroupContext top;
  IFFClientFrame frame;
  ChunkRead out;
  if (IFFOpenReader(file, &top, &frame) == kIFFOk && IFFNextChunk(&top) > 0) {
    IFFGroupContext group;
    if (IFFOpenGroupReader(&top, &group) == kIFFOk) {
      out.id = IFFNextChunk(&group);
      if (out.id > 0) out.result = read(&group);
      IFFCloseGroupReader(&group);
    }
  }
  IFFCloseFile(file);
  DisposeHandle(handle);
  return out;
}

// A value's text (Mac Roman), "(null)" for a null value, "(none)" for none.
inline std::string ValueText(const VValue* value) {
  if (value == nullptr) return "(none)";
  if (value->IsNull()) return "(null)";
  VStr<255> s;
  value->GetString(s);
  char c[256];
  s.ToCString(c, sizeof c, kCharSetMacRoman);
  return c;
}

// Answers the text of a new value and deletes it.
inline std::string TakeValueText(VValue* value) {
  std::unique_ptr<VValue> owned(value);
  return ValueText(owned.get());
}

}  // namespace forms::test
