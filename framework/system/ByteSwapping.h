// In-place byte reversal of 16-, 32- and 64-bit values and arrays, and the
// conversion of double arrays to and from stored 80-bit extended reals, for
// the streams, the print records and the import and export formats.
#pragma once

#include "platform/MacTypes.h"

void SwapBytes16(void* value);
void SwapBytes32(void* value);
void SwapBytes64(void* value);
// Each of count values, from the last to the first; count 0 or less does nothing.
void SwapBytes16Array(void* values, SInt32 count);
void SwapBytes32Array(void* values, SInt32 count);
void SwapBytes64Array(void* values, SInt32 count);
// Element i to or from bytes 10i to 10i + 9 of the extended array (sign and
// exponent, then the 64-bit significand, most significant byte first).
void DoublesToX80Array(const double* doubles, void* extendeds, SInt32 count);
void X80ArrayToDoubles(const void* extendeds, double* doubles, SInt32 count);
// 0-9 for "0"-"9", 10-15 for "A"-"F" and "a"-"f", -1 otherwise.
SInt16 HexDigitValue(SInt32 character);
