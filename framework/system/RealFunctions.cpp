/*
 * Rounds, compares and converts doubles that are passed by pointer, and turns them into
 * length-prefixed decimal text and back through SANE's decimal record. The rounding functions
 * follow the floating-point environment's current mode, so a call to SetRoundingMode changes what
 * they answer until the mode is set again.
 */
#include "framework/system/RealFunctions.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "platform/SANE.h"

SInt32 RoundToLong(const double* value) {
  // Follows the current rounding mode: 2.5 gives 2 to nearest and 3 upward.
  const double r = std::nearbyint(*value);
  // Beyond the 64-bit range (and for NaN) the conversion has no value.
  if (!(r > -9.2233720368547758e18 && r < 9.2233720368547758e18)) return SInt32(0x80000000u);
  // Keeps the low 32 bits instead of clamping: 4294967297.0 gives 1.
  return SInt32(UInt32(UInt64(SInt64(r))));
}

// Keeps the low 16 bits of the long: 65537.0 gives 1, and the out-of-range answer 0x80000000 gives
// 0.
SInt16 RoundToShort(const double* value) { return SInt16(UInt16(UInt32(RoundToLong(value)))); }

double RoundDouble(const double* value) { return std::nearbyint(*value); }

void SetRoundingMode(SInt16 index) {
  static const int kModes[4] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  // An index outside 0 to 3 leaves the mode as it is.
  if (index >= 0 && index < 4) std::fesetround(kModes[index]);
}

double LogOf(const double* x) { return std::log(*x); }
double ExpOf(const double* x) { return std::exp(*x); }
double SinOf(const double* x) { return std::sin(*x); }
double CosOf(const double* x) { return std::cos(*x); }
double TanOf(const double* x) { return std::tan(*x); }
double ArcTanOf(const double* x) { return std::atan(*x); }
double PowerOf(const double* x, const double* y) { return std::pow(*x, *y); }
bool IsNaN(const double* x) { return std::isnan(*x); }

// A NaN gives way to the other number; only two NaNs give NaN.
double MaxReal(const double* a, const double* b) {
  if (std::isnan(*a)) return *b;
  if (std::isnan(*b)) return *a;
  return *a > *b ? *a : *b;
}

double MinReal(const double* a, const double* b) {
  if (std::isnan(*a)) return *b;
  if (std::isnan(*b)) return *a;
  return *a < *b ? *a : *b;
}

void NumToDecimalText(DecimalFormat format, const double* value, StringPtr out) {
  decform f;
  f.style = char(format.style);
  f.unused = 0;
  f.digits = format.digits;
  decimal d;
  num2dec(&f, *value, &d);
  char text[DECSTROUTLEN + 1] = {0};
  dec2str(&f, &d, text);
  // The length byte can count no more than 255 characters.
  const size_t n = std::strlen(text) < 255 ? std::strlen(text) : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, text, n);
}

namespace {
// The characters of a length-prefixed string, zero-terminated.
void ToCString(ConstStringPtr text, char (&out)[256]) {
  std::memcpy(out, text + 1, text[0]);
  // A length of 255 puts the zero in the last of the 256 places.
  out[text[0]] = 0;
}
}  // namespace

double DecimalTextToDouble(ConstStringPtr text) {
  char c[256];
  ToCString(text, c);
  SInt16 ix = 0, valid = 0;
  decimal d;
  str2dec(c, &ix, &d, &valid);
  return dec2num(&d);
}

void ScanDecimalText(ConstStringPtr text, SInt16* index, UInt8* validPrefix) {
  char c[256];
  ToCString(text, c);
  // The caller's index starts at 1 and str2dec's at 0. Out-of-range values are pulled in: for a
  // text of 3 characters, 0 starts at 0 and 9 at 3, the closing zero.
  SInt16 ix = SInt16(*index - 1);
  if (ix < 0) ix = 0;
  if (ix > text[0]) ix = text[0];
  SInt16 valid = 0;
  decimal d;
  str2dec(c, &ix, &d, &valid);
  *index = SInt16(ix + 1);
  *validPrefix = UInt8(valid != 0);
}
