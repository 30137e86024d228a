/*
 * Makes and rewrites length-prefixed names in buffers the caller supplies, and reads the number
 * off a name's end; the interprocess prefix is shared state, read again at each rewrite.
 */
#include "framework/system/ProgramNames.h"

#include <cstdio>
#include <cstring>

StringPtr InterprocessNamePrefix() {
  static Str255 prefix = {1, 0xD7};
  return prefix;
}

void MakeSelectionFileName(SInt32 table, SInt32 process, StringPtr out) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%d$%d.sel", int(table), int(process));
  const int length = n < 0 ? 0 : (n > 63 ? 63 : n);
  out[0] = UInt8(length);
  std::memcpy(out + 1, text, size_t(length));
}

StringPtr NormalizeInterprocessName(StringPtr name) {
  if (name[0] < 3 || name[1] != '<' || name[2] != '>') return name;
  ConstStringPtr prefix = InterprocessNamePrefix();
  unsigned char rest[256];
  const int restLength = name[0] - 2;
  // The tail is set aside first, because a prefix longer than the two characters it replaces would
  // overwrite it.
  std::memcpy(rest, name + 3, size_t(restLength));
  const int prefixLength = prefix[0];
  int total = prefixLength + restLength;
  // With a 3-character prefix, a 255-character name needs 3 + 253 = 256, so its last character is
  // dropped.
  if (total > 255) total = 255;
  std::memcpy(name + 1, prefix + 1, size_t(prefixLength));
  std::memcpy(name + 1 + prefixLength, rest, size_t(total - prefixLength));
  name[0] = UInt8(total);
  return name;
}

SInt16 PStringTrailingNumber(ConstStringPtr text) {
  int start = text[0];
  while (start >= 1 && text[start] >= '0' && text[start] <= '9') --start;
  UInt16 value = 0;
  // Wraps at 65536 and is then read as signed: "40000" gives -25536.
  for (int i = start + 1; i <= text[0]; ++i) value = UInt16(value * 10 + (text[i] - '0'));
  return SInt16(value);
}
