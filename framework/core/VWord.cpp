/*
 * Implements a 16-bit integer value over a pointer, so the same code serves an integer held
 * elsewhere and one held by the object. Typed setters narrow their argument and go through Store,
 * which also clears the null flag; the copying setters handle the flag themselves.
 */
#include "framework/core/VWord.h"

#include <cstring>

#include "framework/core/StringNumbers.h"
#include "framework/core/VString.h"
#include "framework/system/VStream.h"

namespace {

// Keeps the low 16 bits and reads them as signed, so 40000 becomes -25536 (40000 - 65536).
SInt16 Low16(SInt64 x) { return static_cast<SInt16>(static_cast<UInt16>(x)); }

}  // namespace

VWordInMem::~VWordInMem() = default;
VWord::~VWord() = default;

void VWordInMem::Store(SInt16 value) {
  *fValue = value;
  // Goes through SetNull rather than the field, so the change hook runs too.
  SetNull(false, -1);
}

// The copy holds its own integer and does not depend on the one fValue points at.
VValue* VWordInMem::Clone() const { return new VWord(*fValue); }

void VWordInMem::Clear(SInt32) { Store(0); }

bool VWordInMem::GetBoolean(SInt32) const { return *fValue != 0; }
SInt16 VWordInMem::GetWord(SInt32) const { return *fValue; }
SInt32 VWordInMem::GetLong(SInt32) const { return *fValue; }
SInt64 VWordInMem::GetLong8(SInt32) const { return *fValue; }
SInt32 VWordInMem::GetHour(SInt32) const { return *fValue; }
double VWordInMem::GetReal(SInt32) const { return *fValue; }

void VWordInMem::GetString(VString& out, SInt32) const { out.FromWord(*fValue); }

void VWordInMem::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  out.FromWord(*fValue);
  if (format) out.ApplyNumberFormat(*format);
}

void VWordInMem::GetValue(VValue& dest, SInt32) const { dest.FromWord(*fValue); }

void VWordInMem::FromBoolean(bool value, SInt32) { Store(value ? 1 : 0); }
void VWordInMem::FromWord(SInt16 value, SInt32) { Store(value); }
void VWordInMem::FromLong(SInt32 value, SInt32) { Store(Low16(value)); }
void VWordInMem::FromLong8(SInt64 value, SInt32) { Store(Low16(value)); }
void VWordInMem::FromHour(SInt32 seconds, SInt32) { Store(Low16(seconds)); }
void VWordInMem::FromReal(double value, SInt32) { Store(Low16(stringNumbers::Trunc32(value))); }

void VWordInMem::FromValueSameKind(const VValue& source, SInt32) {
  SetNull(source.IsNull(), -1);
  // A null source changes only the flag; the old integer stays in place and getters still return
  // it.
  if (!source.IsNull()) *fValue = Low16(source.GetLong());
}

void VWordInMem::FromString(const VString& text, SInt32) {
  SetNull(text.IsNull(), -1);
  if (!text.IsNull()) *fValue = text.GetWord();
}

void VWordInMem::FromValue(const VValue& source, SInt32) {
  *fValue = source.GetWord();
  // The flag comes last, after the source has been read, and the value is stored even when the
  // source is null.
  SetNull(source.IsNull(), -1);
}

SInt32 VWordInMem::CompareTo(const VValue& other, bool, SInt32) const {
  // Comparing in 32 bits keeps a word of 4464 below a long of 70000, whose low 16 bits are also
  // 4464.
  const SInt32 mine = *fValue, theirs = other.GetLong();
  return mine > theirs ? 1 : (mine == theirs ? 0 : -1);
}

const void* VWordInMem::LoadFromPtr(const void* address) {
  std::memcpy(fValue, address, sizeof *fValue);
  SetNull(false, -1);
  return static_cast<const char*>(address) + sizeof *fValue;
}

void* VWordInMem::WriteToPtr(void* address) const {
  std::memcpy(address, fValue, sizeof *fValue);
  return static_cast<char*>(address) + sizeof *fValue;
}

SInt32 VWordInMem::ReadFromStream(VStream* stream, OSType) {
  // The word is read even without a target, so the stream still moves past it. The null flag is
  // not touched.
  const SInt16 word = stream->GetWord();
  if (fValue) *fValue = word;
  return stream->GetError();
}

SInt32 VWordInMem::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) stream->PutLong(kValueKindWord);
  // Without an integer a 0 is written, which keeps the stream the same length.
  stream->PutWord(fValue ? *fValue : 0);
  return stream->GetError();
}
