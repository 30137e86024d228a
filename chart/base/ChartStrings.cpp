/*
 * Builds and edits length-prefixed strings in buffers the caller owns, and moves them to and from
 * Memory Manager handles. Counts are worked out in wider integers and pinned before the length
 * byte is written, so that byte does not wrap. Replacing is a find, a removal and then
 * ChartInsertInPString, which does the cutting at 255.
 */
#include "chart/base/ChartStrings.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartHandles.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

void ChartCopyPString(ConstStr255Param source, StringPtr destination, SInt16 maximum) {
  const SInt16 n = std::clamp<SInt16>(SInt16(source[0]), 0, std::max<SInt16>(maximum, 0));
  std::memmove(destination + 1, source + 1, size_t(n));
  destination[0] = UInt8(n);
}

void ChartAppendPString(StringPtr destination, ConstStr255Param source) {
  const SInt32 n = std::min<SInt32>(source[0], 255 - destination[0]);
  // Taking n beforehand and using memmove lets a string be appended to itself.
  std::memmove(destination + 1 + destination[0], source + 1, size_t(n));
  destination[0] = UInt8(destination[0] + n);
}

void ChartAppendChar(StringPtr text, UInt8 c) {
  if (text[0] == 255) return;
  text[0] = UInt8(text[0] + 1);
  text[text[0]] = c;
}

void ChartHandleToPString(Handle h, StringPtr text) {
  text[0] = 0;
  if (!ChartIsUsableHandle(h) || !*h) return;
  const Size n = std::min<Size>(GetHandleSize(h), 255);
  std::memcpy(text + 1, *h, size_t(n));
  text[0] = UInt8(n);
}

void ChartSetHandleText(ConstStr255Param text, Handle* h) {
  if (text[0] == 0) {
    ChartDisposeHandle(h);
    *h = nullptr;
    return;
  }
  const Size size = Size(text[0]) + 1;
  if (!*h) {
    *h = reinterpret_cast<Handle>(NewString(text));
    return;
  }
  ChartSetHandleSize(*h, size);
  // The second test catches a purged block, whose master pointer is nil; copying then would write
  // through nil.
  if (MemError() == noErr && **h) std::memcpy(**h, text, size_t(size));
}

SInt16 ChartFindInPString(ConstStr255Param pattern, ConstStr255Param text) {
  const SInt16 m = pattern[0];
  const SInt16 n = text[0];
  if (m == 0 || m > n) return 0;
  for (SInt16 at = 1; at <= n - m + 1; ++at) {
    if (std::memcmp(text + at, pattern + 1, size_t(m)) == 0) return at;
  }
  return 0;
}

void ChartInsertInPString(SInt16 position, ConstStr255Param insertion, StringPtr text) {
  const SInt32 length = text[0];
  // Positions outside the string are pulled to its ends. With 250 characters, position 3 and an
  // insertion of 10, add is 10, tail is min(248, 243) = 243 and the new length is 2 + 10 + 243 =
  // 255.
  const SInt32 at = std::clamp<SInt32>(position, 1, length + 1);
  const SInt32 add = std::min<SInt32>(insertion[0], 255 - (at - 1));
  // What follows the insertion point moves right, cut at 255.
  const SInt32 tail = std::min<SInt32>(length - (at - 1), 255 - (at - 1) - add);
  // The insertion may lie in text's own buffer, which the memmove below overwrites, so it is
  // copied first.
  Str255 copy;
  std::memcpy(copy, insertion, size_t(insertion[0]) + 1);
  if (tail > 0) std::memmove(text + at + add, text + at, size_t(tail));
  std::memcpy(text + at, copy + 1, size_t(add));
  text[0] = UInt8((at - 1) + add + std::max<SInt32>(tail, 0));
}

void ChartReplaceInPString(ConstStr255Param pattern, ConstStr255Param replacement, StringPtr text) {
  const SInt16 at = ChartFindInPString(pattern, text);
  if (at == 0) return;
  // Copied before the pattern is cut out, since the replacement may share text's buffer.
  Str255 replaced;
  std::memcpy(replaced, replacement, size_t(replacement[0]) + 1);
  const SInt32 m = pattern[0];
  std::memmove(text + at, text + at + m, size_t(text[0] - (at - 1) - m));
  text[0] = UInt8(text[0] - m);
  ChartInsertInPString(at, replaced, text);
}

SInt32 ChartFindByte(UInt8 c, SInt32 count, const void* buffer) {
  if (count <= 0 || !buffer) return -1;
  const void* hit = std::memchr(buffer, c, size_t(count));
  return hit ? SInt32(static_cast<const UInt8*>(hit) - static_cast<const UInt8*>(buffer)) : -1;
}

UInt8 ChartUpperChar(UInt8 c) {
  Str255 one{1, c};
  UpperString(one, true);
  return one[1];
}
