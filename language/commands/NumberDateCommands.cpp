#include "language/commands/NumberDateCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/system/DateTimeText.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangValue.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands {

namespace {

// Above these the text form of a real is no longer plain digits, and the
// integer and decimal parts are taken arithmetically.
constexpr double kTextIntegerPartLimit = 1e13;
constexpr double kTextFractionLimit = 1e18;
// What the truncation adds before it floors, so that a scaled value held
// just below a whole number by binary rounding is not cut one lower.
constexpr double kTruncateNudge = 9e-9;
// The largest tolerance the comparison of reals accepts.
constexpr double kMaxRealTolerance = 0.001;

// The slot types a numeric result can be made in.
enum class NumberKind { kReal, kLongint, kInt64 };

NumberKind ResultKind(const CommandArgs* args) {
  if (args->result == nullptr) return NumberKind::kReal;
  switch (args->result->type) {
    case kLongintType: return NumberKind::kLongint;
    case kInt64Type: return NumberKind::kInt64;
    default: return NumberKind::kReal;
  }
}

bool IsLongint(const LangValue* value) { return value != nullptr && value->type == kLongintType; }
bool IsInt64(const LangValue* value) { return value != nullptr && value->type == kInt64Type; }

// A numeric parameter as a real; 0 for anything else.
double RealOf(const LangValue* value) {
  if (value == nullptr) return 0.0;
  switch (value->type) {
    case kRealType: return value->real;
    case kLongintType:
    case kTimeType: return double(value->longint);
    case kIntegerType: return double(value->integer);
    case kInt64Type: return Int64ToReal(&value->int64);
    default: return 0.0;
  }
}

// The result slot becomes a value of one kind (owning nothing).
void SetLongintResult(CommandArgs* args, SInt32 number) {
  if (args->result == nullptr) return;
  DisposeValue(args->result);
  args->result->type = kLongintType;
  args->result->longint = number;
}

void SetInt64Result(CommandArgs* args, const Int64Words& number) {
  if (args->result == nullptr) return;
  DisposeValue(args->result);
  args->result->type = kInt64Type;
  args->result->int64 = number;
}

// An integral real into an 8-byte integer result.
void SetInt64ResultFromReal(CommandArgs* args, double number) {
  Int64Words words;
  ConvertToInt64(&words, &number);
  SetInt64Result(args, words);
}

// |n| in 32 bits: the smallest longint stays itself, as the processor's
// negation leaves it.
SInt32 AbsoluteLongint(SInt32 n) { return n < 0 ? SInt32(UInt32(0) - UInt32(n)) : n; }

// A real cut toward zero through its decimal text, as the language prints
// it: the noise digits of binary reals are removed first, so 2.9999999999999996
// (printed "3") gives 3. A text in scientific form is no plain run of
// digits (the first digit of 1e-16 would read as 1), so such a value is cut
// arithmetically.
double TextTruncation(double q) {
  if (!std::isfinite(q)) return q;
  Str255 text;
  language::RealToText(&q, text, true);
  if (FindCharInString('e', text) != 0 || FindCharInString('E', text) != 0) return std::trunc(q);
  const SInt16 separator = FindCharInString('.', text);
  if (separator == 0) return q;
  text[0] = UInt8(separator - 1);
  double cut = 0.0;
  TextToReal(text, &cut, true);
  return cut;
}

// The decimal part of a real below 10^18: the digits its text shows after
// the separator, without the sign. A scientific text is again taken
// arithmetically.
double TextFraction(double x) {
  Str255 text;
  language::RealToText(&x, text, true);
  if (FindCharInString('e', text) != 0 || FindCharInString('E', text) != 0) {
    const double a = std::fabs(x);
    return a - std::trunc(a);
  }
  const SInt16 separator = FindCharInString('.', text);
  if (separator == 0) return 0.0;
  Str255 fraction;
  fraction[0] = 0;
  fraction[++fraction[0]] = '0';
  for (SInt16 i = separator; i <= text[0]; ++i) fraction[++fraction[0]] = text[i];
  double result = 0.0;
  TextToReal(fraction, &result, true);
  return result;
}

// The rounding mode every numeric command ends in.
void RoundToNearest() { SetRoundingMode(0); }

// The integer part of a real: small positive values through their text,
// the others toward minus infinity (-1.5 gives -2).
double RealIntegerPart(double x) {
  return x > 0 && x < kTextIntegerPartLimit ? TextTruncation(x) : std::floor(x);
}

void IntegerPart(CommandArgs* args, const LangValue* value) {
  const double x = RealOf(value);
  switch (ResultKind(args)) {
    case NumberKind::kInt64:
      if (IsInt64(value)) {
        SetInt64Result(args, value->int64);
      } else if (value != nullptr && (value->type == kLongintType || value->type == kTimeType)) {
        Int64Words words;
        LongintToInt64(&words, value->longint);
        SetInt64Result(args, words);
      } else {
        SetInt64ResultFromReal(args, RealIntegerPart(x));
      }
      return;
    case NumberKind::kLongint:
      if (IsInt64(value)) {
        SetLongintResult(args, Int64ToLongint(&value->int64));
      } else if (value != nullptr && (value->type == kLongintType || value->type == kTimeType)) {
        SetLongintResult(args, value->longint);
      } else {
        SetLongintResult(args, RoundToLong(&x));
      }
      return;
    case NumberKind::kReal:
      if (value != nullptr && value->type != kRealType) {
        // An integer of any width is its own integer part.
        SetRealResult(args, x);
      } else {
        SetRealResult(args, RealIntegerPart(x));
      }
      return;
  }
}

void DecimalPart(CommandArgs* args, const LangValue* value) {
  switch (ResultKind(args)) {
    case NumberKind::kLongint: SetLongintResult(args, 0); return;
    case NumberKind::kInt64: SetInt64ResultFromReal(args, 0.0); return;
    case NumberKind::kReal: break;
  }
  if (value == nullptr || value->type != kRealType) {
    SetRealResult(args, 0.0);
    return;
  }
  const double x = value->real;
  if (x < kTextFractionLimit) {
    SetRealResult(args, TextFraction(x));
    return;
  }
  const double a = std::fabs(x);
  double f = std::floor(a);
  if (a - f > 0.9999999999999991) f += 1.0;
  double result = std::fabs(a - f);
  if (result < 8.881784197001252e-16) result = 0.0;
  SetRealResult(args, result);
}

// 94 rounds, 95 truncates, at n places (n may be fractional or negative).
void RoundOrTruncate(CommandArgs* args, bool round) {
  const double x = RealOf(ArgumentValue(*args, 1));
  const double s = std::pow(10.0, RealOf(ArgumentValue(*args, 2)));
  double y = s * x;
  if (round) {
    RoundHalfAwayScaled(&y, -1);
  } else {
    y = std::floor(y + kTruncateNudge);
  }
  const double result = y / s;
  switch (ResultKind(args)) {
    case NumberKind::kLongint: SetLongintResult(args, RoundToLong(&result)); return;
    case NumberKind::kInt64: SetInt64ResultFromReal(args, RoundDouble(&result)); return;
    case NumberKind::kReal: SetRealResult(args, result); return;
  }
}

void Modulo(CommandArgs* args) {
  const LangValue* dividend = ArgumentValue(*args, 1);
  const LangValue* divisor = ArgumentValue(*args, 2);
  const NumberKind kind = ResultKind(args);
  if (kind == NumberKind::kInt64 && IsInt64(dividend) && IsInt64(divisor)) {
    // The remainder takes the dividend's sign; a zero divisor gives 0.
    SetInt64Result(args, Int64Remainder(dividend->int64, divisor->int64));
    return;
  }
  if (kind == NumberKind::kLongint && IsLongint(dividend) && IsLongint(divisor)) {
    const SInt32 a = dividend->longint, b = divisor->longint;
    // Neither a zero divisor nor the one overflowing quotient may trap.
    SetLongintResult(args, b == 0 || b == -1 ? 0 : a % b);
    return;
  }
  const double a = std::nearbyint(RealOf(dividend));
  const double b = std::nearbyint(RealOf(divisor));
  double q = a / b;
  q = q < kTextFractionLimit ? TextTruncation(q) : std::floor(q);
  const double r = a - q * b;
  switch (kind) {
    case NumberKind::kLongint: SetLongintResult(args, RoundToLong(&r)); return;
    case NumberKind::kInt64: SetInt64ResultFromReal(args, r); return;
    case NumberKind::kReal: SetRealResult(args, r); return;
  }
}

void AbsoluteValue(CommandArgs* args, const LangValue* value) {
  const double x = RealOf(value);
  switch (ResultKind(args)) {
    case NumberKind::kLongint:
      if (IsLongint(value)) {
        SetLongintResult(args, AbsoluteLongint(value->longint));
      } else if (IsInt64(value)) {
        SetLongintResult(args, AbsoluteLongint(Int64ToLongint(&value->int64)));
      } else {
        const SInt32 n = RoundToLong(&x);
        SetLongintResult(args, x > 0 ? n : SInt32(UInt32(0) - UInt32(n)));
      }
      return;
    case NumberKind::kInt64:
      if (IsInt64(value)) {
        const SInt64 n = Int64Value(value->int64);
        SetInt64Result(args, n < 0 ? Int64Negate(value->int64) : value->int64);
      } else {
        SetInt64ResultFromReal(args, std::fabs(std::trunc(x)));
      }
      return;
    case NumberKind::kReal: SetRealResult(args, std::fabs(x)); return;
  }
}

// The rate of a currency: the 'euro' resource named by its first three
// characters in the application's resource file; 0 when there is none.
double EuroRate(const Str255 code) {
  Str255 name;
  name[0] = UInt8(std::min<int>(code[0], 3));
  std::memcpy(name + 1, code + 1, name[0]);
  const SInt16 saved = CurResFile();
  UseResFile(shell::AppGlobals().applicationResFile);
  double rate = 0.0;
  if (Handle h = Get1NamedResource(kEuroRateType, name);
      h != nullptr && *h != nullptr && GetHandleSize(h) >= 8)
    rate = platform::ReadBEDouble(*h);
  UseResFile(saved);
  return std::isfinite(rate) ? rate : 0.0;
}

bool IsEuro(const Str255 code) { return code[0] >= 3 && std::memcmp(code + 1, "EUR", 3) == 0; }

bool SameCurrency(const Str255 a, const Str255 b) {
  const int n = std::min<int>(a[0], 3);
  return n == std::min<int>(b[0], 3) && std::memcmp(a + 1, b + 1, size_t(n)) == 0;
}

// Lire, Belgian and Luxembourg francs and pesetas had no subunit in use.
SInt32 CurrencyPlaces(const Str255 code) {
  static const char* const kWhole[] = {"LUF", "ITL", "BEF", "ESP"};
  for (const char* whole : kWhole)
    if (code[0] >= 3 && std::memcmp(code + 1, whole, 3) == 0) return 0;
  return 2;
}

double EuroConversion(double amount, const Str255 source, const Str255 target) {
  const bool sourceEuro = IsEuro(source), targetEuro = IsEuro(target);
  const bool same = SameCurrency(source, target);
  if (!sourceEuro && !targetEuro) {
    const double from = EuroRate(source);
    const double euros = from != 0.0 ? amount / from : 0.0;
    double r = euros * EuroRate(target);
    RoundHalfAwayScaled(&r, CurrencyPlaces(target));
    return r;
  }
  if (!same && targetEuro) {
    const double from = EuroRate(source);
    double r = from != 0.0 ? amount / from : 0.0;
    RoundHalfAwayScaled(&r, 2);
    return r;
  }
  if (!same && sourceEuro) {
    double r = amount * EuroRate(target);
    RoundHalfAwayScaled(&r, CurrencyPlaces(target));
    return r;
  }
  return amount;
}

DateRecord DateParameter(const CommandArgs* args, SInt16 i) {
  const LangValue* value = ArgumentValue(*args, i);
  return value != nullptr && value->type == kDateType ? value->date : DateRecord{};
}

bool SurvivesDayCount(const DateRecord& date) {
  double days = 0.0;
  DateRecordToDays(date, &days);
  DateRecord back;
  DaysToDateRecord(&days, &back);
  return back == date;
}

}  // namespace

void RoundHalfAwayScaled(double* value, SInt32 places) {
  const double scale = places != -1 ? std::pow(10.0, places) : 1.0;
  const double v = *value * scale;
  double a = std::fabs(v);
  const double fraction = a - std::floor(a);
  a = fraction >= 0.4999999 ? std::floor(a + 0.51) : std::floor(a + 0.5);
  const double rounded = std::signbit(v) ? -a : a;
  *value = places != -1 ? rounded / scale : rounded;
}

void Command8(CommandArgs* args, const CommandConstants&) {
  RoundToNearest();
  const LangValue* first = ArgumentValue(*args, 1);
  switch (args->command) {
    case 8: IntegerPart(args, first); break;
    case 9: DecimalPart(args, first); break;
    case 94: RoundOrTruncate(args, true); break;
    case 95: RoundOrTruncate(args, false); break;
    case 98: Modulo(args); break;
    case 99: AbsoluteValue(args, first); break;
    default: break;
  }
  RoundToNearest();
}

void Command11(CommandArgs* args, const CommandConstants&) {
  const LangValue* value = ArgumentValue(*args, 1);
  if (value == nullptr || args->result == nullptr) return;
  if (value->type == kBooleanType) {
    const SInt32 flag = value->boolean != 0 ? 1 : 0;
    switch (ResultKind(args)) {
      case NumberKind::kLongint: SetLongintResult(args, flag); return;
      case NumberKind::kInt64: SetInt64ResultFromReal(args, flag); return;
      case NumberKind::kReal: SetRealResult(args, flag); return;
    }
  }
  if (value->type != kTextType && value->type != kAlphaType && value->type != kFixedStringType)
    return;
  Str255 text;
  ValueToAlpha(value, text);
  if (ResultKind(args) == NumberKind::kLongint) {
    SetLongintResult(args, PStringToLong(text));
    return;
  }
  double number = 0.0;
  TextToReal(text, &number, false);
  if (IsNaN(&number)) number = 0.0;
  if (ResultKind(args) == NumberKind::kInt64) {
    SetInt64ResultFromReal(args, number);
  } else {
    SetRealResult(args, number);
  }
}

void Command17(CommandArgs* args, const CommandConstants&) {
  const double x = RealOf(ArgumentValue(*args, 1));
  double result = 0.0;
  switch (args->command) {
    case 17: result = SinOf(&x); break;
    case 18: result = CosOf(&x); break;
    case 19: result = TanOf(&x); break;
    case 20: result = ArcTanOf(&x); break;
    case 21: result = ExpOf(&x); break;
    case 22: result = LogOf(&x); break;
    default: return;
  }
  SetRealResult(args, result);
}

void Command623(CommandArgs* args, const CommandConstants&) {
  const double tolerance = RealOf(ArgumentValue(*args, 1));
  // A NaN fails both tests and is ignored too.
  if (tolerance >= 0.0 && tolerance <= kMaxRealTolerance)
    shell::AppGlobals().realTolerance = tolerance;
}

void Command676(CommandArgs* args, const CommandConstants&) {
  const double amount = RealOf(ArgumentValue(*args, 1));
  Str255 source, target;
  ParamText(args, 2, source);
  ParamText(args, 3, target);
  const double r = EuroConversion(amount, source, target);
  switch (ResultKind(args)) {
    case NumberKind::kLongint: {
      const double cut = std::isfinite(r) ? std::trunc(r) : 0.0;
      SetLongintResult(args, RoundToLong(&cut));
      return;
    }
    case NumberKind::kInt64: SetInt64ResultFromReal(args, r); return;
    case NumberKind::kReal: SetRealResult(args, r); return;
  }
}

void Command23(CommandArgs* args, const CommandConstants&) {
  const DateRecord date = DateParameter(args, 1);
  switch (args->command) {
    case 23: SetNumber(args, date.day); break;
    case 24: SetNumber(args, date.month); break;
    case 25: SetNumber(args, date.year); break;
    case 114: SetNumber(args, DayOfWeekOfDate(date)); break;
    default: break;
  }
}

DateRecord AddToDate(DateRecord date, SInt32 years, SInt32 months, SInt32 days) {
  // The fields are 16-bit; the sums are made wide and keep their low 16 bits.
  SInt64 year = SInt64(date.year) + years;
  SInt64 month = date.month;
  if (months < 0) {
    const SInt64 n = -SInt64(months);
    year -= n / 12;
    month -= n % 12;
    if (month <= 0) {
      month += 12;
      year -= 1;
    }
  } else {
    const SInt64 t = month + months - 1;
    year += t / 12;
    month = t % 12 + 1;
  }
  date.year = SInt16(year);
  date.month = SInt16(month);
  if (date.month == 0 || date.year == 0) return DateRecord{};
  if (date.day != 0) {
    // Back to the last day of a shorter month. A day that never survives
    // stops at 1, negative ones included, so the search always ends.
    while (!SurvivesDayCount(date)) {
      if (--date.day <= 0) {
        date.day = 1;
        break;
      }
    }
  } else if (days != 0) {
    date.day = 1;
    --days;
  } else {
    return DateRecord{};
  }
  if (days != 0 && date.month > 0) {
    double count = 0.0;
    DateRecordToDays(date, &count);
    count += days;
    DaysToDateRecord(&count, &date);
  }
  return date;
}

void Command393(CommandArgs* args, const CommandConstants&) {
  const DateRecord date =
      AddToDate(DateParameter(args, 1), ParamLong(args, 2), ParamLong(args, 3), ParamLong(args, 4));
  if (args->result == nullptr) return;
  DisposeValue(args->result);
  args->result->type = kDateType;
  args->result->date = date;
}

void Command180(CommandArgs* args, const CommandConstants&) {
  Str255 text;
  TimeToText(ParamLong(args, 1), text, 1);
  SetTextResult(args, text);
}

void RegisterNumberDateCommands() {
  RegisterCommandRoutine(8, Command8);
  RegisterCommandRoutine(11, Command11);
  RegisterCommandRoutine(17, Command17);
  RegisterCommandRoutine(623, Command623);
  RegisterCommandRoutine(676, Command676);
  RegisterCommandRoutine(23, Command23);
  RegisterCommandRoutine(393, Command393);
  RegisterCommandRoutine(180, Command180);
}

}  // namespace language::commands
