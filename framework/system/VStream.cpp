/*
 * Moves typed values, arrays and objects between memory and a byte stream, swapping byte order
 * where needed, on top of the raw transfers DoGetData and DoPutData. Scalars pass through
 * ReadExactly and WriteExactly, arrays through GetSwappedUnits and PutSwappedUnits, which handle
 * them as runs of equal-sized units. The outcome is kept in fError, which later calls test: a
 * positive value stops scalar reads, while a negative one stops only the calls that insist on 0. A
 * listener, when set, can refuse a transfer by its byte count before it starts.
 */
#include "framework/system/VStream.h"

#include <cstring>
#include <vector>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"

namespace {

constexpr SInt32 kExtendedSize = 10;

// Reverses each unit in place by swapping from both ends inwards: the 4-byte unit 01 02 03 04
// becomes 04 03 02 01.
void ReverseUnits(void* buffer, SInt32 count, SInt32 unitSize) {
  UInt8* p = static_cast<UInt8*>(buffer);
  for (SInt32 i = 0; i < count; ++i, p += unitSize) {
    for (SInt32 a = 0, b = unitSize - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
  }
}

// A temporary block for converting arrays, from the framework memory manager
// (the platform's directly before the framework is started).
void* NewTempBlock(SInt32 size) {
  return Framework().memoryMgr ? Framework().memoryMgr->NewPtr(size) : ::NewPtr(size);
}
// Must choose the same allocator as NewTempBlock did, so the framework's memory manager may not
// appear or go away while a temporary block is in use.
void DisposeTempBlock(void* p) {
  if (Framework().memoryMgr)
    Framework().memoryMgr->DisposePtr(p);
  else
    ::DisposePtr(static_cast<Ptr>(p));
}

}  // namespace

StreamListener::~StreamListener() = default;

// Starts with the not-open error, so calls that need a clear fError do no transfer until it is
// reset. The stream's data is taken as big-endian unless SetByteOrder says otherwise.
VStream::VStream()
    : fStreamOrder(kBigEndian), fHostOrder(platform::kHostByteOrder), fError(kStreamNotOpenErr) {}

VStream::~VStream() = default;

// For either argument, -1 means big-endian, -2 little-endian and -3 leaves the setting as it is;
// other values are stored unchanged. Answers this stream so that calls can be chained.
VStream* VStream::SetByteOrder(SInt16 streamOrder, SInt16 hostOrder) {
  auto apply = [](SInt16& word, SInt16 arg) {
    if (arg == -1)
      word = kBigEndian;
    else if (arg == -2)
      word = kLittleEndian;
    else if (arg != -3)
      word = arg;
  };
  apply(fStreamOrder, streamOrder);
  apply(fHostOrder, hostOrder);
  return this;
}

SInt32 VStream::MovePos(SInt32 delta) { return SetPos(GetPos() + delta); }

// Answers the distance from the current position counted from 1, so 0 can mean not found: a match
// starting at the third byte ahead answers 3. Everything from the position to the end is read into
// memory, and the position is then put back, also when the read fails. The listener is not
// consulted.
SInt32 VStream::FindBytes(const void* pattern, SInt32 n) {
  if (fError != 0) return 0;
  const SInt32 start = GetPos();
  const SInt32 size = GetSize();
  if (start < 0 || size - start < n) return 0;
  std::vector<UInt8> rest(size_t(size - start));
  SInt32 count = size - start;
  const SInt32 err = DoGetData(rest.data(), &count);
  fError = SInt16(err);
  SetPos(start);
  if (err != 0) return 0;
  // The bound uses count as DoGetData left it, so bytes that were not delivered are not compared.
  for (SInt32 i = 0; i + n <= count; ++i)
    if (std::memcmp(rest.data() + i, pattern, size_t(n)) == 0) return i + 1;
  return 0;
}

SInt32 VStream::FindByte(UInt8 value) { return FindBytes(&value, 1); }

SInt32 VStream::FindWord(UInt16 value) { return FindBytes(&value, 2); }

SInt32 VStream::FindLong(UInt32 value) { return FindBytes(&value, 4); }

// A refusal is recorded in fError, so callers can simply return it.
bool VStream::Refused(SInt32 byteCount) {
  if (fListener && fListener->RefusesTransfer(byteCount)) {
    fError = kStreamRefusedErr;
    return true;
  }
  return false;
}

// Succeeds only when all n bytes arrive; a short read makes the scalar getters answer 0 instead of
// a half-filled value. The error test comes first, so the listener is not asked about a read that
// will not happen.
bool VStream::ReadExactly(void* buffer, SInt32 n) {
  if (fError > 0 || Refused(n)) return false;
  SInt32 count = n;
  fError = SInt16(DoGetData(buffer, &count));
  return fError <= 0 && count == n;
}

// With positiveOnly, a negative fError does not block the write; otherwise anything but 0 does.
// DoPutWord and DoPutReal use the lenient form, while PutWord and PutReal test for 0 before
// calling them.
SInt32 VStream::WriteExactly(const void* bytes, SInt32 n, bool positiveOnly) {
  if ((positiveOnly ? fError > 0 : fError != 0) || Refused(n)) return fError;
  fError = SInt16(DoPutData(bytes, n));
  return fError;
}

UInt8 VStream::GetByte() {
  UInt8 v = 0;
  return ReadExactly(&v, 1) ? v : 0;
}

SInt16 VStream::GetWord() {
  UInt16 v = 0;
  if (!ReadExactly(&v, 2)) return 0;
  return SInt16(NeedsSwap() ? platform::Swap16(v) : v);
}

SInt32 VStream::GetLong() {
  UInt32 v = 0;
  if (!ReadExactly(&v, 4)) return 0;
  return SInt32(NeedsSwap() ? platform::Swap32(v) : v);
}

SInt64 VStream::GetLong8() {
  UInt64 v = 0;
  if (!ReadExactly(&v, 8)) return 0;
  return SInt64(NeedsSwap() ? platform::Swap64(v) : v);
}

double VStream::GetReal() {
  if (UsesOldReals()) {
    extended80 x{};
    if (!ReadExactly(x.bytes, kExtendedSize)) return 0.0;
    return platform::X80ToDouble(x);
  }
  UInt64 v = 0;
  if (!ReadExactly(&v, 8)) return 0.0;
  // The swap is done on the integer, and only the finished bit pattern is copied into a double.
  if (NeedsSwap()) v = platform::Swap64(v);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// Stricter than the form that returns the value: a negative fError also stops it, and *out is then
// left untouched. If the read itself fails, *out becomes 0.
SInt32 VStream::GetByte(UInt8* out) {
  if (fError != 0) return fError;
  *out = GetByte();
  return fError;
}

SInt32 VStream::GetWord(SInt16* out) {
  if (fError != 0) return fError;
  *out = GetWord();
  return fError;
}

SInt32 VStream::GetLong(SInt32* out) {
  if (fError != 0) return fError;
  *out = GetLong();
  return fError;
}

// *count holds the bytes wanted on entry and what DoGetData reports afterwards; it is 0 after an
// earlier error or a refusal.
SInt32 VStream::GetData(void* buffer, SInt32* count) {
  if (fError != 0) {
    *count = 0;
    return fError;
  }
  if (Refused(*count)) {
    *count = 0;
    return fError;
  }
  fError = SInt16(DoGetData(buffer, count));
  return fError;
}

SInt32 VStream::GetData(void* buffer, UInt32* count) {
  if (fError != 0) {
    *count = 0;
    return fError;
  }
  if (*count > UInt32(INT32_MAX) || Refused(SInt32(*count))) return fError;
  SInt32 n = SInt32(*count);
  fError = SInt16(DoGetData(buffer, &n));
  *count = UInt32(n);
  return fError;
}

// *count is in units on both sides, while the transfer and the listener work in bytes. The product
// is formed in 64 bits, so 600,000,000 longs (2,400,000,000 bytes) are caught by the range test
// instead of wrapping.
SInt32 VStream::GetSwappedUnits(void* buffer, SInt32* count, SInt32 unitSize, bool convertPartial) {
  const SInt64 bytes = SInt64(*count) * unitSize;
  if (*count < 0 || bytes > INT32_MAX) {
    *count = 0;
    return fError;
  }
  SInt32 n = SInt32(bytes);
  if (Refused(n)) {
    *count = 0;
    return fError;
  }
  fError = SInt16(DoGetData(buffer, &n));
  *count = n / unitSize;
  // With convertPartial, units that did arrive are also swapped when the status is at or below
  // kStreamEndOfDataErr; without it, only after a status of 0. Only whole units count: 10 bytes of
  // longs make *count 2, and the last 2 bytes stay unswapped.
  const bool convert = convertPartial ? fError <= kStreamEndOfDataErr : fError == 0;
  if (convert && NeedsSwap()) ReverseUnits(buffer, *count, unitSize);
  return fError;
}

SInt32 VStream::GetUniChars(UInt16* buffer, SInt32* count) {
  if (fError != 0) {
    *count = 0;
    return fError;
  }
  return GetSwappedUnits(buffer, count, 2, true);
}

SInt32 VStream::GetLongs(SInt32* buffer, SInt32* count) {
  if (fError != 0) {
    *count = 0;
    return fError;
  }
  return GetSwappedUnits(buffer, count, 4, true);
}

SInt32 VStream::GetReals(double* buffer, SInt32* count) {
  if (fError > 0) {
    *count = 0;
    return fError;
  }
  if (!UsesOldReals()) return GetSwappedUnits(buffer, count, 8, false);
  // Old format: 10-byte extended numbers, converted one by one.
  const SInt64 bytes = SInt64(*count) * kExtendedSize;
  if (*count < 0 || bytes > INT32_MAX) {
    *count = 0;
    return fError;
  }
  // The 10-byte numbers need their own block because the caller's buffer has room for only 8 bytes
  // each. A null block counts as failure only when bytes were asked for.
  void* temp = NewTempBlock(SInt32(bytes));
  if (!temp && bytes > 0) {
    fError = kStreamMemoryErr;
    *count = 0;
    return fError;
  }
  SInt32 n = SInt32(bytes);
  // A refusal sets n to 0 instead of returning, so the conversion loop is skipped and the block is
  // still freed below.
  if (!Refused(n))
    fError = SInt16(DoGetData(temp, &n));
  else
    n = 0;
  *count = n / kExtendedSize;
  for (SInt32 i = 0; i < *count; ++i) {
    extended80 x;
    std::memcpy(x.bytes, static_cast<UInt8*>(temp) + i * kExtendedSize, kExtendedSize);
    buffer[i] = platform::X80ToDouble(x);
  }
  if (temp) DisposeTempBlock(temp);
  return fError;
}

// The object reads its own fields through this stream, and the status is whatever those reads
// leave in fError.
SInt32 VStream::GetValue(VObject* object) {
  if (fError > 0) return fError;
  object->ReadFromStream(this, 0);
  return fError;
}

SInt32 VStream::PutByte(UInt8 value) { return WriteExactly(&value, 1); }

SInt32 VStream::PutWord(SInt16 value) {
  if (fError != 0) return fError;
  return DoPutWord(value);
}

SInt32 VStream::DoPutWord(SInt16 value) {
  UInt16 v = UInt16(value);
  if (NeedsSwap()) v = platform::Swap16(v);
  return WriteExactly(&v, 2, true);
}

SInt32 VStream::PutLong(SInt32 value) {
  UInt32 v = UInt32(value);
  if (NeedsSwap()) v = platform::Swap32(v);
  return WriteExactly(&v, 4);
}

SInt32 VStream::PutLong8(SInt64 value) {
  UInt64 v = UInt64(value);
  if (NeedsSwap()) v = platform::Swap64(v);
  return WriteExactly(&v, 8);
}

SInt32 VStream::PutReal(double value) {
  if (fError != 0) return fError;
  return DoPutReal(value)->fError;
}

// Only the 8-byte form is swapped here; the 10 bytes of the old form go out as DoubleToX80 lays
// them out. The outcome is in fError, since the stream itself is returned.
VStream* VStream::DoPutReal(double value) {
  if (UsesOldReals()) {
    const extended80 x = platform::DoubleToX80(value);
    WriteExactly(x.bytes, kExtendedSize, true);
    return this;
  }
  UInt64 v;
  std::memcpy(&v, &value, 8);
  if (NeedsSwap()) v = platform::Swap64(v);
  WriteExactly(&v, 8, true);
  return this;
}

SInt32 VStream::PutData(const void* bytes, SInt32 count) {
  if (count <= 0) return fError;
  return WriteExactly(bytes, count);
}

SInt32 VStream::PutSwappedUnits(const void* units, SInt32 count, SInt32 unitSize) {
  if (fError != 0 || count <= 0) return fError;
  const SInt64 bytes = SInt64(count) * unitSize;
  // The size is checked before any narrowing to 32 bits: 300,000,000 doubles would be
  // 2,400,000,000 bytes and end in kStreamMemoryErr with nothing written.
  if (bytes > INT32_MAX) {
    fError = kStreamMemoryErr;
    return fError;
  }
  if (!NeedsSwap()) return WriteExactly(units, SInt32(bytes));
  // The caller's data is never changed: reverse a copy.
  void* temp = NewTempBlock(SInt32(bytes));
  if (!temp) {
    fError = kStreamMemoryErr;
    return fError;
  }
  std::memcpy(temp, units, size_t(bytes));
  ReverseUnits(temp, count, unitSize);
  // The result is not needed here, because WriteExactly leaves it in fError and the block has to
  // be freed either way.
  WriteExactly(temp, SInt32(bytes));
  DisposeTempBlock(temp);
  return fError;
}

SInt32 VStream::PutUniChars(const UInt16* units, SInt32 count) {
  return PutSwappedUnits(units, count, 2);
}

SInt32 VStream::PutLongs(const SInt32* units, SInt32 count) {
  return PutSwappedUnits(units, count, 4);
}

SInt32 VStream::PutReals(const double* values, SInt32 count) {
  if (!UsesOldReals()) return PutSwappedUnits(values, count, 8);
  if (fError != 0 || count <= 0) return fError;
  const SInt64 bytes = SInt64(count) * kExtendedSize;
  // A size beyond 32 bits and a failed allocation share one path: both leave temp null and report
  // kStreamMemoryErr.
  void* temp = bytes <= INT32_MAX ? NewTempBlock(SInt32(bytes)) : nullptr;
  if (!temp) {
    fError = kStreamMemoryErr;
    return fError;
  }
  for (SInt32 i = 0; i < count; ++i) {
    const extended80 x = platform::DoubleToX80(values[i]);
    std::memcpy(static_cast<UInt8*>(temp) + i * kExtendedSize, x.bytes, kExtendedSize);
  }
  WriteExactly(temp, SInt32(bytes));
  DisposeTempBlock(temp);
  return fError;
}

SInt32 VStream::PutHex(const void* bytes, SInt32 count) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (count <= 0) return fError;
  // The listener is asked once for the whole output, two digits per byte. The digits then go
  // straight to DoPutData, so it is not asked again for each.
  if (Refused(count * 2)) return fError;
  const UInt8* p = static_cast<const UInt8*>(bytes);
  for (SInt32 i = 0; i < count && fError == 0; ++i) {
    // High half first: 0xA7 is written as "A7". An error after either digit ends the loop.
    const char high = kDigits[p[i] >> 4];
    const char low = kDigits[p[i] & 15];
    fError = SInt16(DoPutData(&high, 1));
    if (fError == 0) fError = SInt16(DoPutData(&low, 1));
  }
  return fError;
}

// The object writes itself, told through the second argument whether to use kValueStreamTag or 0.
// Unlike GetValue, a negative fError also stops this call.
SInt32 VStream::PutValue(const VObject* object, bool withKind) {
  if (fError != 0) return fError;
  object->WriteToStream(this, withKind ? kValueStreamTag : 0);
  return fError;
}
