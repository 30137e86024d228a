// The fields of a list box's chunks in a form's layout stream, shared by
// the columns', headers' and formats' chunks and by the design-mode view's
// own: numbers go through the IFF calls' 16-bit and 32-bit transfers, which
// swap them for a file in the other byte order. Each reader leaves its
// field as it was when the chunk cannot give it and answers the IFF error.
#pragma once

#include "forms/layout/IFFFile.h"
#include "framework/core/VUniString.h"
#include "platform/Endian.h"

class VGridVarData;

namespace gridchunk {

inline bool ChunkHoldsMore(const forms::IFFGroupContext* context) {
  return context->chunkSize - context->bytesSoFar > 0;
}

inline SInt32 PutChunkByte(forms::IFFGroupContext* context, UInt8 value) {
  return forms::IFFWriteChunkBytes(context, &value, 1);
}

inline SInt32 PutChunkWord(forms::IFFGroupContext* context, SInt16 value) {
  UInt8 bytes[2];
  platform::WriteBE16(bytes, UInt16(value));
  return forms::IFFWriteChunkShorts(context, bytes, 2);
}

inline SInt32 PutChunkLong(forms::IFFGroupContext* context, SInt32 value) {
  UInt8 bytes[4];
  platform::WriteBE32(bytes, UInt32(value));
  return forms::IFFWriteChunkLongs(context, bytes, 4);
}

inline SInt32 TakeChunkByte(forms::IFFGroupContext* context, UInt8* out) {
  UInt8 value = 0;
  const SInt32 result = forms::IFFReadChunkBytes(context, &value, 1);
  if (result == forms::kIFFOk) *out = value;
  return result;
}

inline SInt32 TakeChunkFlag(forms::IFFGroupContext* context, bool* out) {
  UInt8 value = 0;
  const SInt32 result = TakeChunkByte(context, &value);
  if (result == forms::kIFFOk) *out = value != 0;
  return result;
}

inline SInt32 TakeChunkWord(forms::IFFGroupContext* context, SInt16* out) {
  UInt8 bytes[2];
  const SInt32 result = forms::IFFReadChunkShorts(context, bytes, 2);
  if (result == forms::kIFFOk) *out = SInt16(platform::ReadBE16(bytes));
  return result;
}

inline SInt32 TakeChunkLong(forms::IFFGroupContext* context, SInt32* out) {
  UInt8 bytes[4];
  const SInt32 result = forms::IFFReadChunkLongs(context, bytes, 4);
  if (result == forms::kIFFOk) *out = SInt32(platform::ReadBE32(bytes));
  return result;
}

}  // namespace gridchunk

// A row array's stored name, as the settings stream and the 'GRID' chunk
// keep it: cut to 31 characters, the interprocess marker in front for
// scope 2, empty for no array.
void StoredRowArrayName(const VGridVarData* array, VStr<31>& out);
// The row array a stored name gives: the marker recognised and removed
// (scope 2), else scope 1; type 1. Null for an empty name.
VGridVarData* RowArrayFromStoredName(const VString& name);
