/*
 * Turns 16- and 32-bit values, rectangles and counted strings into bytes and back, on top of the
 * ReadData and WriteData of a subclass. ReadHeader and WriteHeader set fByteOrder, which NeedsSwap
 * compares with the host on each value, so a reader has to take the header before the first field.
 * Reads reverse the caller's variable after a successful transfer; writes reverse a local copy.
 */
#include "framework/system/VStreamVIT.h"

#include "platform/Endian.h"

VStreamVIT::~VStreamVIT() = default;

SInt32 VStreamVIT::Reserved() { return 0; }

bool VStreamVIT::NeedsSwap() const {
  const bool streamIsBigEndian = fByteOrder == 1;
  return streamIsBigEndian != platform::kHostIsBigEndian;
}

// The order byte has to arrive before the version, because GetWord already relies on it: 2, 0, 5,
// 0 gives version 5 only as little-endian.
SInt32 VStreamVIT::ReadHeader() {
  SInt32 err = ReadData(&fByteOrder, 1);
  if (err != 0) return err;
  UInt8 skipped;
  err = ReadData(&skipped, 1);
  if (err != 0) return err;
  return GetWord(&fVersion);
}

SInt32 VStreamVIT::WriteHeader() {
  // Set before PutWord runs, so the version and later values match the announced order even if
  // this stream has read a little-endian header.
  fByteOrder = 1;
  SInt32 err = WriteData(&fByteOrder, 1);
  if (err != 0) return err;
  const UInt8 zero = 0;
  err = WriteData(&zero, 1);
  if (err != 0) return err;
  return PutWord(&fVersion);
}

SInt32 VStreamVIT::EndReading() { return 0; }

SInt32 VStreamVIT::EndWriting() { return 0; }

SInt32 VStreamVIT::GetWord(SInt16* value) {
  const SInt32 err = ReadData(value, 2);
  if (err == 0 && NeedsSwap()) *value = SwapWord(*value);
  return err;
}

SInt32 VStreamVIT::GetLong(SInt32* value) {
  const SInt32 err = ReadData(value, 4);
  if (err == 0 && NeedsSwap()) *value = SwapLong(*value);
  return err;
}

SInt32 VStreamVIT::PutWord(const SInt16* value) {
  const SInt16 v = NeedsSwap() ? SwapWord(*value) : *value;
  return WriteData(&v, 2);
}

SInt32 VStreamVIT::PutLong(const SInt32* value) {
  const SInt32 v = NeedsSwap() ? SwapLong(*value) : *value;
  return WriteData(&v, 4);
}

SInt32 VStreamVIT::GetRect(Rect* r) {
  GetWord(&r->top);
  GetWord(&r->left);
  GetWord(&r->bottom);
  return GetWord(&r->right);
}

SInt32 VStreamVIT::PutRect(const Rect* r) {
  PutWord(&r->top);
  PutWord(&r->left);
  PutWord(&r->bottom);
  return PutWord(&r->right);
}

SInt32 VStreamVIT::PutPString(ConstStringPtr s) {
  const SInt16 length = s[0];
  PutWord(&length);
  return WriteData(s + 1, length);
}

SInt32 VStreamVIT::GetPString(StringPtr s, SInt32 capacity) {
  SInt16 length = 0;
  const SInt32 err = GetWord(&length);
  if (err != 0) {
    s[0] = 0;
    return err;
  }
  SInt32 n = length < 0 ? 0 : length;
  if (n > capacity) n = capacity;
  if (n > 255) n = 255;
  const SInt32 result = ReadData(s + 1, n);
  // The length byte never exceeds fLastCount: with n = 5 and a last count of 2 it becomes 2.
  s[0] = UInt8(fLastCount < n ? fLastCount : n);
  return result;
}

SInt16 VStreamVIT::SwapWord(SInt16 value) { return SInt16(platform::Swap16(UInt16(value))); }

SInt32 VStreamVIT::SwapLong(SInt32 value) { return SInt32(platform::Swap32(UInt32(value))); }
