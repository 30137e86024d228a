// Index keys: the fixed-width form in which an index page holds a field's
// value, and the one order every index walk, search and build relies on.
//
// A key has the width of its type (IndexKeyWidth) and is big-endian, in the
// same form as the field's value in a record's fixed area, so a key is taken
// from a record by copying bytes and copied back the same way:
//   alpha (0)      length byte, up to 80 characters, zero padding: 82 bytes
//   real (1)       the 10-byte extended real
//   date (4)       int16 day, int16 month, int16 year
//   boolean (6), integer (8)   int16
//   longint (9), time (11)     int32
//   8-byte integer (25)        int64
// Alpha keys are ordered by the database's sort order with no wildcard
// (CompareTextKeys): keys that differ only by case or marks are equal.
// Reals order NaN after every number, so the order stays total.
#pragma once

#include <cstring>
#include <string_view>

#include "platform/MacTypes.h"

// The widest key (alpha).
constexpr SInt16 kMaxIndexKeyWidth = 82;
constexpr SInt16 kMaxAlphaKeyLength = 80;

// True for the field types an index holds: 0, 1, 4, 6, 8, 9, 11 and 25.
bool IsIndexKeyType(UInt8 type);
// Bytes of a key of the type in an index page; 0 for a type no index holds.
SInt16 IndexKeyWidth(UInt8 type);
// -1, 0 or 1 as key a sorts before, equal to or after key b.
int CompareIndexKeys(UInt8 type, const UInt8* a, const UInt8* b);
// True when alpha key `key` begins with the `prefixLength` characters of
// `prefix` by the sort order (a prefix search's stop test).
bool AlphaKeyHasPrefix(const UInt8* key, const UInt8* prefix, SInt16 prefixLength);

// A key value with its type, in the page form above. Makers fill it from a
// value; FromFieldBytes from a field's bytes in a record's fixed area.
struct IndexKey {
  UInt8 type = 0;
  UInt8 bytes[kMaxIndexKeyWidth] = {};

  static IndexKey Alpha(std::string_view text);  // cut to 80 characters
  static IndexKey Real(double value);
  static IndexKey Date(SInt16 day, SInt16 month, SInt16 year);
  static IndexKey Boolean(bool value);
  static IndexKey Integer(SInt16 value);
  static IndexKey Longint(SInt32 value);
  static IndexKey Time(SInt32 seconds);
  static IndexKey Integer64(SInt64 value);
  // size is the field's size in the fixed area (alpha: 1 + declared length).
  static IndexKey FromFieldBytes(UInt8 type, const UInt8* field, SInt32 size);

  SInt16 Width() const { return IndexKeyWidth(type); }
  // Alpha keys: the text without its length byte.
  std::string_view Text() const {
    return std::string_view(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
  }
  // Numeric keys as a 64-bit value (reals truncated), for tests and messages.
  SInt64 Number() const;
  double RealValue() const;
};

inline bool operator==(const IndexKey& a, const IndexKey& b) {
  return a.type == b.type && std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}
