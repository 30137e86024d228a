// Core Foundation strings, as far as the program uses them: made from UTF-16
// units or from 8-bit text in a named encoding, copied, normalised (through
// ICU), read back as units or as 8-bit text. The characters are UTF-16 units
// held in the object.
//
// CFStringGetCharactersPtr answers the units directly for immutable strings and
// null for mutable ones, so callers keep their CFStringGetCharacters path.
#pragma once

#include "platform/CFBase.h"

struct __CFString;
using CFStringRef = const __CFString*;
using CFMutableStringRef = __CFString*;
using CFStringEncoding = UInt32;

enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
};

using CFStringNormalizationForm = CFIndex;
enum : CFStringNormalizationForm {
  kCFStringNormalizationFormD = 0,
  kCFStringNormalizationFormKD = 1,
  kCFStringNormalizationFormC = 2,
  kCFStringNormalizationFormKC = 3,
};

// New string holding a copy of numChars units; null for a negative count.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars,
                                         CFIndex numChars);
// New string from zero-terminated 8-bit text; null when a byte is not valid in
// the encoding (or the encoding is unknown).
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding);
// The same for numBytes bytes; kCFStringEncodingUnicode takes big-endian units
// unless a byte-order mark says otherwise (isExternalRepresentation ignored).
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef str);
// Mutable strings; maxLength 0 means no limit, otherwise appends stop there.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                             CFStringRef str);

CFIndex CFStringGetLength(CFStringRef str);
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx);
// The units of an immutable string (valid while it lives); null for a mutable one.
const UniChar* CFStringGetCharactersPtr(CFStringRef str);
// Copies the units of range into buffer; the range must lie within the string.
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);
// Writes the text zero-terminated in the encoding; false (buffer emptied when it
// has room) when it does not fit or a character has no byte in the encoding.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);

void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars);
void CFStringAppend(CFMutableStringRef str, CFStringRef appended);
// Replaces the whole text of a mutable string (within its maximum length).
void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement);
// Rewrites the string in one of the four Unicode normalisation forms.
void CFStringNormalize(CFMutableStringRef str, CFStringNormalizationForm form);
