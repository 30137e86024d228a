/*
 * Reads and writes a boolean through a pointer to one byte, which may lie in a record or in the
 * value itself. Most numeric setters reduce their argument to 0 or 1 and go through Store, which
 * also clears the null state; setters that copy another value take over its null state instead.
 * Getters read the byte without looking at that state.
 */
#include "framework/core/VBoolean.h"

#include <cstring>

#include "framework/core/VString.h"
#include "framework/system/VStream.h"

VBoolInMem::~VBoolInMem() = default;
VBoolean::~VBoolean() = default;

void VBoolInMem::Store(UInt8 b) {
  *fValue = b;
  SetNull(false, -1);
}

VValue* VBoolInMem::Clone() const { return new VBoolean(*fValue != 0); }

void VBoolInMem::Clear(SInt32) { Store(0); }

bool VBoolInMem::GetBoolean(SInt32) const { return *fValue != 0; }
SInt16 VBoolInMem::GetWord(SInt32) const { return *fValue; }
SInt32 VBoolInMem::GetLong(SInt32) const { return *fValue; }
SInt64 VBoolInMem::GetLong8(SInt32) const { return *fValue; }
SInt32 VBoolInMem::GetHour(SInt32) const { return *fValue; }
double VBoolInMem::GetReal(SInt32) const { return *fValue; }

void VBoolInMem::GetString(VString& out, SInt32) const { out.FromLong(*fValue); }

void VBoolInMem::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  out.FromBoolean(*fValue != 0);
  if (format) out.ApplyTextFormat(*format);
}

void VBoolInMem::GetValue(VValue& dest, SInt32) const { dest.FromBoolean(*fValue != 0); }

void VBoolInMem::FromBoolean(bool value, SInt32) { Store(value ? 1 : 0); }
void VBoolInMem::FromWord(SInt16 value, SInt32) { Store(value != 0); }
void VBoolInMem::FromLong(SInt32 value, SInt32) { Store(value != 0); }
void VBoolInMem::FromLong8(SInt64 value, SInt32) { Store(value != 0); }
void VBoolInMem::FromHour(SInt32 seconds, SInt32) { Store(seconds != 0); }
// Written as a negated comparison, so that NaN, which equals nothing, stores 1; 0.0 and -0.0 both
// store 0.
void VBoolInMem::FromReal(double value, SInt32) { Store(!(value == 0.0)); }

void VBoolInMem::FromValueSameKind(const VValue& source, SInt32) {
  // A null source passes on its null state only; the byte keeps its old value.
  SetNull(source.IsNull(), -1);
  if (!source.IsNull()) *fValue = source.GetLong() != 0;
}

void VBoolInMem::FromString(const VString& text, SInt32) {
  SetNull(text.IsNull(), -1);
  *fValue = text.GetBoolean();
}

void VBoolInMem::FromValue(const VValue& source, SInt32) {
  *fValue = source.GetBoolean();
  SetNull(source.IsNull(), -1);
}

SInt32 VBoolInMem::CompareTo(const VValue& other, bool, SInt32) const {
  // The other value is reduced to 0 or 1 first, so a long of 256 compares equal to true.
  const UInt8 theirs = other.GetBoolean() ? 1 : 0;
  if (*fValue == theirs) return 0;
  return *fValue != 0 ? 1 : -1;
}

const void* VBoolInMem::LoadFromPtr(const void* address) {
  std::memcpy(fValue, address, 1);
  SetNull(false, -1);
  return static_cast<const char*>(address) + 1;
}

void* VBoolInMem::WriteToPtr(void* address) const {
  std::memcpy(address, fValue, 1);
  return static_cast<char*>(address) + 1;
}

SInt32 VBoolInMem::ReadFromStream(VStream* stream, OSType) {
  const SInt16 word = stream->GetWord();
  // Without a byte to fill, the word is still taken from the stream, so the next read starts at
  // the right place.
  if (fValue) *fValue = word != 0;
  return stream->GetError();
}

SInt32 VBoolInMem::WriteToStream(VStream* stream, OSType tag) const {
  // The kind goes in front only under this tag. ReadFromStream takes just the word, so whoever
  // reads such a record must have consumed the kind first.
  if (tag == kValueStreamTag) stream->PutLong(kValueKindBoolean);
  stream->PutWord(fValue ? *fValue : 0);
  return stream->GetError();
}
