// Decimal conversions of the numerics library: a real number to and from a
// decimal record (sign, exponent and a string of significant digits), and a
// decimal record to and from text. The program's number text (display
// formats, the language's real-number text, the chart module's values) was
// written against these four calls; here they stand on the C library's
// correctly rounded conversions (snprintf "%.*e"/"%.*f" and strtod), always in
// the C locale's notation, so a digit string means the same on every host.
//
// A decimal record's value is (-1)^sgn * sig * 10^exp, sig read as an integer.
// Special significands: "0" for zero, "I" for an infinity, "N" followed by
// hexadecimal digits for a NaN.
#pragma once

#include "platform/MacTypes.h"

enum : SInt16 {
  SIGDIGLEN = 36,     // most significant digits a decimal record holds
  DECSTROUTLEN = 80,  // longest text dec2str writes, not counting the zero
};

enum : char {
  FLOATDECIMAL = 0,  // digits counts significant digits, text in scientific form
  FIXEDDECIMAL = 1,  // digits counts digits after the decimal point
};

struct decimal {
  char sgn;  // 0 positive, 1 negative
  char unused;
  SInt16 exp;
  struct {
    unsigned char length;
    unsigned char text[SIGDIGLEN];
    unsigned char unused;
  } sig;
};

struct decform {
  char style;  // FLOATDECIMAL or FIXEDDECIMAL
  char unused;
  SInt16 digits;
};

// Converts x into *d, correctly rounded (to nearest, ties to even) to the
// form's digits: in float style exactly max(1, min(digits, SIGDIGLEN))
// significant digits; in fixed style max(0, digits) fraction digits, falling
// back to SIGDIGLEN significant digits when more would be needed.
void num2dec(const decform* f, double x, decimal* d);

// The double nearest to *d (ties to even); out-of-range values become an
// infinity or zero with the record's sign; "N" gives a quiet NaN.
double dec2num(const decimal* d);

// Writes *d as zero-terminated text into s, which must hold DECSTROUTLEN + 1
// bytes. Float style: a '-' or a space, one digit, '.' and more digits when
// the form asks for more than one, 'e', the exponent's sign and digits
// (" 1.23456e+2"). Fixed style: an optional '-', the integer digits, and '.'
// with exactly digits fraction digits when digits > 0 ("-12.50").
// Infinities are "INF"/"-INF", NaNs "NAN" with their sign; text that would not
// fit is "?".
void dec2str(const decform* f, const decimal* d, char* s);

// Scans the longest numeric prefix of s starting at s[*ix] (leading blanks and
// tabs skipped; [+|-] digits [. digits] [e|E [+|-] digits], or INF, NAN, NAN(n)
// in any case). On return *ix indexes the first character after that prefix
// (unchanged when there is none), *d holds the number ("N" significand when
// there is none) and *vp is 1 when the whole text from the start index is a
// number or the beginning of one, else 0.
void str2dec(const char* s, SInt16* ix, decimal* d, SInt16* vp);
