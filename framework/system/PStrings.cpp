// The routines copy byte by byte through memmove where source and
// destination may overlap; joins and concatenations that may read their own
// destination build the result in a private 256-byte buffer first.
#include "framework/system/PStrings.h"

#include <algorithm>
#include <cstring>

#include "framework/system/TextSettings.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"

namespace {

SInt16 ByteKind(const void* text, SInt32 offset) {
  return CharacterByteType(text, SInt16(offset), smCurrentScript);
}

}  // namespace

void CopyPString(ConstStr255Param source, StringPtr dest, SInt16 size) {
  if (size <= 0) return;
  const UInt8 n = UInt8(std::min<int>(source[0], size - 1));
  std::memmove(dest + 1, source + 1, n);
  dest[0] = n;
}

void SubPString(StringPtr dest, SInt16 size, ConstStr255Param source, SInt16 start, SInt16 count) {
  int n = std::min<int>(count, source[0] - start + 1);
  n = std::max(0, std::min<int>(n, size - 1));
  std::memmove(dest + 1, source + start, size_t(n));
  dest[0] = UInt8(n);
}

void CopyPStringRange(StringPtr dest, const void* source, SInt32 offset, SInt16 count) {
  std::memmove(dest + 1, static_cast<const UInt8*>(source) + offset, size_t(count));
  dest[0] = UInt8(count);
}

void MakePString(const void* source, StringPtr dest, SInt16 count) {
  CopyPStringRange(dest, source, 0, count);
}

void PStringToBytes(ConstStr255Param source, void* dest) {
  std::memmove(dest, source + 1, source[0]);
}

UInt8 PStringLength(ConstStr255Param s) { return s[0]; }

void InsertPString(ConstStr255Param insert, StringPtr target, SInt16 position) {
  Str255 copy;
  std::memcpy(copy, insert, size_t(insert[0]) + 1);
  const int len = target[0];
  const int n = std::min<int>(copy[0], 255 - len);
  if (n <= 0) return;
  std::memmove(target + position + n, target + position, size_t(len - position + 1));
  std::memcpy(target + position, copy + 1, size_t(n));
  target[0] = UInt8(len + n);
}

void DeletePStringChars(StringPtr s, SInt16 position, SInt16 count) {
  const int len = s[0];
  const int n = std::min<int>(count, len - position + 1);
  if (n <= 0) return;
  std::memmove(s + position, s + position + n, size_t(len - position - n + 1));
  s[0] = UInt8(len - n);
}

void TruncatePString(StringPtr s, SInt16 n) {
  if (s[0] < n || n < 0) return;
  s[0] = UInt8(n);
  if (TextSettings().doubleByteScriptActive && n > 0 && ByteKind(s + 1, n - 1) == smFirstByte) s[0] = UInt8(n - 1);
}

SInt16 ComparePStringsBinary(ConstStr255Param a, ConstStr255Param b) {
  const int common = std::min(a[0], b[0]);
  for (int i = 1; i <= common; ++i)
    if (a[i] != b[i]) return SInt16(int(a[i]) - int(b[i]));
  return SInt16(int(a[0]) - int(b[0]));
}

SInt16 FindPStringBinary(ConstStr255Param pattern, ConstStr255Param text) {
  const int p = pattern[0], t = text[0];
  if (p == 0) return 1;
  for (int i = 1; i + p - 1 <= t; ++i)
    if (std::memcmp(text + i, pattern + 1, size_t(p)) == 0) return SInt16(i);
  return 0;
}

SInt16 PStringPosition(ConstStr255Param pattern, ConstStr255Param text) {
  const int p = pattern[0], t = text[0];
  if (p == 0) return 0;
  const SInt16 firstKind = TextSettings().doubleByteScriptActive ? ByteKind(pattern + 1, 0) : SInt16(smSingleByte);
  for (int i = 1; i + p - 1 <= t; ++i) {
    if (std::memcmp(text + i, pattern + 1, size_t(p)) != 0) continue;
    if (TextSettings().doubleByteScriptActive && ByteKind(text + 1, i - 1) != firstKind) continue;
    return SInt16(i);
  }
  return 0;
}

void JoinPStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b) {
  const int la = a[0], lb = b[0];
  if (dest == a) {
    const int n = std::min(lb, 255 - la);
    std::memmove(dest + 1 + la, b + 1, size_t(n));
    dest[0] = UInt8(la + n);
  } else if (dest == b) {
    const int take = std::min(la, 255 - lb);
    std::memmove(dest + 1 + take, b + 1, size_t(lb));
    std::memmove(dest + 1, a + 1, size_t(take));
    dest[0] = UInt8(take + lb);
  } else {
    std::memmove(dest + 1, a + 1, size_t(la));
    const int n = std::min(lb, 255 - la);
    std::memmove(dest + 1 + la, b + 1, size_t(n));
    dest[0] = UInt8(la + n);
  }
}

void JoinThreePStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b, ConstStr255Param c) {
  Str255 cCopy;
  if (c == dest) {
    std::memcpy(cCopy, c, size_t(c[0]) + 1);
    c = cCopy;
  }
  JoinPStrings(dest, a, b);
  JoinPStrings(dest, dest, c);
}

void JoinFourPStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b, ConstStr255Param c,
                      ConstStr255Param d) {
  Str255 cCopy, dCopy;
  if (c == dest) {
    std::memcpy(cCopy, c, size_t(c[0]) + 1);
    c = cCopy;
  }
  if (d == dest) {
    std::memcpy(dCopy, d, size_t(d[0]) + 1);
    d = dCopy;
  }
  JoinPStrings(dest, a, b);
  JoinPStrings(dest, dest, c);
  JoinPStrings(dest, dest, d);
}

void ConcatPStrings(StringPtr dest, SInt16 size, std::initializer_list<PStringItem> items) {
  Str255 work;
  bool aliased = false;
  for (const PStringItem& item : items)
    if (item.string() == dest) aliased = true;
  StringPtr out = aliased ? work : dest;
  const int room = size - 1;
  int j = 0;
  for (const PStringItem& item : items) {
    if (j >= room) break;
    if (!item.string()) {
      out[++j] = item.character();
      continue;
    }
    const int n = std::min<int>(item.string()[0], room - j);
    std::memmove(out + 1 + j, item.string() + 1, size_t(n));
    j += n;
  }
  out[0] = UInt8(std::max(j, 0));
  if (aliased) CopyPString(work, dest, size);
}

void FillCaretPlaceholder(StringPtr dest, ConstStr255Param templ, ConstStr255Param value) {
  Str255 v;
  std::memcpy(v, value, size_t(value[0]) + 1);
  CopyPString(templ, dest, 256);
  static const unsigned char kCaret[] = {1, '^'};
  const SInt16 at = PStringPosition(kCaret, dest);
  if (at == 0) return;
  DeletePStringChars(dest, at, 1);
  InsertPString(v, dest, at);
}

SInt32 PStringToLong(ConstStr255Param s) {
  const int n = std::min<int>(s[0], 80);
  UInt32 value = 0;
  bool negative = false;
  for (int i = 1; i <= n; ++i) {
    const UInt8 c = s[i];
    if (TextSettings().doubleByteScriptActive && ByteKind(s + 1, i - 1) == smFirstByte) {
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9')
      value = value * 10 + UInt32(c - '0');
    else if (c == '-')
      negative = !negative;
  }
  return SInt32(negative ? 0u - value : value);
}

void UppercaseBytes(Ptr text, SInt16 length) {
  Str255 s;
  s[0] = UInt8(std::clamp<int>(length, 0, 255));
  std::memcpy(s + 1, text, s[0]);
  UpperString(s, true);
  std::memcpy(text, s + 1, s[0]);
}

void UppercaseTextInPlace(Ptr text, SInt32 length) {
  UppercaseText(text, SInt16(std::clamp<SInt32>(length, 0, 32767)), smSystemScript);
  TextSettings().transformedTextLength = length;
}

void UppercaseStripText(Ptr text, SInt32 length) {
  if (!TextSettings().doubleByteScriptActive) {
    UppercaseStripDiacritics(text, SInt16(std::clamp<SInt32>(length, 0, 32767)), smSystemScript);
    TextSettings().transformedTextLength = length;
    return;
  }
  // Double-byte script: only the single-byte ASCII letters fold; the bytes
  // of double-byte characters are kept as they are. (Kana forms are not
  // unified, so sort-order codes 10-12 fold like any other code here.)
  UInt8* p = reinterpret_cast<UInt8*>(text);
  for (SInt32 i = 0; i < length; ++i) {
    if (ByteKind(p, i) != smSingleByte) continue;
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = UInt8(p[i] - 32);
  }
  TextSettings().transformedTextLength = length;
}

UInt8 UpperChar(UInt8 c) {
  unsigned char s[2] = {1, c};
  UpperString(s, false);
  return s[1];
}

UInt8 UpperCharKeepMarks(UInt8 c) {
  unsigned char s[2] = {1, c};
  UpperString(s, true);
  return s[1];
}

void CharCodeToPString(StringPtr dest, UInt32 code) {
  int len = 0;
  bool started = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const UInt8 b = UInt8(code >> shift);
    if (b) started = true;
    if (started) dest[++len] = b;
  }
  dest[0] = UInt8(len);
}

UInt32 PStringFirstCharCode(ConstStr255Param s) {
  const int n = std::min<int>(s[0], 20);
  if (n == 0) return 0;
  UInt32 code = s[1];
  for (int i = 1; i < n && i < 4 && ByteKind(s + 1, i) >= smLastByte; ++i)
    code = (code << 8) | s[i + 1];
  return code;
}

UInt32 GetMultiByteCharCode(const void* text, SInt32 start, SInt32 end, SInt16* byteCount) {
  const UInt8* p = static_cast<const UInt8*>(text);
  const bool explicitStart = start != -1;
  if (start < 0) start = 0;
  UInt32 code = 0;
  SInt16 count = 0;
  if (start < end) {
    code = p[start];
    count = 1;
    for (SInt32 i = start + 1; i < end && count < 4 && ByteKind(p, i) >= smLastByte; ++i, ++count)
      code = (code << 8) | p[i];
  }
  if (byteCount) *byteCount = count;
  if (explicitStart && count > 0 && code == 0) return 1;
  return code;
}
