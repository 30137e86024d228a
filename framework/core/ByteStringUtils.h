// Copying and measuring plain 8-bit strings (zero-terminated and
// length-prefixed) and zero-terminated UTF-16 texts, for the callers that
// still work with caller buffers. Sizes are those of the destination buffer in
// bytes, terminator or length byte included.
#pragma once

#include "platform/MacTypes.h"

// Bytes before the zero byte.
SInt32 CStringLength(const char* s);
// Units before the zero unit.
SInt32 UniCStringLength(const UniChar* s);
// Copies the bytes and the zero byte.
void CopyCString(const char* source, char* dest);
// Nothing when size <= 0; else writes n = min(source length, size - 1) as the
// length byte and the n bytes.
void CopyPStringMax(const unsigned char* source, unsigned char* dest, SInt32 size);
// size >= 1: copies min(size, length + 1) - 1 bytes and a zero byte after them.
void PStringToCBuffer(const unsigned char* source, char* dest, SInt32 size);
// size >= 1: copies bytes until the zero byte, size - 1 bytes or 255 bytes
// (the length byte's limit), writes the count as the length byte and answers
// the first source byte not copied (the zero byte when all fitted).
const char* CStringToPStringMax(const char* source, unsigned char* dest, SInt32 size);

// Turns a length-prefixed string into a zero-terminated one in the same
// buffer: the characters move down one byte and a zero byte follows them.
void PStringToCStringInPlace(unsigned char* s);
// The reverse, in the same buffer: at most 255 characters are kept (the
// length byte's limit), the rest is cut. A null pointer: nothing.
void CStringToPStringInPlace(char* s);
// True when the zero-terminated string holds exactly the characters of the
// length-prefixed one.
bool CStringEqualsPString(const char* c, const unsigned char* p);
