// Number, date and time text in strings: the setters that write a value's
// text (through the digit writers of NumberText and the date and time texts
// of the application) and the lenient parsers behind the getters of the
// value interface. The parsers read the international settings of the system
// object: decimal, date and time separators, the date order, the AM and PM
// markers and the boolean texts.
#include <algorithm>
#include <cstring>

#include "framework/core/StringNumbers.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VEngine.h"
#include "framework/system/VSystem.h"

namespace {

constexpr SInt32 kInvalidTime = -2147483647 - 1;

UniChar DecimalSeparator() {
  return Framework().system ? Framework().system->GetDecimalSeparator() : u'.';
}

// The text as at most 79 Mac Roman characters; answers their number.
SInt32 MacText(const VString& s, UInt8* out) {
  char text[stringNumbers::kMaxParsedChars + 1];
  s.ToCString(text, sizeof text, kCharSetMacRoman, nullptr);
  const SInt32 n = SInt32(std::strlen(text));
  std::memcpy(out, text, size_t(n));
  return n;
}

// Replaces the string's text by the display format's rewriting of it.
void ApplyFormat(VString& s, const VValue& format, void (*apply)(Str255, ConstStringPtr)) {
  if (format.GetValueKind() != kValueKindString) return;
  const auto& formatText = static_cast<const VString&>(format);
  if (formatText.GetLength() == 0) return;
  Str255 text, pattern;
  s.ToPString(text, 255, kCharSetMacRoman);
  formatText.ToPString(pattern, 255, kCharSetMacRoman);
  apply(text, pattern);
  s.FromPString(text);
}

bool IsDigit(UniChar c) { return c >= u'0' && c <= u'9'; }

// Whether the marker (length-prefixed Mac Roman) ends the first n characters,
// compared tolerantly.
bool EndsWithMarker(const VString& s, SInt32 n, ConstStringPtr marker) {
  const SInt32 length = marker[0];
  if (length == 0 || length > n) return false;
  VStr<15> m;
  m.FromPString(marker);
  const SInt32 pos = n - length + 1;
  return s.Find(m, pos, false) == pos;
}

}  // namespace

// ---- Appending and setting numbers.

void VString::AppendLong(SInt32 value, SInt32 format) {
  Str255 text = {0};
  stringNumbers::AppendInteger(text, value, 32, false, format);
  AppendPString(text, kCharSetMacRoman);
}

void VString::AppendULong(UInt32 value, SInt32 format) {
  Str255 text = {0};
  stringNumbers::AppendInteger(text, SInt64(value), 32, true, format);
  AppendPString(text, kCharSetMacRoman);
}

void VString::AppendLong8(SInt64 value, SInt32 format) {
  Str255 text = {0};
  stringNumbers::AppendInteger(text, value, 64, false, format);
  AppendPString(text, kCharSetMacRoman);
}

void VString::AppendReal(double value, SInt32 format) {
  Str255 text = {0};
  stringNumbers::AppendReal(text, value, format);
  AppendPString(text, kCharSetMacRoman);
}

void VString::FromLongFormatted(SInt32 value, SInt32 format) {
  SetEmpty(false);
  AppendLong(value, format);
  SetNull(false, -1);
}

void VString::FromULong(UInt32 value, SInt32 format) {
  SetEmpty(false);
  AppendULong(value, format);
  SetNull(false, -1);
}

void VString::FromRealFormatted(double value, SInt32 format) {
  SetEmpty(false);
  AppendReal(value, format);
  SetNull(false, -1);
}

void VString::FromWord(SInt16 value, SInt32) { FromLongFormatted(value, 0); }
void VString::FromLong(SInt32 value, SInt32) { FromLongFormatted(value, 0); }

void VString::FromLong8(SInt64 value, SInt32) {
  SetEmpty(false);
  AppendLong8(value, 0);
  SetNull(false, -1);
}

void VString::FromReal(double value, SInt32) { FromRealFormatted(value, 3); }

// ---- Dates, times and booleans.

void VString::AppendDateText(const DateRecord& date, SInt16 format) {
  Str255 text;
  DateToText(date, text, format);
  AppendPString(text, kCharSetMacRoman);
}

void VString::FromDateFormatted(const VDate& date, SInt16 format) {
  DateRecord record;
  date.GetDate(record);
  AppendDateText(record, format);
}

void VString::SetDateText(const DateRecord& date, SInt16 format) {
  Clear(-1);
  AppendDateText(date, format);
}

void VString::SetDateValue(const VDate& date) {
  Clear(-1);
  FromDateFormatted(date, 0);
}

void VString::FromDate(const DateRecord& date, SInt32) { SetDateText(date, 0); }

void VString::AppendTimeText(const VValue& time, SInt16 format) {
  Str255 text;
  TimeToText(time.GetHour(), text, format);
  AppendPString(text, kCharSetMacRoman);
}

void VString::FromTimeFormatted(const VValue& time, SInt16 format) { AppendTimeText(time, format); }

void VString::SetTimeValue(const VValue& time) {
  Clear(-1);
  AppendTimeText(time, 0);
}

void VString::SetTimeText(SInt32 seconds, SInt16 format) {
  Clear(-1);
  const VHour time(seconds);
  AppendTimeText(time, format);
}

void VString::FromHour(SInt32 seconds, SInt32) { SetTimeText(seconds, 0); }

void VString::FromBoolean(bool value, SInt32) {
  Str255 text = {0};
  if (Framework().system) {
    Framework().system->GetBooleanText(text, value);
  } else {
    VSystem().GetBooleanText(text, value);
  }
  FromPString(text);
}

// ---- Display formats.

void VString::ApplyTextFormat(const VValue& format) {
  ApplyFormat(*this, format, ApplyTextDisplayFormat);
}

void VString::ApplyNumberFormat(const VValue& format) {
  ApplyFormat(*this, format, ApplyDisplayFormat);
}

// ---- Parsers.

SInt32 VString::GetLong(SInt32) const {
  UInt8 text[stringNumbers::kMaxParsedChars];
  const SInt32 n = MacText(*this, text);
  return stringNumbers::ParseLong(text, n, DecimalSeparator());
}

SInt16 VString::GetWord(SInt32 index) const {
  return static_cast<SInt16>(static_cast<UInt16>(GetLong(index)));
}

SInt64 VString::GetLong8(SInt32) const {
  UInt8 text[stringNumbers::kMaxParsedChars];
  const SInt32 n = MacText(*this, text);
  return stringNumbers::ParseLong8(text, n, DecimalSeparator());
}

double VString::ParseReal(UniChar decimalSeparator) const {
  UInt8 text[stringNumbers::kMaxParsedChars];
  const SInt32 n = MacText(*this, text);
  return stringNumbers::ParseReal(text, n, decimalSeparator);
}

double VString::GetReal(SInt32) const { return ParseReal(DecimalSeparator()); }

// A clock text: hours, then minutes and seconds after time separators, an
// optional leading '-' and an optional AM or PM marker at the end. 12 AM is
// midnight and 12 PM noon; other PM hours gain 12. Anything else, minutes or
// seconds beyond 59, or a bare number without separator or marker, is no
// time (INT32_MIN).
SInt32 VString::GetHour(SInt32) const {
  const VSystem fallback;
  const VSystem& system = Framework().system ? *Framework().system : fallback;
  SInt32 n = GetLength();
  enum { kNone, kAM, kPM } marker = kNone;
  if (EndsWithMarker(*this, n, system.GetAMMarker())) {
    marker = kAM;
    n -= system.GetAMMarker()[0];
  } else if (EndsWithMarker(*this, n, system.GetPMMarker())) {
    marker = kPM;
    n -= system.GetPMMarker()[0];
  }
  if (marker != kNone) {
    while (n > 0 && GetUniChar(n) == u' ') --n;
  }
  SInt64 fields[3] = {-1, -1, -1};
  int field = 0;
  bool negative = false;
  const UniChar separator = system.GetTimeSeparator();
  for (SInt32 i = 1; i <= n; ++i) {
    const UniChar c = GetUniChar(i);
    if (i == 1 && c == u'-') {
      negative = true;
    } else if (i >= 2 && c == separator) {
      if (++field == 3) return kInvalidTime;
    } else if (IsDigit(c)) {
      SInt64& f = fields[field];
      f = std::min<SInt64>((f < 0 ? 0 : f * 10) + (c - u'0'), 1000000000);
    } else {
      return kInvalidTime;
    }
  }
  if (field == 0 && marker == kNone) return kInvalidTime;
  SInt64 hours = fields[0];
  const SInt64 minutes = field >= 1 ? fields[1] : 0;
  const SInt64 seconds = field >= 2 ? fields[2] : 0;
  if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return kInvalidTime;
  if (marker == kAM && hours == 12) hours = 0;
  if (marker == kPM && hours != 12) hours += 12;
  const SInt64 total = hours * 3600 + minutes * 60 + seconds;
  return static_cast<SInt32>(static_cast<UInt32>(negative ? -total : total));
}

// A date text: up to three numeric fields joined by the date separator, read
// in the system's date order. A field left out counts as missing (-1), so
// "25/12" is no date. Years 0 to 99 get a century from the engine's pivot.
void VString::GetDate(DateRecord& date, SInt32) const {
  date = DateRecord{};
  const VSystem fallback;
  const VSystem& system = Framework().system ? *Framework().system : fallback;
  const UniChar separator = system.GetDateSeparator();
  SInt64 fields[3] = {-1, -1, -1};
  bool negative[3] = {false, false, false};
  int field = 0;
  bool sawSeparator = false;
  const SInt32 length = GetLength();
  for (SInt32 i = 1; i <= length; ++i) {
    const UniChar c = GetUniChar(i);
    if (i >= 2 && c == separator) {
      sawSeparator = true;
      if (++field == 3) return;
    } else if (c == u'-' && fields[field] < 0) {
      negative[field] = true;
    } else if (IsDigit(c)) {
      SInt64& f = fields[field];
      f = std::min<SInt64>((f < 0 ? 0 : f * 10) + (c - u'0'), 1000000);
    } else {
      return;
    }
  }
  if (!sawSeparator) return;
  for (int k = 0; k < 3; ++k) {
    if (negative[k] && fields[k] > 0) fields[k] = -fields[k];
  }
  SInt64 day, month, year;
  switch (system.GetDateOrder()) {
    case VSystem::kMonthDayYear: month = fields[0], day = fields[1], year = fields[2]; break;
    case VSystem::kDayMonthYear: day = fields[0], month = fields[1], year = fields[2]; break;
    case VSystem::kYearMonthDay: year = fields[0], month = fields[1], day = fields[2]; break;
    case VSystem::kMonthYearDay: month = fields[0], year = fields[1], day = fields[2]; break;
    case VSystem::kDayYearMonth: day = fields[0], year = fields[1], month = fields[2]; break;
    case VSystem::kYearDayMonth: year = fields[0], day = fields[1], month = fields[2]; break;
    default: return;
  }
  if (year >= 0 && year <= 99) {
    SInt32 pivot = 30, century = 19;
    if (Framework().engine) Framework().engine->GetCenturyPivot(&pivot, &century);
    if (pivot != 0) {
      year += (year < pivot ? century + 1 : century) * 100;
    } else {
      VDate today;
      today.SetToCurrentDate();
      DateRecord now;
      today.GetDate(now);
      year += now.year / 100 * 100;
    }
  }
  if (day < 1 || month < 1 || year < 0 || day > 32767 || month > 32767 || year > 32767) return;
  date.day = SInt16(day);
  date.month = SInt16(month);
  date.year = SInt16(year);
}

bool VString::GetBoolean(SInt32) const {
  Str255 trueText = {0};
  if (Framework().system) {
    Framework().system->GetBooleanText(trueText, true);
  } else {
    VSystem().GetBooleanText(trueText, true);
  }
  return CompareWithPString(trueText, kCharSetMacRoman, false) == 0 ||
         CompareWithCString("1", kCharSetMacRoman, false) == 0 ||
         CompareWithCString("true", kCharSetMacRoman, false) == 0;
}
