// Character-set conversions of any string: replacing the content from the
// outside text forms, copying between strings, CFStrings, and writing the text
// out into caller buffers and blocks.
//
// Outgoing routing: -1 resolves to the string's own set; the same set copies
// units up to the limit; otherwise the pair (string's set, target set) picks
// the converter. Limits of ToPString and ToUniStr255 are one lower for a
// conversion than for a same-set copy: a UTF-16 separator may become CR LF.
#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

namespace {

SInt32 Min32(SInt32 a, SInt32 b) { return a < b ? a : b; }

// Converts the locked characters of s into 8-bit bytes of target (0 or any
// other code meaning Windows Latin), at most limit bytes; answers the bytes
// written, or -1 when s cannot give that set (a Windows Latin string asked for
// anything but 0 or 1).
SInt32 ConvertOut8(const VString& s, const void* chars, SInt32 length, SInt32 target, UInt8* out,
                   SInt32 limit, VIntlMgr* mgr) {
  // A caller may pass max - 1 with max 0. Without the clamp, out + limit would point before the
  // buffer.
  if (limit < 0) limit = 0;
  const SInt32 own = s.GetCharSet();
  // The converters move dst forward as they write, so its distance from out is the number of bytes
  // produced.
  UInt8* dst = out;
  if (own == kCharSetUTF16) {
    const UniChar* src = static_cast<const UniChar*>(chars);
    // The target also decides how a UTF-16 separator is written: one CR for Mac Roman, CR LF for
    // Windows Latin. The output can thus be longer than the input.
    if (target == kCharSetMacRoman)
      mgr->ConvertUniCharsCR(src, dst, out + limit, length);
    else
      mgr->ConvertUniCharsCRLF(src, dst, out + limit, length);
  } else if (own == kCharSetMacRoman) {
    // The target is not looked at here. Callers have dealt with the string's own set before, so a
    // Mac Roman string gives Windows Latin for whatever code is left.
    const UInt8* src = static_cast<const UInt8*>(chars);
    ConvertMacToAnsi(src, dst, out + limit, length);
  } else {
    if (target != kCharSetMacRoman) return -1;
    const UInt8* src = static_cast<const UInt8*>(chars);
    ConvertAnsiToMac(src, dst, out + limit, length);
  }
  return SInt32(dst - out);
}

// Converts the locked bytes of a byte string into units, at most limit.
SInt32 ConvertOut16(const VString& s, const void* chars, SInt32 length, UniChar* out, SInt32 limit,
                    VIntlMgr* mgr) {
  // Just as in ConvertOut8, a negative limit must not put the end before the start. The source is
  // read as bytes, so callers handle UTF-16 strings themselves.
  if (limit < 0) limit = 0;
  const UInt8* src = static_cast<const UInt8*>(chars);
  UniChar* dst = out;
  if (s.IsMacRoman())
    mgr->ConvertTextRun(src, dst, out + limit, length);
  else
    mgr->ConvertAnsiTextRun(src, dst, out + limit, length);
  return SInt32(dst - out);
}

// The set of an 8-bit output: -1 is the string's own set, except that a
// UTF-16 string (which has no 8-bit form of its own) writes Mac Roman for -1
// and Windows Latin for every other code but 0.
SInt32 ResolveByteTarget(const VString& s, SInt32 charSet) {
  if (s.IsUniCode()) {
    if (charSet == kCharSetOwn) return kCharSetMacRoman;
    return charSet == kCharSetMacRoman ? kCharSetMacRoman : kCharSetWindowsLatin;
  }
  // A byte string's code passes through unchecked. A Windows Latin string asked for UTF-16 thus
  // reaches ConvertOut8, which refuses with -1.
  return charSet == kCharSetOwn ? s.GetCharSet() : charSet;
}

}  // namespace

// ---- Replacing the content.

void VString::FromPString(const unsigned char* text) {
  // The functions of this group empty the string, let the append convert into its own set, and
  // clear the null flag last, because an append can leave that flag on.
  SetEmpty(false);
  AppendPString(text, kCharSetMacRoman);
  SetNull(false, -1);
}

void VString::FromPStringInCharSet(const unsigned char* text, SInt32 charSet) {
  SetEmpty(false);
  // The code -1 is settled by the receiver: Mac Roman for a UTF-16 string, the string's own set
  // for a byte string.
  AppendPString(text, charSet);
  SetNull(false, -1);
}

void VString::FromCString(const char* text, SInt32 charSet) {
  SetEmpty(false);
  AppendCString(text, charSet);
  SetNull(false, -1);
}

void VString::FromMacCString(const char* text) {
  // There is no SetNull after the append here, whereas FromCString with kCharSetMacRoman clears
  // the flag explicitly.
  SetEmpty(false);
  AppendCString(text, kCharSetMacRoman);
}

void VString::FromAnsiCString(const char* text) {
  SetEmpty(false);
  AppendCString(text, kCharSetWindowsLatin);
  SetNull(false, -1);
}

void VString::FromUniCString(const UniChar* text) {
  SetEmpty(false);
  AppendUniCString(text);
  SetNull(false, -1);
}

void VString::FromUniStr255(const UniChar* text) {
  SetEmpty(false);
  // The first unit of the text is its length, as in the runs that FromCFString builds.
  AppendUniStr255(text);
  SetNull(false, -1);
}

void VString::FromUniChar(UniChar c) {
  SetEmpty(false);
  AppendUniChar(c);
  SetNull(false, -1);
}

void VString::FromChar(char c, SInt32 charSet) {
  SetEmpty(false);
  AppendChar(c, charSet);
  SetNull(false, -1);
}

// ---- Between strings.

void VString::AssignString(const VString& source) {
  // Assigning a string to itself must stop here, since emptying this string would also empty the
  // source.
  if (&source == this) return;
  // The null flag is copied first. A null source makes this string null and none of its characters
  // are taken over.
  SetNull(source.IsNull(-1), -1);
  if (IsNull(-1)) return;
  SetEmpty(false);
  AppendString(source);
}

void VString::AppendString(const VString& source) {
  if (source.GetLength() <= 0) return;
  // Appending changes the very storage that would be read under the lock, so a string is appended
  // to itself by way of a copy.
  if (&source == this) {
    VText copy(source);
    AppendString(copy);
    return;
  }
  StStringLocker lock(source);
  // The source's set picks the append, which converts to this string's set. The characters go over
  // as a zero-terminated text without a length, so a source holding 'a', 0, 'b' contributes just
  // "a".
  switch (source.GetCharSet()) {
    case kCharSetWindowsLatin:
      AppendCString(reinterpret_cast<const char*>(lock.Bytes()), kCharSetWindowsLatin);
      break;
    case kCharSetUTF16: AppendUniCString(lock.Units()); break;
    case kCharSetMacRoman:
      AppendCString(reinterpret_cast<const char*>(lock.Bytes()), kCharSetMacRoman);
      break;
    default: break;
  }
}

// ---- CFStrings.

void VString::FromCFString(CFStringRef cf) {
  if (!cf) return;
  // Normalizing works in place and needs a mutable copy; the 0 means no length limit. A null
  // argument or a failed copy leaves the string as it was.
  CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, cf);
  if (!copy) return;
  CFStringNormalize(copy, kCFStringNormalizationFormC);
  const CFIndex length = CFStringGetLength(copy);
  // Core Foundation may answer null here for a perfectly good string, so the other branch is a
  // normal path. The pointer belongs to copy and is valid only until the release below.
  if (const UniChar* direct = CFStringGetCharactersPtr(copy)) {
    FromUniText(direct, 0, SInt32(length), nullptr);
  } else {
    Clear(-1);
    UniChar run[256];
    // A run is one length unit and up to 255 characters, which fills the 256 units of the buffer.
    // A string of 600 characters goes over as 255, 255 and 90.
    for (CFIndex at = 0; at < length; at += 255) {
      const CFIndex n = length - at < 255 ? length - at : 255;
      run[0] = UniChar(n);
      CFStringGetCharacters(copy, CFRangeMake(at, n), run + 1);
      AppendUniStr255(run);
    }
  }
  CFRelease(copy);
}

// ---- Out into caller buffers.

void VString::ToPString(unsigned char* out, SInt32 max, SInt32 charSet) const {
  if (!out) return;
  // A UTF-16 string resolves to one of the 8-bit sets, so it does not take the same-set branch
  // below.
  charSet = ResolveByteTarget(*this, charSet);
  const SInt32 length = GetLength();
  StStringLocker lock(*this);
  if (charSet == GetCharSet()) {
    // The length byte is not counted in max, so a copy needs max + 1 bytes of room. A negative max
    // gives an empty text.
    const SInt32 n = Min32(length, Min32(max, 255));
    if (n > 0) std::memcpy(out + 1, lock.Bytes(), size_t(n));
    out[0] = UInt8(n < 0 ? 0 : n);
    return;
  }
  // For a conversion max includes the length byte: 255 allows 254 characters, and 256 allows the
  // full 255.
  const SInt32 n = ConvertOut8(*this, lock.Bytes(), length, charSet, out + 1, Min32(max - 1, 255),
                               ResolveIntlMgr(nullptr));
  // On -1 the buffer is left untouched, the length byte included.
  if (n >= 0) out[0] = UInt8(n);
}

void VString::ToCString(char* out, SInt32 size, SInt32 charSet, VIntlMgr* mgr) const {
  if (!out || size <= 0) return;
  charSet = ResolveByteTarget(*this, charSet);
  const SInt32 length = GetLength();
  StStringLocker lock(*this);
  UInt8* dst = reinterpret_cast<UInt8*>(out);
  if (charSet == GetCharSet()) {
    // The size includes the terminator, so a size of 3 gives "ca" for a longer text beginning with
    // "caf".
    const SInt32 n = Min32(length, size - 1);
    if (n > 0) std::memcpy(dst, lock.Bytes(), size_t(n));
    dst[n < 0 ? 0 : n] = 0;
    return;
  }
  const SInt32 n =
      ConvertOut8(*this, lock.Bytes(), length, charSet, dst, size - 1, ResolveIntlMgr(mgr));
  // When the set cannot be given, nothing is written, not even the terminator.
  if (n >= 0) dst[n] = 0;
}

SInt32 VString::ToBlock(void* out, SInt32 size, SInt32 charSet) const {
  if (!out || size <= 0) return 0;
  // Here -1 on a UTF-16 string means UTF-16 itself, while ToPString and ToCString take it as Mac
  // Roman.
  if (charSet == kCharSetOwn) charSet = GetCharSet();
  const SInt32 length = GetLength();
  if (charSet == kCharSetUTF8) {
    if (!IsUniCode()) {
      // The UTF-8 converter reads units, so a byte string is first copied into a UTF-16 text. That
      // copy takes the other path, which keeps the recursion one level deep.
      VText text(*this);
      return text.ToBlock(out, size, kCharSetUTF8);
    }
    StStringLocker lock(*this);
    SInt32 consumed = 0, produced = 0;
    ResolveIntlMgr(nullptr)->ConvertUniToUTF8(lock.Units(), length, &consumed,
                                              static_cast<UInt8*>(out), size, &produced);
    return produced;
  }
  if (charSet != kCharSetMacRoman && charSet != kCharSetWindowsLatin && charSet != kCharSetUTF16)
    return 0;
  StStringLocker lock(*this);
  if (charSet == GetCharSet()) {
    const SInt32 bpc = GetBytesPerChar();
    // Dividing by the bytes per character keeps a unit from being cut in half: 5 bytes take two
    // UTF-16 units, and the result is 4.
    const SInt32 n = Min32(length, size / bpc);
    if (n > 0) std::memcpy(out, lock.Bytes(), size_t(n) * size_t(bpc));
    return n * bpc;
  }
  if (charSet == kCharSetUTF16) return 0;  // units come out through ToUniBuffer
  const SInt32 n = ConvertOut8(*this, lock.Bytes(), length, charSet, static_cast<UInt8*>(out), size,
                               ResolveIntlMgr(nullptr));
  return n < 0 ? 0 : n;
}

void VString::ToUniStr255(UniChar* out, SInt32 room) const {
  if (!out) return;
  const SInt32 length = GetLength();
  StStringLocker lock(*this);
  if (IsUniCode()) {
    // The length unit is not counted in room for a plain copy, so out needs room + 1 units; the
    // conversion below counts it and allows one character fewer.
    const SInt32 n = Min32(length, room);
    if (n > 0) std::memcpy(out + 1, lock.Units(), size_t(n) * sizeof(UniChar));
    out[0] = UniChar(n < 0 ? 0 : n);
    return;
  }
  out[0] = UniChar(
      ConvertOut16(*this, lock.Bytes(), length, out + 1, room - 1, ResolveIntlMgr(nullptr)));
}

void VString::ToUniCString(UniChar* out, SInt32 size) const {
  if (!out || size <= 0) return;
  const SInt32 length = GetLength();
  StStringLocker lock(*this);
  SInt32 n;
  if (IsUniCode()) {
    n = Min32(length, size - 1);
    if (n > 0) std::memcpy(out, lock.Units(), size_t(n) * sizeof(UniChar));
  } else {
    n = ConvertOut16(*this, lock.Bytes(), length, out, size - 1, ResolveIntlMgr(nullptr));
  }
  out[n < 0 ? 0 : n] = 0;
}

SInt32 VString::ToUniBuffer(UniChar* out, SInt32 start, SInt32 size, VIntlMgr* mgr) const {
  if (!out || size <= 0) return 0;
  const SInt32 length = GetLength();
  // The start counts from 0, unlike the positions of Find. A start equal to the length is accepted
  // and gives 0 units.
  if (start < 0 || start > length) return 0;
  StStringLocker lock(*this);
  if (IsUniCode()) {
    const SInt32 n = Min32(length - start, size);
    if (n > 0) std::memcpy(out, lock.Units() + start, size_t(n) * sizeof(UniChar));
    return n;
  }
  // A byte string has one byte per character, so start can be added directly. The conversion fills
  // at most size - 1 units where the copy fills size, and neither writes a terminator.
  return ConvertOut16(*this, lock.Bytes() + start, length - start, out, size - 1,
                      ResolveIntlMgr(mgr));
}

// ---- Text blocks.

Handle VString::NewTextBlock(SInt32 charSet, bool terminate) const {
  if (!Framework().memoryMgr) return nullptr;
  Handle block = Framework().memoryMgr->NewEmptyHandle();
  if (!block) return nullptr;
  if (!ToTextBlock(block, charSet, terminate)) {
    // On failure the new handle is disposed of here; on success it passes to the caller, who has
    // to dispose of it.
    Framework().memoryMgr->DisposeHandle(block);
    return nullptr;
  }
  return block;
}

bool VString::ToTextBlock(Handle block, SInt32 charSet, bool terminate) const {
  if (!block || !Framework().memoryMgr) return false;
  if (charSet == kCharSetOwn) charSet = GetCharSet();
  const SInt64 length = GetLength();
  // The block is made generously large first and trimmed at the end. Two characters get 16 bytes,
  // or 32 for UTF-16, which leaves room for CR LF pairs and the terminator.
  const SInt64 room = charSet == kCharSetUTF16 ? length * 6 + 20 : length * 3 + 10;
  // The sum is made in 64 bits so that a size beyond the SInt32 range is refused rather than
  // wrapped around.
  if (room > 0x7FFFFFFF || !Framework().memoryMgr->SetHandleSize(block, SInt32(room))) return false;
  void* p = Framework().memoryMgr->LockHandle(block);
  SInt32 written;
  if (charSet == kCharSetUTF16) {
    UniChar* u = static_cast<UniChar*>(p);
    // ToUniCString counts in units, hence half the bytes. The result is measured up to its first
    // zero, so a zero character inside the text ends the block there.
    ToUniCString(u, SInt32(room / 2));
    SInt32 n = 0;
    while (u[n] != 0) ++n;
    written = n * 2 + (terminate ? 2 : 0);
  } else {
    char* c = static_cast<char*>(p);
    ToCString(c, SInt32(room), charSet, nullptr);
    written = SInt32(std::strlen(c)) + (terminate ? 1 : 0);
  }
  // The block must be unlocked before it is resized, since resizing may move it; p is not used
  // after this.
  Framework().memoryMgr->UnlockHandle(block);
  return Framework().memoryMgr->SetHandleSizeClear(block, UInt32(written));
}

void VString::ToOSType(OSType* out) const {
  // Four characters and a terminator fit. The zeros fill up a short text, so "ab" gives
  // 0x61620000, with the first character in the highest byte; characters after the fourth are
  // ignored.
  char text[5] = {0, 0, 0, 0, 0};
  ToCString(text, 5, kCharSetMacRoman, nullptr);
  *out = (OSType(UInt8(text[0])) << 24) | (OSType(UInt8(text[1])) << 16) |
         (OSType(UInt8(text[2])) << 8) | OSType(UInt8(text[3]));
}
