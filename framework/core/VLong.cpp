/*
 * Reads and writes a signed 32-bit integer through fValue and converts it to and from the other
 * value types. Plain setters go through Store, which also clears the null flag; setters taking a
 * string or another value carry over the source's null state. Getters and CompareTo use the
 * integer without looking at that flag.
 */
#include "framework/core/VLong.h"

#include <cstring>

#include "framework/core/StringNumbers.h"
#include "framework/core/VString.h"
#include "framework/system/VStream.h"

namespace {

// Keeps the low bits, sign included: 0x100000005 becomes 5 and 0xFFFFFFFF becomes -1.
SInt32 Low32(SInt64 x) { return static_cast<SInt32>(static_cast<UInt32>(x)); }

}  // namespace

VLongInMem::~VLongInMem() = default;
VLong::~VLong() = default;

void VLongInMem::Store(SInt32 value) {
  *fValue = value;
  SetNull(false, -1);
}

VValue* VLongInMem::Clone() const { return new VLong(*fValue); }

void VLongInMem::Clear(SInt32) { Store(0); }

bool VLongInMem::GetBoolean(SInt32) const { return *fValue != 0; }
SInt16 VLongInMem::GetWord(SInt32) const {
  // Drops the upper 16 bits instead of clamping, so 40000 reads as -25536.
  return static_cast<SInt16>(static_cast<UInt16>(*fValue));
}
SInt32 VLongInMem::GetLong(SInt32) const { return *fValue; }
SInt64 VLongInMem::GetLong8(SInt32) const { return *fValue; }
SInt32 VLongInMem::GetHour(SInt32) const { return *fValue; }
double VLongInMem::GetReal(SInt32) const { return *fValue; }

void VLongInMem::GetString(VString& out, SInt32) const { out.FromLong(*fValue); }

void VLongInMem::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  out.FromLong(*fValue);
  if (format) out.ApplyNumberFormat(*format);
}

void VLongInMem::GetValue(VValue& dest, SInt32) const { dest.FromLong(*fValue); }

void VLongInMem::FromBoolean(bool value, SInt32) { Store(value ? 1 : 0); }
void VLongInMem::FromWord(SInt16 value, SInt32) { Store(value); }
void VLongInMem::FromLong(SInt32 value, SInt32) { Store(value); }
void VLongInMem::FromLong8(SInt64 value, SInt32) { Store(Low32(value)); }
void VLongInMem::FromHour(SInt32 seconds, SInt32) { Store(seconds); }
void VLongInMem::FromReal(double value, SInt32) { Store(stringNumbers::Trunc32(value)); }

// A null source leaves the old integer in place, whereas FromValue overwrites it with the source's
// GetLong.
void VLongInMem::FromValueSameKind(const VValue& source, SInt32) {
  SetNull(source.IsNull(), -1);
  if (!source.IsNull()) *fValue = source.GetLong();
}

void VLongInMem::FromString(const VString& text, SInt32) {
  SetNull(text.IsNull(), -1);
  if (!text.IsNull()) *fValue = text.GetLong();
}

void VLongInMem::FromValue(const VValue& source, SInt32) {
  *fValue = source.GetLong();
  SetNull(source.IsNull(), -1);
}

SInt32 VLongInMem::CompareTo(const VValue& other, bool, SInt32) const {
  const SInt32 mine = *fValue, theirs = other.GetLong();
  // Subtracting instead could overflow, for example INT32_MIN against 1.
  return mine > theirs ? 1 : (mine == theirs ? 0 : -1);
}

const void* VLongInMem::LoadFromPtr(const void* address) {
  std::memcpy(fValue, address, sizeof *fValue);
  SetNull(false, -1);
  return static_cast<const char*>(address) + sizeof *fValue;
}

void* VLongInMem::WriteToPtr(void* address) const {
  std::memcpy(address, fValue, sizeof *fValue);
  return static_cast<char*>(address) + sizeof *fValue;
}

SInt32 VLongInMem::ReadFromStream(VStream* stream, OSType) {
  // Read before the pointer test, so the stream moves on even with nowhere to store the number. A
  // kind put by WriteToStream must already be consumed.
  const SInt32 value = stream->GetLong();
  if (fValue) *fValue = value;
  return stream->GetError();
}

SInt32 VLongInMem::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) stream->PutLong(kValueKindLong);
  // A null pointer still writes a number, which keeps the layout the same for the reader.
  stream->PutLong(fValue ? *fValue : 0);
  return stream->GetError();
}
