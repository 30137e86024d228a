// The words of the model's chunks, read through CIFF_File: the file's
// order turned most significant byte first, then taken as numbers.
#pragma once

#include "forms/layout/CIFF_File.h"
#include "forms/layout/IFFFile.h"
#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace quickreport {

inline SInt32 ReadChunkLong(forms::CIFF_File& file, SInt32* out) {
  UInt8 b[4];
  const SInt32 result = file.ReadLongs(b, 4);
  if (result == forms::kIFFOk) *out = SInt32(platform::ReadBE32(b));
  return result;
}

inline SInt32 ReadChunkShort(forms::CIFF_File& file, SInt16* out) {
  UInt8 b[2];
  const SInt32 result = file.ReadShorts(b, 2);
  if (result == forms::kIFFOk) *out = SInt16(UInt16(b[0] << 8 | b[1]));
  return result;
}

}  // namespace quickreport
