// Key comparison is the inner loop of every index operation, so each type
// compares its bytes directly; only alpha keys go through the sort order.
#include "engine/index/btree/IndexKey.h"

#include <algorithm>
#include <cmath>

#include "engine/data/records/RecordLayout.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;
using platform::WriteBE16;
using platform::WriteBE32;
using platform::WriteBE64;

namespace {

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

double RealOf(const UInt8* p) {
  extended80 x;
  std::memcpy(x.bytes, p, 10);
  return platform::X80ToDouble(x);
}

// With NaN both < tests in Order are false, which would make NaN equal to every number. Testing it
// first gives 1 for (NaN, 5), -1 for (5, NaN) and 0 for two NaNs.
int CompareReals(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return Order(a, b);
}

}  // namespace

bool IsIndexKeyType(UInt8 type) { return IsIndexableFieldType(type); }

// Alpha keys keep room for the longest key whatever the field's declared
// length; the other types are as wide as their stored value.
SInt16 IndexKeyWidth(UInt8 type) {
  if (!IsIndexableFieldType(type)) return 0;
  return type == kFieldAlpha ? kMaxIndexKeyWidth : SInt16(FixedFieldSize(type, 0));
}

// The casts to signed types decide the order: bytes FF FF read as SInt16 are -1 and sort before 0,
// where a bytewise compare would put them last. For a type without a case, any two keys compare
// equal.
int CompareIndexKeys(UInt8 type, const UInt8* a, const UInt8* b) {
  switch (type) {
    case kFieldAlpha: {
      // The length bytes are capped so that a value above 80 cannot carry the compare past the
      // key's text.
      const UInt8 r = CompareTextKeys(a + 1, b + 1, std::min<SInt16>(a[0], kMaxAlphaKeyLength),
                                      std::min<SInt16>(b[0], kMaxAlphaKeyLength));
      return r == kCompareEqual ? 0 : (r == kCompareBefore ? -1 : 1);
    }
    case kFieldReal: return CompareReals(RealOf(a), RealOf(b));
    case kFieldDate: {
      // The day is stored first, but the year must decide first: 31 December 1999 sorts before 1
      // January 2000 because 1999 < 2000 returns before month and day are read.
      if (int c = Order(SInt16(ReadBE16(a + 4)), SInt16(ReadBE16(b + 4)))) return c;
      if (int c = Order(SInt16(ReadBE16(a + 2)), SInt16(ReadBE16(b + 2)))) return c;
      return Order(SInt16(ReadBE16(a)), SInt16(ReadBE16(b)));
    }
    case kFieldBoolean:
    case kFieldInteger: return Order(SInt16(ReadBE16(a)), SInt16(ReadBE16(b)));
    case kFieldLongint:
    case kFieldTime: return Order(SInt32(ReadBE32(a)), SInt32(ReadBE32(b)));
    case kFieldInteger64: return Order(SInt64(ReadBE64(a)), SInt64(ReadBE64(b)));
    default: return 0;
  }
}

bool AlphaKeyHasPrefix(const UInt8* key, const UInt8* prefix, SInt16 prefixLength) {
  const SInt16 length = std::min<SInt16>(key[0], kMaxAlphaKeyLength);
  if (prefixLength <= 0) return true;
  // The key's first characters against the prefix; with sharp-s expansion a
  // key shorter in bytes can still match, so a shorter key compares whole.
  const SInt16 take = std::min(length, prefixLength);
  // For the prefix "Smith", the key "Smithson" is cut to its first 5 characters and matches, while
  // "Smi" is compared with all 3 of its own.
  return CompareTextKeys(key + 1, prefix, take, prefixLength) == kCompareEqual;
}

IndexKey IndexKey::Alpha(std::string_view text) {
  IndexKey k;
  k.type = kFieldAlpha;
  // Longer text is cut, not refused. The zeros behind the text belong to the key, since operator==
  // compares the whole array.
  const size_t n = std::min<size_t>(text.size(), kMaxAlphaKeyLength);
  k.bytes[0] = UInt8(n);
  std::memcpy(k.bytes + 1, text.data(), n);
  return k;
}

IndexKey IndexKey::Real(double value) {
  IndexKey k;
  k.type = kFieldReal;
  const extended80 x = platform::DoubleToX80(value);
  std::memcpy(k.bytes, x.bytes, 10);
  return k;
}

IndexKey IndexKey::Date(SInt16 day, SInt16 month, SInt16 year) {
  IndexKey k;
  k.type = kFieldDate;
  WriteBE16(k.bytes, UInt16(day));
  WriteBE16(k.bytes + 2, UInt16(month));
  WriteBE16(k.bytes + 4, UInt16(year));
  return k;
}

IndexKey IndexKey::Boolean(bool value) {
  IndexKey k;
  k.type = kFieldBoolean;
  WriteBE16(k.bytes, value ? 1 : 0);
  return k;
}

IndexKey IndexKey::Integer(SInt16 value) {
  IndexKey k;
  k.type = kFieldInteger;
  WriteBE16(k.bytes, UInt16(value));
  return k;
}

IndexKey IndexKey::Longint(SInt32 value) {
  IndexKey k;
  k.type = kFieldLongint;
  WriteBE32(k.bytes, UInt32(value));
  return k;
}

// The bytes are those of a longint and only the type differs, so a time and a longint of the same
// value are not equal under operator==.
IndexKey IndexKey::Time(SInt32 seconds) {
  IndexKey k = Longint(seconds);
  k.type = kFieldTime;
  return k;
}

IndexKey IndexKey::Integer64(SInt64 value) {
  IndexKey k;
  k.type = kFieldInteger64;
  WriteBE64(k.bytes, UInt64(value));
  return k;
}

IndexKey IndexKey::FromFieldBytes(UInt8 type, const UInt8* field, SInt32 size) {
  IndexKey k;
  k.type = type;
  if (type == kFieldAlpha) {
    // A field of size 21 has room for 20 characters, so a length byte of 30 is cut to 20 and the
    // copy stays inside the field. A size of 1 gives an empty key.
    const SInt32 room = std::max<SInt32>(0, std::min<SInt32>(size - 1, kMaxAlphaKeyLength));
    const UInt8 n = UInt8(std::min<SInt32>(field[0], room));
    k.bytes[0] = n;
    std::memcpy(k.bytes + 1, field + 1, n);
  } else {
    const SInt16 width = IndexKeyWidth(type);
    // A field shorter than the key leaves the key's tail zero, and a type no index holds has width
    // 0, so nothing is copied.
    std::memcpy(k.bytes, field, size_t(std::min<SInt32>(width, size)));
  }
  return k;
}

// Reals are cut toward zero, so -2.7 gives -2. Alpha and date keys give 0.
SInt64 IndexKey::Number() const {
  switch (type) {
    case kFieldReal: return SInt64(RealValue());
    case kFieldBoolean:
    case kFieldInteger: return SInt16(ReadBE16(bytes));
    case kFieldLongint:
    case kFieldTime: return SInt32(ReadBE32(bytes));
    case kFieldInteger64: return SInt64(ReadBE64(bytes));
    default: return 0;
  }
}

// Integers go through Number, so 8-byte values beyond 2^53 may be rounded.
double IndexKey::RealValue() const { return type == kFieldReal ? RealOf(bytes) : double(Number()); }
