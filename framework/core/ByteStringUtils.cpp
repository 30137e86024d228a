// Plain 8-bit and UTF-16 buffer utilities.
#include "framework/core/ByteStringUtils.h"

#include <cstring>

SInt32 CStringLength(const char* s) { return s ? SInt32(std::strlen(s)) : 0; }

SInt32 UniCStringLength(const UniChar* s) {
  SInt32 n = 0;
  if (s)
    while (s[n] != 0) ++n;
  return n;
}

void CopyCString(const char* source, char* dest) { std::strcpy(dest, source); }

void CopyPStringMax(const unsigned char* source, unsigned char* dest, SInt32 size) {
  if (size <= 0) return;
  SInt32 n = source[0];
  if (n > size - 1) n = size - 1;
  std::memmove(dest + 1, source + 1, size_t(n));
  dest[0] = UInt8(n);
}

void PStringToCBuffer(const unsigned char* source, char* dest, SInt32 size) {
  if (size <= 0) return;
  // n counts the zero byte as well: three characters into a size of 3 give min(4, 3) = 3, so two
  // characters and the zero byte are written.
  SInt32 n = source[0] + 1;
  if (n > size) n = size;
  std::memmove(dest, source + 1, size_t(n - 1));
  dest[n - 1] = 0;
}

const char* CStringToPStringMax(const char* source, unsigned char* dest, SInt32 size) {
  if (size <= 0) return source;
  SInt32 limit = size - 1;
  if (limit > 255) limit = 255;  // the length byte holds no more
  SInt32 n = 0;
  while (n < limit && source[n] != 0) {
    dest[n + 1] = UInt8(source[n]);
    ++n;
  }
  dest[0] = UInt8(n);
  return source + n;
}

void PStringToCStringInPlace(unsigned char* s) {
  // The length must be read first, because the move overwrites the length byte.
  const size_t n = s[0];
  std::memmove(s, s + 1, n);
  s[n] = 0;
}

void CStringToPStringInPlace(char* s) {
  if (s == nullptr) return;
  size_t n = std::strlen(s);
  if (n > 255) n = 255;
  // The zero byte's place is used up, so the result fills the same n + 1 bytes and has no
  // terminator.
  std::memmove(s + 1, s, n);
  s[0] = char(UInt8(n));
}

bool CStringEqualsPString(const char* c, const unsigned char* p) {
  const size_t n = p[0];
  // Equal lengths are required first, so memcmp stays within both strings.
  return std::strlen(c) == n && std::memcmp(c, p + 1, n) == 0;
}
