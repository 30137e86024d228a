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

// A new handle holding the string, its length byte included; nil when
// memory is short (MemError).
StringHandle NewString(ConstStr255Param theString);

// Decimal text of a number: a minus sign for negatives, no grouping.
void NumToString(SInt32 theNum, StringPtr theString);
// An optional sign then decimal digits; reading stops at the first other
// character and the value wraps in 32 bits, as the toolbox's did.
void StringToNum(ConstStr255Param theString, SInt32* theNum);

// Finds a byte string in a handle's bytes and replaces it, as the toolbox's
// Munger did. The target is, with ptr1 given, the first occurrence of its len1
// bytes at or after offset (len1 0: the empty string at offset, so ptr2 is
// inserted there); with ptr1 null, the len1 bytes from offset (a negative
// len1, or one that runs past the end, reaches the end). With ptr2 null the
// handle is left alone and the target's offset is answered; otherwise the
// target is replaced by the len2 bytes of ptr2 (len2 0 deletes it) and the
// offset just past the replacement is answered. A negative answer means
// nothing was done: an offset outside the bytes, a target not found, or no
// memory to grow the handle (MemError then tells).
SInt32 Munger(Handle h, SInt32 offset, const void* ptr1, SInt32 len1, const void* ptr2,
              SInt32 len2);
