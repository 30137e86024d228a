// CFString stand-in over a vector of UTF-16 units; normalisation by ICU.
#include "platform/CFString.h"

#include <unicode/unorm2.h>

#include <cstring>
#include <string>

#include "platform/TextEncoding.h"

// The units sit in a std::u16string, so lengths, indexes and limits count UTF-16 units: a
// character outside the basic plane takes two.
struct __CFString : __CFType {
  std::u16string units;
  // Read only by CFStringGetCharactersPtr; what keeps appends off an immutable string is the const
  // in CFStringRef.
  bool isMutable = false;
  CFIndex maxLength = 0;
};

CFTypeRef CFRetain(CFTypeRef cf) {
  if (cf) ++static_cast<const __CFType*>(cf)->retainCount;
  return cf;
}

void CFRelease(CFTypeRef cf) {
  if (!cf) return;
  const __CFType* obj = static_cast<const __CFType*>(cf);
  // The virtual destructor of __CFType lets this delete through the base pointer free the units of
  // a __CFString as well.
  if (--obj->retainCount <= 0) delete obj;
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  return cf ? static_cast<const __CFType*>(cf)->retainCount : 0;
}

namespace {

// Fills out with the decoded units. On false, out may hold a partial result, so the caller must
// drop it.
bool DecodeBytes(const UInt8* bytes, CFIndex n, CFStringEncoding encoding, std::u16string* out) {
  out->clear();
  switch (encoding) {
    case kCFStringEncodingMacRoman:
      for (CFIndex i = 0; i < n; ++i) out->push_back(MacRomanToUnicode(bytes[i]));
      return true;
    case kCFStringEncodingWindowsLatin1:
      for (CFIndex i = 0; i < n; ++i) out->push_back(WindowsLatinToUnicode(bytes[i]));
      return true;
    case kCFStringEncodingASCII:
      for (CFIndex i = 0; i < n; ++i) {
        if (bytes[i] >= 0x80) return false;
        out->push_back(UniChar(bytes[i]));
      }
      return true;
    case kCFStringEncodingUTF8: {
      // UTF-8 never yields more UTF-16 units than it has bytes (four bytes give at most two
      // units), so n units are room enough; the second resize trims the excess. The five bytes of
      // "caf\xC3\xA9" end as four units.
      out->resize(size_t(n));
      SInt32 consumed = 0, produced = 0;
      bool ok = DecodeUTF8(bytes, SInt32(n), &consumed, out->data(), SInt32(n), &produced);
      out->resize(size_t(produced));
      // Input left unconsumed counts as failure, so a text is decoded whole or not at all.
      return ok && consumed == n;
    }
    case kCFStringEncodingUnicode: {
      // An even count also keeps bytes[i + 1] inside the input in the loop below.
      if (n % 2) return false;
      bool little = false;
      CFIndex i = 0;
      // A byte-order mark picks the byte order and is skipped, so it never becomes part of the
      // string.
      if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        little = true;
        i = 2;
      } else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        i = 2;
      }
      for (; i < n; i += 2) {
        // Bytes 00 41 give 0x0041 in big-endian order; after an FF FE mark the same unit is read
        // from 41 00.
        UInt16 u = little ? UInt16(bytes[i] | (bytes[i + 1] << 8))
                          : UInt16((bytes[i] << 8) | bytes[i + 1]);
        out->push_back(UniChar(u));
      }
      return true;
    }
    default: return false;
  }
}

__CFString* NewString(bool isMutable, CFIndex maxLength) {
  __CFString* s = new __CFString;
  s->isMutable = isMutable;
  s->maxLength = maxLength;
  return s;
}

// Appends as many units as the limit allows and silently drops the rest. With maxLength 4 and
// three units held, room is 1, so appending "abc" adds only "a". The cut is by unit and may split
// a surrogate pair.
void AppendUnits(__CFString* s, const UniChar* chars, CFIndex n) {
  if (n <= 0) return;
  if (s->maxLength > 0) {
    CFIndex room = s->maxLength - CFIndex(s->units.size());
    if (n > room) n = room < 0 ? 0 : room;
  }
  s->units.append(chars, size_t(n));
}

}  // namespace

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (numChars > 0 && !chars)) return nullptr;
  __CFString* s = NewString(false, 0);
  // A null chars gets here only with a count of 0; the literal gives assign a valid pointer and
  // the result is an empty string.
  s->units.assign(chars ? chars : u"", size_t(numChars));
  return s;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding) {
  if (!cStr) return nullptr;
  // The length comes from strlen, so the text ends at its first zero byte.
  return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr),
                                 CFIndex(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean) {
  if (numBytes < 0 || (numBytes > 0 && !bytes)) return nullptr;
  std::u16string units;
  // Decoding comes before NewString, so a failure has no object to release.
  if (!DecodeBytes(bytes, numBytes, encoding, &units)) return nullptr;
  __CFString* s = NewString(false, 0);
  s->units = std::move(units);
  return s;
}

// Makes a separate object with a count of 1. The copy is immutable even when str is mutable, so
// later changes to str do not reach it and CFStringGetCharactersPtr works on it.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
  if (!str) return nullptr;
  __CFString* s = NewString(false, 0);
  s->units = str->units;
  return s;
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength) {
  return NewString(true, maxLength < 0 ? 0 : maxLength);
}

// A null str gives an empty mutable string; a text longer than maxLength is cut by AppendUnits.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength, CFStringRef str) {
  __CFString* s = NewString(true, maxLength < 0 ? 0 : maxLength);
  if (str) AppendUnits(s, str->units.data(), CFIndex(str->units.size()));
  return s;
}

CFIndex CFStringGetLength(CFStringRef str) { return str ? CFIndex(str->units.size()) : 0; }

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx) {
  // The 0 for an index out of range looks the same as a stored zero unit; compare with
  // CFStringGetLength to tell them apart.
  if (!str || idx < 0 || idx >= CFIndex(str->units.size())) return 0;
  return str->units[size_t(idx)];
}

const UniChar* CFStringGetCharactersPtr(CFStringRef str) {
  // An append may reallocate the units of a mutable string and leave such a pointer dangling, so
  // none is handed out.
  if (!str || str->isMutable) return nullptr;
  return str->units.data();
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
  if (!str || range.location < 0 || range.length <= 0) return;
  // A range past the end copies nothing and leaves buffer as it was, rather than copying the part
  // that fits.
  if (range.location + range.length > CFIndex(str->units.size())) return;
  std::memcpy(buffer, str->units.data() + range.location, size_t(range.length) * sizeof(UniChar));
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  // Emptied at once, so a null str also leaves a terminated buffer.
  buffer[0] = 0;
  if (!str) return false;
  const std::u16string& u = str->units;
  CFIndex out = 0;
  auto put = [&](UInt8 b) {
    // One byte is kept back for the terminator: a buffer of 4 takes three characters and refuses
    // the fourth.
    if (out >= bufferSize - 1) return false;
    buffer[out++] = char(b);
    return true;
  };
  if (encoding == kCFStringEncodingUTF8) {
    SInt32 consumed = 0, produced = 0;
    EncodeUTF8(u.data(), SInt32(u.size()), &consumed, reinterpret_cast<UInt8*>(buffer),
               SInt32(bufferSize - 1), &produced);
    // Units left over mean that the text was not encoded whole, so the partial output is
    // discarded.
    if (consumed != SInt32(u.size())) {
      buffer[0] = 0;
      return false;
    }
    buffer[produced] = 0;
    return true;
  }
  // An unknown encoding fails at the first unit, while an empty string passes the loop and
  // succeeds.
  for (UniChar c : u) {
    UInt8 b = 0;
    bool ok;
    if (encoding == kCFStringEncodingMacRoman)
      ok = UnicodeToMacRoman(c, &b);
    else if (encoding == kCFStringEncodingWindowsLatin1)
      ok = UnicodeToWindowsLatin(c, &b);
    else if (encoding == kCFStringEncodingASCII)
      ok = c < 0x80 && (b = UInt8(c), true);
    else
      ok = false;
    if (!ok || !put(b)) {
      buffer[0] = 0;
      return false;
    }
  }
  buffer[out] = 0;
  return true;
}

void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars) {
  if (str && chars) AppendUnits(str, chars, numChars);
}

void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement) {
  if (!str || !replacement) return;
  std::u16string copy = replacement->units;  // replacing a string with itself
  // Clearing first gives the replacement the full maximum length: with a limit of 4, "xyzzy"
  // becomes "xyzz" whatever was held before.
  str->units.clear();
  AppendUnits(str, copy.data(), CFIndex(copy.size()));
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appended) {
  if (str && appended) {
    std::u16string copy = appended->units;  // appending a string to itself
    AppendUnits(str, copy.data(), CFIndex(copy.size()));
  }
}

void CFStringNormalize(CFMutableStringRef str, CFStringNormalizationForm form) {
  if (!str || str->units.empty()) return;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* norm = nullptr;
  switch (form) {
    // These normalizers are shared instances owned by ICU and must not be freed here.
    case kCFStringNormalizationFormD: norm = unorm2_getNFDInstance(&err); break;
    case kCFStringNormalizationFormKD: norm = unorm2_getNFKDInstance(&err); break;
    case kCFStringNormalizationFormC: norm = unorm2_getNFCInstance(&err); break;
    case kCFStringNormalizationFormKC: norm = unorm2_getNFKCInstance(&err); break;
    default: return;
  }
  if (U_FAILURE(err)) return;
  const UChar* src = reinterpret_cast<const UChar*>(str->units.data());
  int32_t srcLen = int32_t(str->units.size());
  // First pass with no buffer, only to learn the length. ICU reports U_BUFFER_OVERFLOW_ERROR along
  // with the needed count, so that code is the expected outcome here. Composing e, U+0301, x needs
  // 2 units.
  int32_t need = unorm2_normalize(norm, src, srcLen, nullptr, 0, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return;
  // ICU functions return at once when handed a failure code, so without this reset the second pass
  // would do nothing.
  err = U_ZERO_ERROR;
  std::u16string out(size_t(need), u'\0');
  // Writes to a separate buffer because src still points into str->units. The exact fit leaves no
  // room for a terminator, which ICU reports as a warning and not as a failure.
  unorm2_normalize(norm, src, srcLen, reinterpret_cast<UChar*>(out.data()), need, &err);
  if (U_FAILURE(err)) return;
  // Replaced only after success, so the earlier returns leave the string unchanged.
  str->units = std::move(out);
}
