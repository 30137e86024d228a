/*
 * Turns dates into day counts and back, so that calendar arithmetic runs on a single number.
 * SecondsOf carries months into years and DayNumber yields the day; DateOfDays reverses this, and
 * StoreSeconds limits the year before writing the record. Normalise and AddToDate chain both
 * halves. The methods work through fDate, which may point into storage owned elsewhere, so a
 * change is visible there at once.
 */
#include "framework/core/VDate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/StringNumbers.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VStream.h"
#include "framework/system/VSystem.h"
#include "platform/Clock.h"

namespace {

constexpr SInt64 kSecondsPerDay = 86400;

// Rounds toward minus infinity, where plain division rounds toward zero: -1 / 4 is 0, but this
// gives -1. Years before 0 and months below 1 depend on it.
SInt64 FloorDiv(SInt64 a, SInt64 b) {
  SInt64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day number of day d of month m (1..12) of year y; d may lie outside the
// month and lands in the neighbouring months.
SInt64 DayNumber(SInt64 d, SInt64 m, SInt64 y) {
  // Indexed by month, with entry 0 as filler. Years are counted from March, so January and
  // February belong to the year before (yy) and the leap day falls at the very end, where it
  // shifts no other month.
  static const SInt64 kMarchOffsets[13] = {0,   306, 337, 0,   31,  61, 92,
                                           122, 153, 184, 214, 245, 275};
  const SInt64 yy = m <= 2 ? y - 1 : y;
  return 1721118 + 365 * yy + kMarchOffsets[m] + d + FloorDiv(yy, 4) - FloorDiv(yy, 100) +
         FloorDiv(yy, 400);
}

// Subtracting this makes 1 January of year 0 day 0. 1 March of that year is then day 60, after 31
// + 29 days.
const SInt64 kDayZero = DayNumber(1, 1, 0);

bool IsLeap(SInt64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

SInt64 MonthLength(SInt64 m, SInt64 y) {
  static const SInt64 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

// Seconds of a date whose fields may lie out of range (months carried).
SInt64 SecondsOf(SInt64 d, SInt64 m, SInt64 y) {
  // Month 14 of 2023 gives k = 1 and becomes month 2 of 2024; month 0 gives k = -1 and becomes
  // month 12 of the year before.
  const SInt64 k = FloorDiv(m - 1, 12);
  y += k;
  m -= 12 * k;
  return (DayNumber(d, m, y) - kDayZero) * kSecondsPerDay;
}

// The date of a day count from 1 March of year 0 (as 64-bit fields).
void DateOfDays(SInt64 j, SInt64* d, SInt64* m, SInt64* y) {
  // The count is 1 for 1 March itself: j = 1 gives r = 75, year 0, q = 1, month 461 / 153 = 3 and
  // day 1. Months come out as 3 to 14, so 13 and 14 are turned into January and February of the
  // next year below.
  const SInt64 r = 100 * j - 25;
  const SInt64 c = FloorDiv(r, 3652425);
  const SInt64 e = c - FloorDiv(c, 4);
  SInt64 year = FloorDiv(r + 100 * e, 36525);
  const SInt64 q = e + j - 365 * year - FloorDiv(year, 4);
  SInt64 month = (5 * q + 456) / 153;
  const SInt64 day = q - (153 * month - 457) / 5;
  if (month > 12) {
    ++year;
    month -= 12;
  }
  *d = day;
  *m = month;
  *y = year;
}

// Stores seconds as a date, held within the years a 16-bit field can carry.
void StoreSeconds(DateRecord* date, SInt64 seconds) {
  SInt64 d, m, y;
  // Day 60 is 1 March of year 0, which DateOfDays expects as 1, hence the 59.
  DateOfDays(seconds / kSecondsPerDay - 59, &d, &m, &y);
  // The limit is applied while the year is still 64 bits wide; after the narrowing below it would
  // be too late.
  if (y > 32767) {
    d = 31, m = 12, y = 32767;
  } else if (y < -32768) {
    d = 1, m = 1, y = -32768;
  }
  date->day = SInt16(d);
  date->month = SInt16(m);
  date->year = SInt16(y);
}

void Normalise(DateRecord* date) {
  // Without this test 0/0/0 would be carried to 30 November of year -1.
  if (date->IsEmpty()) return;
  StoreSeconds(date, SecondsOf(date->day, date->month, date->year));
}

// Characters first..last (1-based) of the text read as a number.
SInt32 NumberAt(const VString& text, SInt32 first, SInt32 last) {
  UInt8 bytes[8];
  SInt32 n = 0;
  // Stops early at a zero character, so a short text yields the digits it has. The bound on n
  // protects the buffer whatever range is asked for.
  for (SInt32 pos = first; pos <= last && n < 8; ++pos) {
    const UniChar c = text.GetUniChar(pos);
    if (c == 0) break;
    bytes[n++] = c < 0x100 ? UInt8(c) : UInt8('?');
  }
  const UniChar separator = Framework().system ? Framework().system->GetDecimalSeparator() : u'.';
  return stringNumbers::ParseLong(bytes, n, separator);
}

}  // namespace

// VDate passes the address of a member that is constructed after this base, so it must leave clear
// false: the record may not be written yet.
VDateInMem::VDateInMem(DateRecord* address, bool clear) : fDate(address) {
  if (clear) Clear();
}

VDateInMem::~VDateInMem() = default;
VDate::~VDate() = default;

VValue* VDateInMem::Clone() const { return new VDate(*fDate); }

void VDateInMem::Clear(SInt32) {
  *fDate = DateRecord{};
  SetNull(false, -1);
}

void VDateInMem::GetDate(DateRecord& date, SInt32) const { date = *fDate; }

void VDateInMem::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  out.SetDateText(*fDate, SInt16(format ? format->GetLong() : 0));
}

void VDateInMem::GetValue(VValue& dest, SInt32) const { dest.FromDate(*fDate); }

void VDateInMem::FromDate(const DateRecord& date, SInt32) {
  *fDate = date;
  SetNull(false, -1);
  Normalise(fDate);
}

void VDateInMem::FromString(const VString& text, SInt32) {
  SetNull(text.IsNull(), -1);
  // A null text leaves the old fields in the record and changes only the flag.
  if (text.IsNull()) return;
  text.GetDate(*fDate);
  Normalise(fDate);
}

void VDateInMem::FromValue(const VValue& source, SInt32) {
  source.GetDate(*fDate);
  SetNull(source.IsNull(), -1);
  // The fields are copied from a null source too, but then stay as they came.
  if (!source.IsNull()) Normalise(fDate);
}

SInt32 VDateInMem::CompareTo(const VValue& other, bool, SInt32) const {
  DateRecord theirs;
  other.GetDate(theirs);
  return CompareToDate(theirs);
}

const void* VDateInMem::LoadFromPtr(const void* address) {
  std::memcpy(fDate, address, 6);
  SetNull(false, -1);
  return static_cast<const char*>(address) + 6;
}

void* VDateInMem::WriteToPtr(void* address) const {
  std::memcpy(address, fDate, 6);
  return static_cast<char*>(address) + 6;
}

SInt32 VDateInMem::ReadFromStream(VStream* stream, OSType) {
  const SInt16 year = stream->GetWord();
  const SInt16 month = stream->GetWord();
  const SInt16 day = stream->GetWord();
  // The three words are taken from the stream even without a record, so the next read starts at
  // the right place.
  if (fDate) {
    fDate->year = year;
    fDate->month = month;
    fDate->day = day;
  }
  return stream->GetError();
}

SInt32 VDateInMem::WriteToStream(VStream* stream, OSType tag) const {
  // ReadFromStream does not consume this kind; whoever reads a tagged value must take it off
  // first.
  if (tag == kValueStreamTag) stream->PutLong(kValueKindDate);
  stream->PutWord(fDate ? fDate->year : 0);
  stream->PutWord(fDate ? fDate->month : 0);
  stream->PutWord(fDate ? fDate->day : 0);
  return stream->GetError();
}

void VDateInMem::SetToCurrentDate() {
  SystemDateTime now{};
  if (Framework().system) {
    Framework().system->GetToday(&now);
  } else {
    VSystem().GetToday(&now);
  }
  fDate->day = now.day;
  fDate->month = now.month;
  fDate->year = now.year;
  SetNull(false, -1);
}

SInt64 VDateInMem::GetSeconds() const { return SecondsOf(fDate->day, fDate->month, fDate->year); }

void VDateInMem::SetFromSeconds(SInt64 seconds) { StoreSeconds(fDate, seconds); }

void VDateInMem::Normalize() { Normalise(fDate); }

void VDateInMem::AddToDate(SInt32 years, SInt32 months, SInt32 days) {
  if (fDate->IsEmpty()) return;
  // 31 January 2023 plus one month is 31/2/2023, which runs on to 3 March. The sums are widened
  // first so that large amounts cannot overflow.
  StoreSeconds(fDate, SecondsOf(SInt64(fDate->day) + days, SInt64(fDate->month) + months,
                                SInt64(fDate->year) + years));
}

SInt16 VDateInMem::GetDayOfWeek() const {
  const SInt64 days = GetSeconds() / kSecondsPerDay;  // day 0 (1/1/0000) was a Saturday
  // Day 0 gives 6, Saturday, and day 1 gives 0, Sunday. The second + 7 lifts the negative
  // remainders of dates before year 0: day -10 gives -4, then 3.
  return SInt16(((days + 6) % 7 + 7) % 7);
}

bool VDateInMem::IsValid() const {
  // The month is tested before MonthLength is called, since that uses it as a table index.
  return fDate->year >= 1 && fDate->month >= 1 && fDate->month <= 12 && fDate->day >= 1 &&
         fDate->day <= MonthLength(fDate->month, fDate->year);
}

SInt32 VDateInMem::CompareToDate(const DateRecord& other) const {
  const DateRecord& mine = *fDate;
  if (mine.year != other.year) return mine.year > other.year ? 1 : -1;
  if (mine.month != other.month) return mine.month > other.month ? 1 : -1;
  if (mine.day != other.day) return mine.day > other.day ? 1 : -1;
  return 0;
}

void VDateInMem::GetIsoText(VString& out) const {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00", fDate->year, fDate->month,
                fDate->day);
  out.FromCString(text, kCharSetMacRoman);
}

void VDateInMem::FromIsoText(const VString& text) {
  SetNull(text.IsNull(), -1);
  if (text.IsNull()) return;
  fDate->year = SInt16(NumberAt(text, 1, 4));
  fDate->month = SInt16(NumberAt(text, 6, 7));
  fDate->day = SInt16(NumberAt(text, 9, 10));
  if (!IsValid()) *fDate = DateRecord{};
}
