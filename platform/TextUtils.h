// The Mac Roman text comparison and case routines of the toolbox's text
// utilities, for the Roman script only (two-byte scripts are not supported).
//
// Collation: characters are first compared by their primary form (upper case
// without diacritics, so a, A, á and Á weigh the same); only when two texts are
// equal at that level do the sensitive variants look at case and accents, by
// the characters' Unicode order. So "abc" < "ABD" even when case counts, and
// accented letters sort beside their base letter.
#pragma once

#include "platform/MacTypes.h"

using ScriptCode = SInt16;
enum : ScriptCode { smRoman = 0 };

// Compares two length-prefixed Mac Roman strings: -1 when a sorts first, 0 when
// equal under the sensitivity asked for, 1 when a sorts after.
SInt16 RelString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive,
                 Boolean diacSensitive);
// True when RelString would answer 0.
Boolean EqualString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive,
                    Boolean diacSensitive);

// Script-aware comparison of two Mac Roman runs, case and accents counting at
// the second level (the sort-table handle is ignored: the default order
// applies). -1, 0 or 1.
SInt16 CompareText(const void* aPtr, const void* bPtr, SInt16 aLen, SInt16 bLen, Handle itl2Handle);
// 0 when the two runs hold exactly the same bytes, else 1.
SInt16 IdenticalText(const void* aPtr, const void* bPtr, SInt16 aLen, SInt16 bLen,
                     Handle itl2Handle);

// In-place case and accent folding of Mac Roman text.
void UppercaseText(Ptr textPtr, SInt16 len, ScriptCode script);
void LowercaseText(Ptr textPtr, SInt16 len, ScriptCode script);
void StripDiacritics(Ptr textPtr, SInt16 len, ScriptCode script);
void UppercaseStripDiacritics(Ptr textPtr, SInt16 len, ScriptCode script);

// Uppercases a length-prefixed string in place; diacritical marks are removed
// too unless diacSensitive.
void UpperString(StringPtr theString, Boolean diacSensitive);

// Decimal text of a number: a minus sign for negatives, no grouping.
void NumToString(SInt32 theNum, StringPtr theString);
// An optional sign then decimal digits; reading stops at the first other
// character and the value wraps in 32 bits, as the toolbox's did.
void StringToNum(ConstStr255Param theString, SInt32* theNum);
