// Test support for the quick report model's chunk readers: one chunk
// written inside a FORM through CIFF_File (in either byte order), and read
// back by positioning a reader on the FORM's first chunk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "forms/layout/IFFFile.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VHandleStream.h"
#include "platform/Memory.h"

namespace quickreport::test {

// A string's text in Mac Roman.
inline std::string Text(const VString& s) {
  char buffer[300];
  s.ToCString(buffer, sizeof buffer, kCharSetMacRoman);
  return buffer;
}

constexpr SInt32 Id(const char (&s)[5]) { return SInt32(MakeOSType(s)); }

// A document's text of the bytes as characters of the same codes (control
// characters such as the returns of a break text kept).
inline VStr<255> DocText(const std::string& text) {
  VStr<255> out;
  for (char c : text) out.AppendUniChar(UniChar(UInt8(c)));
  return out;
}

// The file's bytes after fn wrote into an open FORM of the given type.
inline std::vector<UInt8> WriteInForm(const std::function<SInt32(forms::CIFF_File&)>& fn,
                                      bool swapped = false, SInt32 formType = Id("TEST")) {
  Handle h = nullptr;
  std::vector<UInt8> bytes;
  {
    VHandleStream stream(&h);
    EXPECT_EQ(stream.DoOpenWriting(), 0);
    forms::CIFF_File file(&stream);
    file.SetWriteSwapped(swapped);
    forms::IFFGroupContext top, form;
    EXPECT_EQ(file.OpenWriter(&top, forms::kIFFPendingSize), forms::kIFFOk);
    EXPECT_EQ(file.PushGroup(forms::kIFFFormId, forms::kIFFPendingSize, formType, &form),
              forms::kIFFOk);
    EXPECT_EQ(fn(file), forms::kIFFOk);
    EXPECT_EQ(file.PopGroup(), forms::kIFFOk);
    EXPECT_EQ(stream.DoCloseWriting(true), 0);
  }
  bytes.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

// Opens the file, enters its FORM and its first chunk (whose id goes to
// *id, or the code when there is none), then answers fn's result.
inline SInt32 ReadFirstChunk(const std::vector<UInt8>& bytes,
                             const std::function<SInt32(forms::CIFF_File&)>& fn,
                             SInt32* id = nullptr) {
  Handle h = nullptr;
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return memFullErr;
  SInt32 result = 0;
  {
    VHandleStream stream(&h);
    if (stream.DoOpenReading() != 0) {
      DisposeHandle(h);
      return forms::kIFFStreamFailure;
    }
    forms::CIFF_File file(&stream);
    forms::IFFGroupContext top, form;
    result = file.OpenReader(&top);
    if (result == forms::kIFFOk) {
      const SInt32 group = file.NextChunk();
      result = group == forms::kIFFFormId ? file.OpenGroupReader(&form)
                                          : (group < 0 ? group : forms::kIFFNotIFF);
    }
    if (result == forms::kIFFOk) {
      const SInt32 chunk = file.NextChunk();
      if (id != nullptr) *id = chunk;
      result = chunk < 0 ? chunk : fn(file);
      (void)file.CloseGroupReader();
    }
    (void)stream.DoCloseReading();
  }
  DisposeHandle(h);
  return result;
}

// The data of the FORM's first chunk as written (after its 8-byte header).
inline std::vector<UInt8> FirstChunkData(const std::vector<UInt8>& file) {
  if (file.size() < 20) return {};
  const UInt32 size =
      UInt32(file[16]) << 24 | UInt32(file[17]) << 16 | UInt32(file[18]) << 8 | file[19];
  return std::vector<UInt8>(file.begin() + 20,
                            file.begin() + 20 + std::min<size_t>(size, file.size() - 20));
}

}  // namespace quickreport::test
