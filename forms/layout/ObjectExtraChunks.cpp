/*
 * Converts an extra-attributes record between its in-memory handle and two stored forms, a chunk
 * body in either byte order and a compact block. In memory the 16-bit fields are big-endian, so
 * the chunk paths swap only on the stream's side. Both readers take their handle from one
 * allocator that sizes it for the filter, and they hand it out only when complete. A record read
 * from the chunk stream is parked in the read state, which owns it until it is replaced, disposed
 * of or taken.
 */
#include "forms/layout/ObjectExtraChunks.h"

#include <algorithm>
#include <cstring>

#include "framework/system/StructureHelpers.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"

namespace forms {

namespace {

constexpr Size kTypedValueBytes = 10;
constexpr UInt8 kExtraTextLimit = 31;

// The pointer holds only until the handle is next resized, since the block may move; fetch it
// again after SetHandleSize.
UInt8* Bytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

bool HoldsDouble(UInt8 type) { return type == kExtraValueReal || type == kExtraValueTime; }

// One typed value (type byte, pad, 10 bytes) from the stream into the record
// at `at`.
bool ReadTypedValue(ChunkBodyReader& in, UInt8* record, Size at) {
  UInt8 type = 0, pad = 0;
  if (!in.Byte(&type) || !in.Byte(&pad)) return false;
  const UInt8* value = in.Take(kTypedValueBytes);
  if (value == nullptr) return false;
  record[at] = type;
  record[at + 1] = pad;
  UInt8* out = record + at + 2;
  // A double fills only 8 of the 10 bytes, so clearing first leaves the last two zero.
  std::memset(out, 0, kTypedValueBytes);
  if (HoldsDouble(type)) {
    extended80 x;
    // The whole 10-byte number is reversed for a little-endian stream: stored byte 9 becomes byte
    // 0.
    for (Size i = 0; i < kTypedValueBytes; ++i)
      x.bytes[i] = in.Order() == platform::kBigEndianOrder ? value[i] : value[9 - i];
    platform::WriteBEDouble(out, platform::X80ToDouble(x));
  } else if (type == kExtraValueDate) {
    // Only the three 16-bit numbers, bytes 0 to 5, follow the stream's order; the last four bytes
    // are carried unswapped.
    for (Size i = 0; i < 3; ++i)
      platform::WriteBE16(out + 2 * i, platform::Read16(value + 2 * i, in.Order()));
    std::memcpy(out + 6, value + 6, 4);
  } else {
    std::memcpy(out, value, kTypedValueBytes);
  }
  return true;
}

// Mirrors ReadTypedValue, and must stay in step with it: 12 bytes go out whatever the type.
void WriteTypedValue(ChunkBodyWriter& out, const UInt8* record, Size at) {
  const UInt8 type = record[at];
  out.Byte(type);
  out.Byte(record[at + 1]);
  const UInt8* value = record + at + 2;
  UInt8 bytes[kTypedValueBytes];
  if (HoldsDouble(type)) {
    const extended80 x = platform::DoubleToX80(platform::ReadBEDouble(value));
    for (Size i = 0; i < kTypedValueBytes; ++i)
      bytes[i] = out.Order() == platform::kBigEndianOrder ? x.bytes[i] : x.bytes[9 - i];
  } else if (type == kExtraValueDate) {
    for (Size i = 0; i < 3; ++i)
      platform::Write16(bytes + 2 * i, platform::ReadBE16(value + 2 * i), out.Order());
    std::memcpy(bytes + 6, value + 6, 4);
  } else {
    std::memcpy(bytes, value, kTypedValueBytes);
  }
  out.Bytes(bytes, kTypedValueBytes);
}

// The record with room for a filter of `filterLength` characters.
Handle NewSizedExtraRecord(UInt8 filterLength) {
  Handle record = NewObjectExtraRecord();
  if (record == nullptr) return nullptr;
  SetHandleSize(record, kObjectExtraRecordBytes + filterLength);
  // On failure the fixed-size record is released here, so callers only have to test for null.
  if (MemError() != noErr) {
    DisposeHandle(record);
    return nullptr;
  }
  return record;
}

}  // namespace

// Clears the pointer as well, so a second call does nothing.
void DisposeWaitingExtraRecord(LayoutReadState* state) {
  if (state->waitingExtraRecord != nullptr) DisposeHandle(state->waitingExtraRecord);
  state->waitingExtraRecord = nullptr;
}

// Trusts the handle's size over the stored length: with 4 bytes after the fixed part and a length
// byte of 9, 4 characters are returned. A null or short record gives an empty string.
void GetExtraFilter(Handle record, Str255 out) {
  out[0] = 0;
  if (record == nullptr || *record == nullptr || GetHandleSize(record) < kObjectExtraRecordBytes)
    return;
  const Size room = GetHandleSize(record) - kObjectExtraRecordBytes;
  const UInt8 n = UInt8(std::min<Size>(Bytes(record)[kExtraFilterAt], room));
  out[0] = n;
  std::memcpy(out + 1, Bytes(record) + kExtraFilterAt + 1, n);
}

// The length and characters are written only after the resize succeeds. `filter` must not point
// into the record itself, because resizing can move or cut off those bytes.
bool SetExtraFilter(Handle record, ConstStr255Param filter) {
  if (record == nullptr || *record == nullptr) return false;
  SetHandleSize(record, kObjectExtraRecordBytes + filter[0]);
  if (MemError() != noErr) return false;
  Bytes(record)[kExtraFilterAt] = filter[0];
  std::memcpy(Bytes(record) + kExtraFilterAt + 1, filter + 1, filter[0]);
  return true;
}

std::vector<UInt8> WriteExtraChunkBody(Handle record, platform::ByteOrder order) {
  ChunkBodyWriter out(order);
  // A null or undersized record yields an empty body, not an error.
  if (record == nullptr || *record == nullptr || GetHandleSize(record) < kObjectExtraRecordBytes)
    return out.Data();
  const UInt8* p = Bytes(record);
  out.Word(SInt16(platform::ReadBE16(p + kExtraIdAt)));
  out.Bytes({p[2], p[3]});
  out.Word(SInt16(platform::ReadBE16(p + kExtraValueAAt)));
  out.Bytes({p[6], p[7]});
  out.Word(SInt16(platform::ReadBE16(p + kExtraValueBAt)));
  WriteTypedValue(out, p, kExtraMinimumTypeAt);
  WriteTypedValue(out, p, kExtraMaximumTypeAt);
  out.Bytes({p[34], p[35]});
  Str255 text;
  // A length byte above 31 is cut to 31, which keeps the copy inside the record's text field.
  text[0] = std::min<UInt8>(p[kExtraTextAt], kExtraTextLimit);
  std::memcpy(text + 1, p + kExtraTextAt + 1, text[0]);
  out.PString(text, kExtraTextLimit);
  Str255 filter;
  GetExtraFilter(record, filter);
  out.PString(filter, 255);
  // The filter's length goes out a second time, after the option byte.
  out.Bytes({p[kExtraOptionAt], filter[0]});
  return out.Data();
}

SInt32 ReadExtraChunkBody(ChunkBodyReader& in, Handle* out) {
  *out = nullptr;
  // Fields are gathered in a zeroed local buffer, so a damaged chunk returns before any handle
  // exists to be freed, and bytes the chunk doesn't carry stay zero.
  UInt8 head[kObjectExtraRecordBytes] = {};
  SInt16 w = 0;
  if (!in.Word(&w)) return kLayoutChunkDamaged;
  platform::WriteBE16(head + kExtraIdAt, UInt16(w));
  if (!in.Bytes(head + 2, 2) || !in.Word(&w)) return kLayoutChunkDamaged;
  platform::WriteBE16(head + kExtraValueAAt, UInt16(w));
  if (!in.Bytes(head + 6, 2) || !in.Word(&w)) return kLayoutChunkDamaged;
  platform::WriteBE16(head + kExtraValueBAt, UInt16(w));
  if (!ReadTypedValue(in, head, kExtraMinimumTypeAt) ||
      !ReadTypedValue(in, head, kExtraMaximumTypeAt) || !in.Bytes(head + 34, 2))
    return kLayoutChunkDamaged;
  Str255 text;
  if (in.PString(text, kExtraTextLimit) != 0) return kLayoutChunkDamaged;
  Str255 filter;
  if (in.PString(filter, 255) != 0) return kLayoutChunkDamaged;
  head[kExtraTextAt] = text[0];
  std::memcpy(head + kExtraTextAt + 1, text + 1, text[0]);
  UInt8 option = 0, filterLengthAgain = 0;
  // These two bytes may be absent: the option then stays 0 and the chunk is still accepted. The
  // repeated length is read but not compared with the filter's own.
  if (in.Byte(&option) && in.Byte(&filterLengthAgain)) head[kExtraOptionAt] = option;
  Handle record = NewSizedExtraRecord(filter[0]);
  if (record == nullptr) return memFullErr;
  std::memcpy(*record, head, kExtraFilterAt);
  Bytes(record)[kExtraFilterAt] = filter[0];
  std::memcpy(Bytes(record) + kExtraFilterAt + 1, filter + 1, filter[0]);
  *out = record;
  return kLayoutChunkOk;
}

SInt32 ReadExtraChunk(LayoutReadState& state, ChunkBodyReader& in) {
  Handle record = nullptr;
  const SInt32 err = ReadExtraChunkBody(in, &record);
  if (err != kLayoutChunkOk) return err;
  // The old record is dropped only after the new one has parsed, so a failed read leaves the
  // waiting record in place.
  DisposeWaitingExtraRecord(&state);
  state.waitingExtraRecord = record;
  return kLayoutChunkOk;
}

SInt32 ReadExtraBlock(const UInt8* data, SInt32 size, Handle* out) {
  *out = nullptr;
  constexpr SInt32 kFixed = SInt32(kExtraHorizontalBarAt);  // the record's bytes 0 to 67
  if (size < kFixed + 1) return -1;
  const UInt8 length = data[kFixed];
  // The length byte and characters are rounded up to even: a length of 4 takes 5 bytes, padded to
  // 6, so 74 in all; a length of 3 takes exactly 4, so 72.
  const SInt32 used = kFixed + (1 + length + 1) / 2 * 2;
  if (kFixed + 1 + length > size) return -1;
  Handle record = NewSizedExtraRecord(length);
  if (record == nullptr) return -1;
  UInt8* p = Bytes(record);
  std::memcpy(p, data, size_t(kFixed));
  // The extended number is read from `data`, because its place in the record is cleared and then
  // overwritten by the shorter double.
  for (const Size at : {kExtraMinimumTypeAt, kExtraMaximumTypeAt}) {
    if (!HoldsDouble(p[at])) continue;
    extended80 x;
    std::memcpy(x.bytes, data + at + 2, kTypedValueBytes);
    std::memset(p + at + 2, 0, kTypedValueBytes);
    platform::WriteBEDouble(p + at + 2, platform::X80ToDouble(x));
  }
  // The block has its filter length at offset 68, where the record has two more single-byte fields
  // first; those are zeroed and the filter moves up to offset 70.
  p[kExtraHorizontalBarAt] = 0;
  p[kExtraOptionAt] = 0;
  p[kExtraFilterAt] = length;
  std::memcpy(p + kExtraFilterAt + 1, data + kFixed + 1, length);
  *out = record;
  // A block that ends without its pad byte is accepted: with a length of 4 and a size of 73, the
  // result is 73, not 74.
  return std::min(used, size);
}

}  // namespace forms
