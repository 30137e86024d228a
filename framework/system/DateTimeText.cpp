// Texts are built in std::string and cut to the 80 characters an 81-byte
// destination holds. The system's date order and separator come from the
// 'itl0' record, month and day names from 'itl1' (platform/DateTimeUtils.h);
// the long formats 5 and above take the names of the application's 'itl1'
// 2000.
#include "framework/system/DateTimeText.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "framework/system/TextSettings.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

constexpr size_t kMaxText = 80;
constexpr ResType kAppDateNamesType = 'itl1';
constexpr SInt16 kAppDateNamesID = 2000;

// Writes a Pascal string: the length byte first, then the characters, with no terminator.
void SetText(StringPtr dest, const std::string& s) {
  const size_t n = std::min(s.size(), kMaxText);
  dest[0] = UInt8(n);
  std::memcpy(dest + 1, s.data(), n);
}

std::string Text(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string Word(SInt16 item) {
  Str255 s;
  GetIndStringText(s, kTimeWordsListID, item);
  return Text(s);
}

// printf's "%0*lld" (the sign first, then the zeros) without its format
// parsing: an export writes a date or a time per record.
std::string Padded(SInt64 v, int width) {
  // A 64-bit magnitude has at most 20 digits, so the buffer cannot be too short.
  char digits[24];
  // Negating after the cast to unsigned is defined even for the most negative value, whose
  // magnitude does not fit in SInt64.
  const UInt64 magnitude = v < 0 ? 0 - UInt64(v) : UInt64(v);
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  // The sign counts towards the width: Padded(-5, 3) gives "-05", not "-005".
  const size_t length = size_t(end - digits) + (v < 0 ? 1 : 0);
  std::string out;
  if (v < 0) out += '-';
  if (width > 0 && length < size_t(width)) out.append(size_t(width) - length, '0');
  out.append(digits, size_t(end - digits));
  return out;
}

// Reads the live record on each call, so a changed date order or separator takes effect with the
// next text.
const Intl0Rec& Intl0() { return **reinterpret_cast<Intl0Hndl>(GetIntlResource(0)); }

// 5 March 2007 becomes 20070305, so comparing keys compares dates as long as month and day stay
// below 100. The largest SInt16 fields still fit in 32 bits.
SInt32 Key(const DateRecord& d) { return SInt32(d.year) * 10000 + SInt32(d.month) * 100 + d.day; }

bool IsNullDate(const DateRecord& d) { return d.day == 0 && d.month == 0 && d.year == 0; }

// The date at midnight through the 32-bit date calls.
UInt32 ShortSecondsOf(const DateRecord& d) {
  DateTimeRec r{};
  r.year = d.year;
  r.month = d.month;
  r.day = d.day;
  UInt32 secs = 0;
  DateToSeconds(&r, &secs);
  return secs;
}

// The result is signed, so a date before the calendar origin gives negative seconds: 31 December
// 1903 is -86400 with the origin 1904.
LongDateTime LongSecondsOf(const DateRecord& d) {
  LongDateRec r{};
  r.year = d.year;
  r.month = d.month;
  r.day = d.day;
  LongDateTime secs = 0;
  LongDateToSeconds(&r, &secs);
  return secs;
}

// Value of the digit at text[i] by the zero-digit codes (single-byte
// scripts; a code above 255 is a double-byte character's code), with the
// bytes it spans; -1 when it is no digit.
int DigitAt(const UInt8* text, SInt32 i, SInt32 end, SInt16* bytes) {
  *bytes = 1;
  UInt32 code = text[i];
  if (TextSettings().doubleByteScriptActive) code = GetMultiByteCharCode(text, i, end, bytes);
  // Callers step forward by *bytes, so a reported length of 0 is raised to 1; otherwise
  // DigitGroups would loop forever on that character.
  if (*bytes == 0) *bytes = 1;
  for (UInt16 zero : TextSettings().database.zeroDigits) {
    // A zero code of 0 means no script: control bytes are never digits.
    if (zero == 0) continue;
    // The sum is taken in 32 bits so that a zero code near 65535 cannot wrap. With the default
    // code 48, the character "7" (55) gives 7.
    if (code >= zero && code <= UInt32(zero) + 9) return int(code - zero);
  }
  return -1;
}

// Reads up to three groups of digits (each at most 20 kept) as ASCII texts.
int DigitGroups(ConstStr255Param text, std::string groups[3]) {
  const SInt32 n = std::min<SInt32>(text[0], 80);
  const UInt8* p = text + 1;
  SInt32 i = 0;
  int found = 0;
  for (int g = 0; g < 3; ++g) {
    // Skips whatever precedes the group, so any run of non-digits separates: "x5 y3 z2007" gives
    // 5, 3 and 2007. Which separator was typed does not matter.
    SInt16 bytes = 1;
    while (i < n && DigitAt(p, i, n, &bytes) < 0) i += bytes;
    int digit;
    while (i < n && (digit = DigitAt(p, i, n, &bytes)) >= 0) {
      // Digits past the twentieth are dropped but still consumed, so they do not spill into the
      // next group. The kept ones become ASCII whatever script they came from.
      if (groups[g].size() < 20) groups[g].push_back(char('0' + digit));
      i += bytes;
    }
    if (!groups[g].empty()) ++found;
  }
  return found;
}

// A group has at most 20 characters, so SetText never shortens it here.
SInt32 GroupValue(const std::string& g) {
  Str255 s;
  SetText(s, g);
  return PStringToLong(s);
}

std::string NumericDate(const DateRecord& d, SInt16 format) {
  const Intl0Rec& i0 = Intl0();
  SInt32 base = 0, pivot = 0;
  TwoDigitYearWindow(&base, &pivot);
  // Formats 0 and 4 shorten a year only inside the 100-year window, where TextToDate can restore
  // it. With base 1900 and pivot 30, 2007 becomes "07", while 1925 and 2030 are written in full;
  // formats 7 and 15 always write the full year.
  const bool twoDigits =
      (format == 0 || format == 4) && d.year >= base + pivot && d.year < base + pivot + 100;
  const std::string day = Padded(d.day, 2), month = Padded(d.month, 2);
  const std::string year = twoDigits ? Padded(d.year % 100, 2) : std::to_string(d.year);
  const std::string sep(1, i0.dateSep);
  switch (i0.dateOrder) {
    case mdy: return month + sep + day + sep + year;
    case dmy: return day + sep + month + sep + year;
    case ymd: return year + sep + month + sep + day;
    case myd: return month + sep + year + sep + day;
    case dym: return day + sep + year + sep + month;
    case ydm: return year + sep + day + sep + month;
    default: return std::string();
  }
}

// The application's own day and month names of the long formats it writes
// (5 and above); null, for the platform's names, when it has none.
Handle ApplicationDateNames() {
  // A resource too short to hold an Intl1Rec counts as absent.
  Handle h = GetResource(kAppDateNamesType, kAppDateNamesID);
  return h && *h && GetHandleSize(h) >= Size(sizeof(Intl1Rec)) ? h : nullptr;
}

std::string PlatformDate(const DateRecord& d, DateForm form, bool longCall,
                         Handle names = nullptr) {
  Str255 s;
  // The 32-bit and 64-bit calls take different second counts, so each branch converts the date
  // itself before asking for the text.
  if (!longCall) {
    DateTimeRec r{};
    r.year = d.year;
    r.month = d.month;
    r.day = d.day;
    UInt32 secs = 0;
    DateToSeconds(&r, &secs);
    DateString(secs, form, s, names);
  } else {
    const LongDateTime secs = LongSecondsOf(d);
    LongDateString(&secs, form, s, names);
  }
  return Text(s);
}

// Long forms of June and July that read alike (names cut to "jui") are told
// apart by the month's own abbreviation.
std::string MendJuneJuly(const DateRecord& d, DateForm form, std::string text,
                         Handle names = nullptr) {
  if (d.month != 6 && d.month != 7) return text;
  DateRecord other = d;
  other.month = d.month == 6 ? 7 : 6;
  if (PlatformDate(other, form, true, names) != text) return text;
  const size_t at = text.find("jui");
  if (at != std::string::npos) text.replace(at, 3, d.month == 6 ? "jun" : "jul");
  return text;
}

}  // namespace

void TwoDigitYearWindow(SInt32* base, SInt32* pivot) {
  // A century set by the language replaces both values: century 20 with pivot 50 gives base 2000,
  // so two digits cover 2050-2149.
  if (TextSettings().database.defaultCentury != 0) {
    *base = SInt32(TextSettings().database.defaultCentury) * 100;
    *pivot = TextSettings().database.centuryPivot;
    return;
  }
  // Otherwise the window follows the year in which second 0 falls, which depends on the platform's
  // calendar.
  DateTimeRec origin;
  SecondsToDate(0, &origin);
  // Rounding 1321 or 1282 down to its century would give 1300 or 1200; these two origins take the
  // following century instead. Other origins are rounded down, so 1904 gives 1900, the one base
  // that has a pivot of 30.
  if (origin.year == 1321) {
    *base = 1400;
    *pivot = 0;
  } else if (origin.year == 1282) {
    *base = 1300;
    *pivot = 0;
  } else {
    *base = origin.year / 100 * 100;
    *pivot = *base == 1900 ? 30 : 0;
  }
}

// Picks the writer for a format: numeric in the system's order, a platform form, or ISO. Format 8
// is handled before the null-date test, so a null date there becomes "0000-00-00T00:00:00" rather
// than zeros with the system's separator.
void DateToText(const DateRecord& date, StringPtr dest, SInt16 format) {
  if (format == 8) {
    DateToIsoText(date, dest, 0);
    return;
  }
  // Only month and year are tested, so a record holding just a day is also written as zeros.
  if (date.month == 0 && date.year == 0) {
    const std::string sep(1, Intl0().dateSep);
    SetText(dest, "00" + sep + "00" + sep + "00");
    return;
  }
  // The setting governs formats 1 to 3. Formats 5 and above use the long calls whatever it says,
  // which is how a year such as 22000 can be written.
  const bool longCalls = !TextSettings().database.shortDateRange;
  std::string text;
  switch (format) {
    case 0:
    case 4:
    case 7:
    case 15: text = NumericDate(date, format); break;
    case 1: text = PlatformDate(date, shortDate, longCalls); break;
    case 2:
      text = PlatformDate(date, longDate, longCalls);
      if (longCalls) text = MendJuneJuly(date, longDate, text);
      break;
    case 3: text = PlatformDate(date, abbrevDate, longCalls); break;
    case 5: text = PlatformDate(date, abbrevDate, true, ApplicationDateNames()); break;
    // Format 6 and every number not listed above end here, as the long form with the application's
    // names.
    default: {
      Handle names = ApplicationDateNames();
      text = MendJuneJuly(date, longDate, PlatformDate(date, longDate, true, names), names);
      break;
    }
  }
  SetText(dest, text);
}

// Tries the strict ISO form first, then takes three digit groups in the system's date order. The
// date is cleared before the groups are read, so each early return below leaves the null date.
void TextToDate(ConstStr255Param text, DateRecord* date) {
  SInt32 seconds = 0;
  if (ParseIsoDateTime(text, date, &seconds)) return;
  *date = DateRecord{};
  std::string groups[3];
  if (DigitGroups(text, groups) < 3) return;
  const SInt32 a = GroupValue(groups[0]), b = GroupValue(groups[1]), c = GroupValue(groups[2]);
  SInt32 day, month, year;
  // The groups are assigned by position. An unknown order is read as month, day, year, although
  // NumericDate writes nothing for it.
  switch (Intl0().dateOrder) {
    case dmy: day = a, month = b, year = c; break;
    case ymd: year = a, month = b, day = c; break;
    case myd: month = a, year = b, day = c; break;
    case dym: day = a, year = b, month = c; break;
    case ydm: year = a, day = b, month = c; break;
    default: month = a, day = b, year = c; break;
  }
  // Day and month must be positive, but year 0 may go on, because "00" is a two-digit year.
  if (day <= 0 || month <= 0 || year < 0) return;
  if (year < 100) {
    SInt32 base = 0, pivot = 0;
    TwoDigitYearWindow(&base, &pivot);
    // With base 1900 and pivot 30, 7 is below the pivot and becomes 1900 + 7 + 100 = 2007, while
    // 31 becomes 1931. The test is on the value, so "0007" is widened as well.
    year = year < pivot ? base + year + 100 : base + year;
  }
  // Protects the SInt16 casts below. It does not check the calendar: month 25 passes here, and
  // IsValidDateRecord is what rejects it.
  if (day > 32767 || month > 32767 || year > 32767) return;
  *date = DateRecord{SInt16(day), SInt16(month), SInt16(year)};
}

void DateToIsoText(const DateRecord& date, StringPtr dest, SInt32 seconds) {
  // Hours wrap at a full day, so 90000 seconds (25 hours) is written as 01:00:00.
  const int hours = seconds == 0 ? 0 : int(seconds / 3600 % 24);
  const int minutes = seconds == 0 ? 0 : int(seconds / 60 % 60);
  const int secs = seconds == 0 ? 0 : int(seconds % 60);
  char text[64];
  // The year is reduced to four digits, so 22000 is written as 2000; adding 10000 first keeps the
  // remainder of a negative year from being negative.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d",
                ((date.year % 10000) + 10000) % 10000, date.month % 100, date.day % 100, hours,
                minutes, secs);
  SetText(dest, text);
}

// Both results are cleared before anything is checked, and they are filled only after all 19
// characters have passed, so a failure never leaves a half-read date.
bool ParseIsoDateTime(ConstStr255Param text, DateRecord* date, SInt32* seconds) {
  *date = DateRecord{};
  *seconds = 0;
  if (text[0] != 19) return false;
  // Only the first script's digits are accepted here, whereas DigitAt tries all three zero codes.
  const UInt16 zero = TextSettings().database.zeroDigits[0];
  // Indexed by position in the text, which counts from 1 because text[0] is the length; entries at
  // separator positions stay 0 and are not read.
  int v[20] = {};
  for (int pos = 1; pos <= 19; ++pos) {
    const UInt8 c = text[pos];
    if (pos == 11) {
      if (c != 'T') return false;
    } else if (pos == 5 || pos == 8) {
      if (c != '-') return false;
    } else if (pos == 14 || pos == 17) {
      if (c != ':') return false;
    } else {
      if (c < zero || c > zero + 9) return false;
      v[pos] = c - zero;
    }
  }
  auto num = [&](int from, int to) {
    int n = 0;
    for (int i = from; i <= to; ++i) n = n * 10 + v[i];
    return n;
  };
  *date = DateRecord{SInt16(num(9, 10)), SInt16(num(6, 7)), SInt16(num(1, 4))};
  *seconds = num(12, 13) * 3600 + num(15, 16) * 60 + num(18, 19);
  // Only the shape has been checked: "2004-13-45T00:00:00" also answers true, with month 13 and
  // day 45.
  return true;
}

bool IsValidDateRecord(const DateRecord& date) {
  if (IsNullDate(date)) return true;
  // With a double-byte script the platform's calendar decides: the date is valid when converting
  // it to 32-bit seconds and back returns the same day, month and year.
  if (TextSettings().doubleByteScriptActive) {
    DateTimeRec r{};
    r.year = date.year;
    r.month = date.month;
    r.day = date.day;
    UInt32 secs = 0;
    DateToSeconds(&r, &secs);
    DateTimeRec back;
    SecondsToDate(secs, &back);
    return back.year == date.year && back.month == date.month && back.day == date.day;
  }
  // Checking the month here also keeps the index into kDays between 0 and 11.
  if (date.year < 0 || date.year > 22000 || date.month < 1 || date.month > 12 || date.day < 1)
    return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = date.year;
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 has one.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int length = date.month == 2 && leap ? 29 : kDays[date.month - 1];
  return date.day <= length;
}

double DateRecordToDays(const DateRecord& date, double* days) {
  const double seconds = TextSettings().database.shortDateRange ? double(ShortSecondsOf(date))
                                                                : double(LongSecondsOf(date));
  // nearbyint follows the current rounding mode, so the mode is set to nearest for this one call
  // and the caller's mode is put back afterwards.
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  *days = std::nearbyint(seconds / 86400.0);
  std::fesetround(savedRounding);
  return *days;
}

// The inverse of DateRecordToDays under the same shortDateRange setting. A fraction of a day
// becomes a time of day, which the record then drops.
void DaysToDateRecord(const double* days, DateRecord* date) {
  const double seconds = *days * 86400.0;
  if (TextSettings().database.shortDateRange) {
    DateTimeRec r;
    // Going through SInt64 makes a negative count wrap to UInt32; converting a negative double
    // straight to unsigned would be undefined.
    SecondsToDate(UInt32(SInt64(std::llround(seconds))), &r);
    *date = DateRecord{r.day, r.month, r.year};
  } else {
    const LongDateTime secs = std::llround(seconds);
    LongDateRec r;
    LongSecondsToDate(&secs, &r);
    *date = DateRecord{r.day, r.month, r.year};
  }
}

// The weekday is filled in only when seconds are turned back into a date, hence the round trip.
SInt16 DayOfWeekOfDate(const DateRecord& date) {
  if (TextSettings().database.shortDateRange) {
    DateTimeRec r;
    SecondsToDate(ShortSecondsOf(date), &r);
    return r.dayOfWeek;
  }
  const LongDateTime secs = LongSecondsOf(date);
  LongDateRec r;
  LongSecondsToDate(&secs, &r);
  return r.dayOfWeek;
}

bool EqualDateRecords(const DateRecord& a, const DateRecord& b) { return Key(a) == Key(b); }
bool IsDateOnOrBefore(const DateRecord& a, const DateRecord& b) { return Key(a) <= Key(b); }
bool IsDateOnOrAfter(const DateRecord& a, const DateRecord& b) { return Key(a) >= Key(b); }
bool IsDateBefore(const DateRecord& a, const DateRecord& b) { return Key(a) < Key(b); }
bool IsDateAfter(const DateRecord& a, const DateRecord& b) { return Key(a) > Key(b); }

// 5 March 2007 packs as 5 * 2048 + 3 * 128 + 87 = 10711. Years repeat every 128, so 2007 and 1879
// share the same low bits.
void StampPackedDate(UInt16* packed) {
  UInt32 secs = 0;
  GetDateTime(&secs);
  DateTimeRec r;
  SecondsToDate(secs, &r);
  *packed = UInt16((UInt16(r.day) << 11) | (UInt16(r.month) << 7) | UInt16(r.year % 128));
}

void TimeToText(SInt32 seconds, StringPtr dest, SInt16 format) {
  // Hours are not wrapped here: 90000 seconds shows 25 hours, except in formats 5 and 6, which
  // reduce them to one day.
  const SInt32 h = seconds / 3600, m = (seconds - h * 3600) / 60, sec = seconds % 60;
  const std::string sep = Word(7);
  std::string text;
  switch (format) {
    case 0:
    case 1: text = Padded(h, 2) + sep + Padded(m, 2) + sep + Padded(sec, 2); break;
    case 2: text = Padded(h, 2) + sep + Padded(m, 2); break;
    case 3:
    case 4:
      // Zero hours are left out. Format 3 also leaves out zero minutes but always writes seconds,
      // so 5 gives "5 seconds "; format 4 keeps the minutes, so 3600 gives "1 hour 0 minute ". The
      // spaces come from the word list.
      if (h != 0) text += std::to_string(h) + Word(h > 1 ? 4 : 1);
      if (format == 4 || m > 0) text += std::to_string(m) + Word(m > 1 ? 5 : 2);
      if (format == 3) text += std::to_string(sec) + Word(sec > 1 ? 6 : 3);
      break;
    // Twelve-hour clock: hour 0 shows as 12 with the AM marker, 12 stays 12 with the PM marker,
    // and 13 becomes 1 PM.
    case 5: {
      const SInt32 hh = h % 24;
      SInt32 shown = hh;
      SInt16 marker = 8;
      if (hh == 0) {
        shown = 12;
      } else if (hh == 12) {
        marker = 9;
      } else if (hh > 12) {
        shown = hh - 12;
        marker = 9;
      }
      text = std::to_string(shown) + sep + Padded(m, 2) + Word(marker);
      break;
    }
    case 6: DateToIsoText(DateRecord{}, dest, seconds); return;
    default: text = std::to_string(h) + sep + std::to_string(m) + sep + std::to_string(sec); break;
  }
  SetText(dest, text);
}

void TextToTime(ConstStr255Param text, SInt32* seconds) {
  DateRecord date;
  SInt32 iso = 0;
  if (ParseIsoDateTime(text, &date, &iso)) {
    *seconds = iso;
    return;
  }
  Str255 copy, marker;
  CopyPString(text, copy, 81);
  GetIndStringText(marker, kTimeWordsListID, 10);
  static const unsigned char kP[] = {1, 'p'}, kA[] = {1, 'a'}, kUpperA[] = {1, 'A'};
  // Either the language's own marker or a plain "p" means afternoon, so typed "pm" works whatever
  // the list holds.
  const bool pm =
      (marker[0] > 0 && PStringPosition(marker, copy) > 0) || PStringPosition(kP, copy) > 0;
  const bool am = PStringPosition(kA, copy) > 0 || PStringPosition(kUpperA, copy) > 0;
  TextSettings().timeParseValid = 1;
  std::string groups[3];
  DigitGroups(copy, groups);
  // Missing groups count as 0, so "7" is seven o'clock and an empty text is midnight.
  SInt32 h = groups[0].empty() ? 0 : GroupValue(groups[0]);
  const SInt32 m = groups[1].empty() ? 0 : GroupValue(groups[1]);
  const SInt32 s = groups[2].empty() ? 0 : GroupValue(groups[2]);
  // "12:30 am" becomes 0:30, or 1800 seconds, and "1:15 pm" becomes 13:15. 12 PM stays 12, and an
  // hour of 13 or more is left alone even with a PM marker.
  if (h == 12 && am)
    h = 0;
  else if (h < 13 && h != 12 && pm)
    h += 12;
  // The flag is the only sign of a bad value: "7:75" clears it but still yields 25200 + 4500 =
  // 29700 seconds. Hours are not checked.
  if (m > 59 || s > 59) TextSettings().timeParseValid = 0;
  // Digit groups of any length reach here (an imported value, a method's
  // text): the sum wraps as 32-bit arithmetic instead of overflowing.
  *seconds = SInt32(UInt32(h) * 3600u + UInt32(m) * 60u + UInt32(s));
}
