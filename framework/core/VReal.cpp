/*
 * Implements a real value that works on a double at an address it is given; the second class
 * supplies that address from its own storage. Reads convert the double on demand, and plain number
 * stores go through Store, which also clears the null state. Stores from another value take over
 * its null state too.
 */
#include "framework/core/VReal.h"

#include <cmath>
#include <cstring>

#include "framework/core/StringNumbers.h"
#include "framework/core/VString.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VStream.h"

VRealInMem::~VRealInMem() = default;
VReal::~VReal() = default;

void VRealInMem::Store(double value) {
  *fValue = value;
  SetNull(false, -1);
}

// The clone has storage of its own, so it stays valid after the memory behind this value is gone.
VValue* VRealInMem::Clone() const { return new VReal(*fValue); }

void VRealInMem::Clear(SInt32) { Store(0.0); }

// A NaN equals nothing, so it counts as true; both zeros count as false.
bool VRealInMem::GetBoolean(SInt32) const { return !(*fValue == 0.0); }
SInt16 VRealInMem::GetWord(SInt32) const {
  // The low 16 bits of the 32-bit result are kept: 70000.9 becomes 70000 and then 4464.
  return static_cast<SInt16>(static_cast<UInt16>(stringNumbers::Trunc32(*fValue)));
}
SInt32 VRealInMem::GetLong(SInt32) const { return stringNumbers::Trunc32(*fValue); }
SInt64 VRealInMem::GetLong8(SInt32) const { return stringNumbers::Trunc64(*fValue); }
SInt32 VRealInMem::GetHour(SInt32) const { return stringNumbers::Trunc32(*fValue); }
double VRealInMem::GetReal(SInt32) const { return *fValue; }

void VRealInMem::GetString(VString& out, SInt32) const { out.FromReal(*fValue); }

void VRealInMem::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  Str255 text;
  RealToText(fValue, text, false);
  out.FromPString(text);
  if (format) out.ApplyNumberFormat(*format);
}

void VRealInMem::GetValue(VValue& dest, SInt32) const { dest.FromReal(*fValue); }

void VRealInMem::FromBoolean(bool value, SInt32) { Store(value ? 1.0 : 0.0); }
void VRealInMem::FromWord(SInt16 value, SInt32) { Store(value); }
void VRealInMem::FromLong(SInt32 value, SInt32) { Store(value); }
void VRealInMem::FromLong8(SInt64 value, SInt32) { Store(static_cast<double>(value)); }
void VRealInMem::FromHour(SInt32 seconds, SInt32) { Store(seconds); }
void VRealInMem::FromReal(double value, SInt32) { Store(value); }

void VRealInMem::FromValueSameKind(const VValue& source, SInt32) {
  SetNull(source.IsNull(), -1);
  // A null source leaves the old number in place under the null state, whereas FromValue copies
  // the number either way.
  if (!source.IsNull()) *fValue = source.GetReal();
}

void VRealInMem::FromString(const VString& text, SInt32) {
  SetNull(text.IsNull(), -1);
  if (!text.IsNull()) *fValue = text.GetReal();
}

void VRealInMem::FromValue(const VValue& source, SInt32) {
  *fValue = source.GetReal();
  SetNull(source.IsNull(), -1);
}

SInt32 VRealInMem::CompareTo(const VValue& other, bool, SInt32) const {
  const double mine = *fValue, theirs = other.GetReal();
  const bool mineNaN = std::isnan(mine), theirsNaN = std::isnan(theirs);
  // Without this test a NaN would come out as less than every number from both sides, and a sort
  // could not rely on the order.
  if (mineNaN || theirsNaN) return mineNaN == theirsNaN ? 0 : (mineNaN ? 1 : -1);
  return mine > theirs ? 1 : (mine == theirs ? 0 : -1);
}

const void* VRealInMem::LoadFromPtr(const void* address) {
  // Copied as bytes, so the address need not be aligned for a double; the result points just past
  // the value for the next read.
  std::memcpy(fValue, address, sizeof *fValue);
  SetNull(false, -1);
  return static_cast<const char*>(address) + sizeof *fValue;
}

void* VRealInMem::WriteToPtr(void* address) const {
  std::memcpy(address, fValue, sizeof *fValue);
  return static_cast<char*>(address) + sizeof *fValue;
}

// Without storage the real is still read, so the stream moves past it in
// whichever real form (8 or 10 bytes) it is set to.
SInt32 VRealInMem::ReadFromStream(VStream* stream, OSType) {
  const double value = stream->GetReal();
  if (fValue) *fValue = value;
  // The value is stored before the error is asked for, so after a failed read the old number may
  // be gone.
  return stream->GetError();
}

SInt32 VRealInMem::WriteToStream(VStream* stream, OSType tag) const {
  // Under this tag the kind goes first, so that a reader can tell what sort of value follows.
  if (tag == kValueStreamTag) stream->PutLong(kValueKindReal);
  stream->PutReal(fValue ? *fValue : 0.0);
  return stream->GetError();
}
