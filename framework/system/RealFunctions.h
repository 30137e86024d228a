// Rounding, the elementary functions of the language and decimal text of
// reals. Each takes the address of its double, as the language's code
// passes its operands.
//
// Rounding follows the processor's current rounding mode, which the
// language sets by index (SetRoundingMode); start-up sets index 0.
#pragma once

#include "platform/MacTypes.h"

// Nearest 32-bit integer in the current mode; values beyond 32 bits keep
// their low 32 bits, and a NaN or an infinity gives 0x80000000.
SInt32 RoundToLong(const double* value);
// RoundToLong kept to its low 16 bits, signed: 70,000 gives 4,464.
SInt16 RoundToShort(const double* value);
// The nearest integral double in the current mode.
double RoundDouble(const double* value);

// Index 0 to nearest, 1 upward, 2 downward, 3 toward zero; others are ignored.
void SetRoundingMode(SInt16 index);

double LogOf(const double* x);
double ExpOf(const double* x);
double SinOf(const double* x);
double CosOf(const double* x);
double TanOf(const double* x);
double ArcTanOf(const double* x);
double PowerOf(const double* x, const double* y);
bool IsNaN(const double* x);
// The larger or smaller value; a NaN operand is ignored (both NaN: NaN).
double MaxReal(const double* a, const double* b);
double MinReal(const double* a, const double* b);

// A decimal format: style (0 float, 1 fixed), a pad byte and a signed digit
// count, packed as the numerics library's 32-bit form.
struct DecimalFormat {
  UInt8 style;
  UInt8 unused;
  SInt16 digits;
};

// The value as text in the format, as a length-prefixed string.
void NumToDecimalText(DecimalFormat format, const double* value, StringPtr out);
// The value of the decimal number at the start of the text (NaN when none).
double DecimalTextToDouble(ConstStringPtr text);
// Scans a number at *index (from 1) and moves *index past it; *validPrefix
// says whether the text up to there is a number or the beginning of one.
void ScanDecimalText(ConstStringPtr text, SInt16* index, UInt8* validPrefix);
