// Integers as text and back (decimal and hexadecimal), and booleans as the
// words of the main string list.
#pragma once

#include "platform/MacTypes.h"

// Decimal text: a minus sign for negatives, no grouping.
void NumToPString(SInt32 value, StringPtr dest);
void PStringFromNum(StringPtr dest, SInt32 value);

// Hexadecimal digits with upper-case A-F into dest (32 bytes). Without pad:
// as few digits as needed (at least one). With pad: "0x" and 4 digits when
// 4 suffice, else 8.
void LongToHexText(UInt32 value, StringPtr dest, bool pad);
// Accumulates the hexadecimal digits of the string from left to right (value
// times 16 plus digit, wrapping) and skips everything else, so "0x" is harmless.
UInt32 HexTextToLong(ConstStr255Param text);

// Item 214 (true) or 215 (false) of the main string list.
constexpr SInt16 kTrueTextItem = 214;
constexpr SInt16 kFalseTextItem = 215;
void BooleanToText(bool value, StringPtr dest);
// *flag becomes 1 when the text (its first 80 characters) equals the true
// word by the database's sort order, else 0.
void TextToBoolean(ConstStr255Param text, SInt16* flag);
