// Length-prefixed strings (Str255: a length byte, at most 255 characters, no
// terminator) as the chart module builds them. Every operation keeps its
// result within 255 characters; positions are 1-based as the strings' own.
#pragma once

#include "platform/MacTypes.h"

// Copies at most `maximum` characters (negative counts as 0).
void ChartCopyPString(ConstStr255Param source, StringPtr destination, SInt16 maximum);
// Appends; the result stops at 255 characters.
void ChartAppendPString(StringPtr destination, ConstStr255Param source);
// Appends one character; nothing when the string is already 255 long.
void ChartAppendChar(StringPtr text, UInt8 c);
// The first min(size, 255) bytes of the handle; empty for nil or purged.
void ChartHandleToPString(Handle h, StringPtr text);
// Empty text: the handle is disposed and *h nil. Otherwise *h is made or
// resized to hold the length byte and the characters; on a resize error the
// old contents stay (MemError tells).
void ChartSetHandleText(ConstStr255Param text, Handle* h);
// 1-based position of the first occurrence of a non-empty pattern, else 0.
SInt16 ChartFindInPString(ConstStr255Param pattern, ConstStr255Param text);
// Inserts at 1-based position p; what would pass 255 characters is dropped.
void ChartInsertInPString(SInt16 position, ConstStr255Param insertion, StringPtr text);
// Replaces the first occurrence of pattern; nothing when absent.
void ChartReplaceInPString(ConstStr255Param pattern, ConstStr255Param replacement, StringPtr text);
// 0-based index of the first c among the first n bytes; -1 when absent or n <= 0.
SInt32 ChartFindByte(UInt8 c, SInt32 count, const void* buffer);
// The character as UpperString sees it (diacritics kept).
UInt8 ChartUpperChar(UInt8 c);
