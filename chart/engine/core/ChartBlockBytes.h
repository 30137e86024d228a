// The byte helpers of the chart record's stored blocks (ChartRecordBlocks,
// Chart3DDocumentBlock): big-endian appending, an int32 length (-1 none)
// before a handle's bytes, and a reader that never passes its block's end,
// reading the other byte order when told to.
#pragma once

#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace chartblock {

// The bytes in a new handle.
inline OSErr ToHandle(const std::vector<UInt8>& bytes, Handle* out) {
  *out = NewHandle(Size(bytes.size()));
  if (!*out) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  if (!bytes.empty()) std::memcpy(**out, bytes.data(), bytes.size());
  return noErr;
}

inline void Append16(std::vector<UInt8>* v, SInt16 value) {
  v->push_back(UInt8(UInt16(value) >> 8));
  v->push_back(UInt8(value));
}
inline void Append32(std::vector<UInt8>* v, SInt32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) v->push_back(UInt8(UInt32(value) >> shift));
}
// int32 length (-1 for nil or empty) and the handle's bytes.
inline void AppendHandle(std::vector<UInt8>* v, Handle h) {
  if (!h || !*h) {
    Append32(v, -1);
    return;
  }
  const Size size = GetHandleSize(h);
  Append32(v, size);
  v->insert(v->end(), reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + size);
}

// A reader over a block that never passes its end.
struct Reader {
  const UInt8* p;
  Size left;
  bool swapped;
  bool Take(Size n, const UInt8** at) {
    if (n < 0 || n > left) return false;
    *at = p;
    p += n;
    left -= n;
    return true;
  }
  bool Read16(SInt16* v) {
    const UInt8* at = nullptr;
    if (!Take(2, &at)) return false;
    *v = SInt16(swapped ? platform::ReadLE16(at) : platform::ReadBE16(at));
    return true;
  }
  bool Read32(SInt32* v) {
    const UInt8* at = nullptr;
    if (!Take(4, &at)) return false;
    *v = SInt32(swapped ? platform::ReadLE32(at) : platform::ReadBE32(at));
    return true;
  }
  // int32 length (-1: none) and the bytes, into a new handle; false for a
  // length beyond the block (or below -1), *err set when memory is short.
  bool ReadHandle(Handle* out, OSErr* err) {
    *out = nullptr;
    SInt32 length = 0;
    if (!Read32(&length)) return false;
    if (length == -1) return true;
    const UInt8* at = nullptr;
    if (length < 0 || !Take(length, &at)) return false;
    *out = NewHandle(length);
    if (!*out) {
      *err = MemError() != noErr ? MemError() : OSErr(memFullErr);
      return false;
    }
    if (length > 0) std::memcpy(**out, at, size_t(length));
    return true;
  }
};

}  // namespace chartblock
