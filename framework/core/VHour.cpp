/*
 * Holds a time as one signed count of seconds, reached through fSeconds, which may point into
 * storage owned elsewhere. Numeric setters go through Store, which also clears the null flag;
 * conversions from texts and values take the flag from their source, except in VHour::FromString.
 * Hours, minutes and seconds are not stored but computed from the count, and the part setters
 * rebuild it from them.
 */
#include "framework/core/VHour.h"

#include <algorithm>
#include <cstring>

#include "framework/core/StringNumbers.h"
#include "framework/core/VString.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VStream.h"
#include "framework/system/VSystem.h"

namespace {

// Characters first..last (1-based) of the text read as a number.
SInt32 NumberAt(const VString& text, SInt32 first, SInt32 last) {
  UInt8 bytes[4];
  SInt32 n = 0;
  // Reads at most four characters and stops at a zero character, so a text that ends early gives a
  // number from what is there.
  for (SInt32 pos = first; pos <= last && n < 4; ++pos) {
    const UniChar c = text.GetUniChar(pos);
    if (c == 0) break;
    bytes[n++] = c < 0x100 ? UInt8(c) : UInt8('?');
  }
  const UniChar separator = Framework().system ? Framework().system->GetDecimalSeparator() : u'.';
  return stringNumbers::ParseLong(bytes, n, separator);
}

}  // namespace

VHourInMem::VHourInMem(SInt32* address, bool clear) : fSeconds(address) {
  if (clear) Clear();
}

VHourInMem::~VHourInMem() = default;
VHour::~VHour() = default;

void VHourInMem::Store(SInt32 seconds) {
  *fSeconds = seconds;
  SetNull(false, -1);
}

VValue* VHourInMem::Clone() const { return new VHour(*fSeconds); }

void VHourInMem::Clear(SInt32) { Store(0); }

SInt16 VHourInMem::GetWord(SInt32) const {
  // Keeps the low 16 bits: noon, 43200 seconds, comes back as -22336. GetLong gives the full
  // count.
  return static_cast<SInt16>(static_cast<UInt16>(*fSeconds));
}
SInt32 VHourInMem::GetLong(SInt32) const { return *fSeconds; }
SInt64 VHourInMem::GetLong8(SInt32) const { return *fSeconds; }
SInt32 VHourInMem::GetHour(SInt32) const { return *fSeconds; }
double VHourInMem::GetReal(SInt32) const { return *fSeconds; }

void VHourInMem::GetString(VString& out, SInt32) const { out.FromLong(*fSeconds); }

void VHourInMem::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  out.SetTimeText(*fSeconds, SInt16(format ? format->GetLong() : 0));
}

void VHourInMem::GetValue(VValue& dest, SInt32) const { dest.FromHour(*fSeconds); }

void VHourInMem::FromWord(SInt16 value, SInt32) { Store(value); }
void VHourInMem::FromLong(SInt32 value, SInt32) { Store(value); }
void VHourInMem::FromLong8(SInt64 value, SInt32) {
  // Keeps the low 32 bits of a larger value.
  Store(static_cast<SInt32>(static_cast<UInt32>(value)));
}
void VHourInMem::FromHour(SInt32 seconds, SInt32) { Store(seconds); }
void VHourInMem::FromReal(double value, SInt32) { Store(stringNumbers::Trunc32(value)); }

void VHourInMem::FromValueSameKind(const VValue& source, SInt32) {
  SetNull(source.IsNull(), -1);
  // A null source changes only the flag; the old seconds stay in place.
  if (!source.IsNull()) *fSeconds = source.GetLong();
}

void VHourInMem::FromString(const VString& text, SInt32) {
  SetNull(text.IsNull(), -1);
  // Reads the text as a plain number of seconds and drops the fraction. VHour replaces this with a
  // reading of time text.
  if (!text.IsNull()) *fSeconds = stringNumbers::Trunc32(text.GetReal());
}

void VHour::FromString(const VString& text, SInt32 index) {
  Str255 mac;
  text.ToPString(mac, 82, kCharSetMacRoman);
  // Going through FromLong stores the parsed seconds and clears the null flag.
  FromLong(StringToTime(mac), index);
}

// Unlike FromValueSameKind, this overwrites the seconds even when the source is null.
void VHourInMem::FromValue(const VValue& source, SInt32) {
  *fSeconds = source.GetHour();
  SetNull(source.IsNull(), -1);
}

SInt32 VHourInMem::CompareTo(const VValue& other, bool, SInt32) const {
  const SInt32 mine = *fSeconds, theirs = other.GetHour();
  // Compares instead of subtracting, since the difference of two far apart counts could overflow.
  // Null flags play no part.
  return mine > theirs ? 1 : (mine == theirs ? 0 : -1);
}

const void* VHourInMem::LoadFromPtr(const void* address) {
  std::memcpy(fSeconds, address, 4);
  SetNull(false, -1);
  return static_cast<const char*>(address) + 4;
}

void* VHourInMem::WriteToPtr(void* address) const {
  std::memcpy(address, fSeconds, 4);
  return static_cast<char*>(address) + 4;
}

SInt32 VHourInMem::ReadFromStream(VStream* stream, OSType) {
  const SInt32 seconds = stream->GetLong();
  // The long has already been read, so the stream moves on even when there is nowhere to store it.
  if (fSeconds) *fSeconds = seconds;
  return stream->GetError();
}

SInt32 VHourInMem::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) stream->PutLong(kValueKindHour);
  stream->PutLong(fSeconds ? *fSeconds : 0);
  return stream->GetError();
}

void VHourInMem::SetToCurrentTime() {
  SystemDateTime now{};
  if (Framework().system) {
    Framework().system->GetToday(&now);
  } else {
    VSystem().GetToday(&now);
  }
  // The largest ordinary time, 23:59:59, gives 82800 + 3540 + 59 = 86399.
  Store(now.hour * 3600 + now.minute * 60 + now.second);
}

SInt16 VHourInMem::GetHours() const { return SInt16(*fSeconds / 3600); }
// For 3725 seconds the parts are 1 hour, 62 - 60 = 2 minutes and 5 seconds. Division rounds toward
// zero, so a negative count gives parts that are negative or zero and still add up to it.
SInt16 VHourInMem::GetMinutes() const { return SInt16(*fSeconds / 60 - (*fSeconds / 3600) * 60); }
SInt16 VHourInMem::GetSeconds() const { return SInt16(*fSeconds % 60); }

void VHourInMem::SetHours(SInt32 hours) {
  *fSeconds = hours * 3600 + GetMinutes() * 60 + GetSeconds();
}
// The new part is not limited to 0 to 59; any excess carries over. Setting 90 minutes on 1:02:05
// gives 3600 + 5400 + 5 = 9005 seconds, which is 2:30:05. The null flag stays as it was.
void VHourInMem::SetMinutes(SInt32 minutes) {
  *fSeconds = GetHours() * 3600 + minutes * 60 + GetSeconds();
}
void VHourInMem::SetSeconds(SInt32 seconds) {
  *fSeconds = GetHours() * 3600 + GetMinutes() * 60 + seconds;
}

void VHourInMem::GetIsoText(VString& out) const {
  Str255 time;
  TimeToText(*fSeconds, time, 1);
  // These eleven characters stand in for the date, so the time begins at character 12, where
  // FromIsoText looks for it.
  out.FromCString("00-00-0000T", kCharSetMacRoman);
  out.AppendPString(time, kCharSetMacRoman);
}

// Works by position alone: the date part and the separators at 14 and 17 are skipped unchecked. A
// time part of 01:02:05 gives 3600 + 120 + 5 = 3725. A null text leaves the old seconds.
void VHourInMem::FromIsoText(const VString& text) {
  SetNull(text.IsNull(), -1);
  if (text.IsNull()) return;
  *fSeconds = NumberAt(text, 12, 13) * 3600 + NumberAt(text, 15, 16) * 60 + NumberAt(text, 18, 19);
}
