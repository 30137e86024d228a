// Numbers as the chart module shows and reads them, and its fixed-point
// helpers. Texts follow the system's decimal separator, kept in the module's
// globals at start-up ('.' until then); conversions go through the decimal
// services of platform/SANE.h in fixed-decimal style.
#pragma once

#include "platform/MacTypes.h"

// The separator texts use (the globals' decimalPoint, '.' without globals).
UInt8 ChartDecimalSeparator();

// The value with that many fraction digits, separator localised, at most 15
// characters.
void ChartFixedToText(Fixed value, SInt16 digits, StringPtr text);
// The same text as ChartFixedToText, by the engine's name.
void ChartFormatFixed(Fixed value, SInt16 digits, StringPtr text);
// The value's text; answers the 1-based position of the separator, or the
// text's length when it has none.
SInt16 ChartRealToText(double value, SInt16 digits, StringPtr text);
void ChartNumToString(SInt32 n, StringPtr text);
// Parses with the separator; answers whether the text began with a number.
bool ChartTextToReal(ConstStr255Param text, double* value);
// Trailing zeros of the fraction go, then the separator when it is last.
void ChartTrimZeros(StringPtr text);

Fixed ChartLongToFixed(SInt32 n);  // n times 65536, wrapping
// Nearest integer, halves away from zero, as a 16-bit result.
SInt16 ChartFixedToLong(Fixed value);
// ChartFixedToLong of the magnitude, one more when its half bit is set.
SInt16 ChartFixedToTick(Fixed value);
// Nearest integer, halves away from zero (category ticks, grid lines).
SInt32 ChartFixedToPixel(Fixed value);
double ChartAbsReal(double value);
