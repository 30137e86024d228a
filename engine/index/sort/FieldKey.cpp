/*
 * Builds FieldKey values from a decoded record buffer or directly from a stored image, and orders
 * them. Both readers clear every value member and then fill only the one the type uses, so
 * CompareFieldKeys can compare keys whichever way they were read. Dates are packed into one
 * integer and compare like the other integral types. Text is cut to the key length on the way in.
 */
#include "engine/index/sort/FieldKey.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordImage.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;

namespace {

SInt32 FromCompareResult(UInt8 r) { return r == kCompareEqual ? 0 : r == kCompareAfter ? 1 : -1; }

// The year takes the high half and keeps its sign; month and day go through UInt16 so that a
// negative one cannot spread ones over the parts above it. For 29 February the lower half is 2 *
// 65536 + 29 = 131101, for 1 March 3 * 65536 + 1 = 196609, so plain numeric order is date order.
SInt64 DateNumber(SInt16 day, SInt16 month, SInt16 year) {
  return (SInt64(year) << 32) | (SInt64(UInt16(month)) << 16) | SInt64(UInt16(day));
}

// A negative length gives an empty text and a long one is cut to 80, which also keeps the length
// within its one byte. With no characters p is not read.
void SetText(FieldKey* key, const UInt8* p, SInt32 n) {
  n = std::clamp<SInt32>(n, 0, kKeyTextLength);
  key->text[0] = UInt8(n);
  if (n) std::memcpy(key->text + 1, p, size_t(n));
}

}  // namespace

bool IsKeyFieldType(UInt8 type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldText:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64: return true;
    default: return false;
  }
}

bool IsIntegralKeyType(UInt8 type) {
  return IsKeyFieldType(type) && type != kFieldAlpha && type != kFieldText && type != kFieldReal;
}

// Lengths are narrowed to 16 bits, so a caller's text must not exceed 32767 bytes; the texts of
// keys stay far below that.
SInt32 CompareKeyText(const UInt8* a, SInt32 lengthA, const UInt8* b, SInt32 lengthB) {
  return FromCompareResult(CompareTextKeys(a, b, SInt16(lengthA), SInt16(lengthB)));
}

SInt32 CompareKeyTextForQuery(const UInt8* a, SInt32 lengthA, const UInt8* b, SInt32 lengthB) {
  return FromCompareResult(
      CompareTextOrdered(a, b, SInt16(lengthA), SInt16(lengthB), /*ordered=*/true));
}

SInt32 CompareKeyReals(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  // Two NaNs count as equal and one NaN sorts last. Plain < and > would make NaN equal to every
  // number, which is no consistent order for a sort.
  if (na || nb) return na == nb ? 0 : na ? 1 : -1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Only a's type picks the comparison; with a b of another type the member compared would just hold
// its cleared value.
SInt32 CompareFieldKeys(const FieldKey& a, const FieldKey& b) {
  switch (a.type) {
    case kFieldAlpha:
    case kFieldText: return CompareKeyText(a.text + 1, a.text[0], b.text + 1, b.text[0]);
    case kFieldReal: return CompareKeyReals(a.real, b.real);
    default: return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  }
}

// Fields count from 1. On an error the key is left as it was, since nothing is written before the
// value has been fetched.
OSErr FieldKeyFromBuffer(const TableStructure& structure, const RecordBuffer& buffer, SInt16 field,
                         FieldKey* key) {
  if (field < 1 || field > structure.FieldCount()) return kErrFieldOutOfRange;
  const UInt8 type = structure.Field(field).Type();
  if (!IsKeyFieldType(type)) return kErrFieldTypeMismatch;
  FieldValue v;
  if (OSErr err = GetRecordFieldValue(structure, buffer, field, &v)) return err;
  key->type = type;
  key->real = 0;
  key->number = 0;
  key->text[0] = 0;
  switch (type) {
    case kFieldAlpha: SetText(key, v.alpha + 1, v.alpha[0]); break;
    case kFieldText:
      // A text without a handle, or whose handle has no block, keeps the empty text set above.
      if (v.handle && *v.handle)
        SetText(key, reinterpret_cast<const UInt8*>(*v.handle), SInt32(GetHandleSize(v.handle)));
      break;
    case kFieldReal: key->real = v.real; break;
    case kFieldDate: key->number = DateNumber(v.day, v.month, v.year); break;
    case kFieldBoolean:
    case kFieldInteger: key->number = v.word; break;
    case kFieldLongint:
    case kFieldTime: key->number = v.longValue; break;
    case kFieldInteger64: key->number = v.wide; break;
  }
  return noErr;
}

// The image is a header, a directory with one entry per field, then the fixed values. The key is
// cleared first, so each early true below answers the empty value, and a value that does not fit
// leaves the key empty too.
bool FieldKeyFromImage(const UInt8* image, SInt32 length, SInt16 field, UInt8 type, FieldKey* key) {
  key->type = type;
  key->real = 0;
  key->number = 0;
  key->text[0] = 0;
  if (type == kFieldText) return false;
  const SInt32 count = SInt16(ReadBE16(image + kImgFieldCount));
  if (field < 1 || field > count) return true;  // a field the image lacks is empty
  const UInt8* entry = image + kRecordImageHeaderSize + (field - 1) * kRecordDirectoryEntrySize;
  // Another type in the image, or a value kept in the tail, reads as empty instead of having its
  // bytes taken for the wrong type.
  if (entry[0] != type || (entry[1] & kTailValue)) return true;
  const SInt32 fixedStart = kRecordImageHeaderSize + count * kRecordDirectoryEntrySize;
  const SInt32 fixedLength = ReadBE16(image + kImgFixedLength);
  const SInt32 offset = ReadBE16(entry + 2);
  // Bytes from the value to the end of the fixed area, bounded by both the stated length and the
  // real image. With 40 fixed bytes and offset 36, 4 are left: a longint is read, an 8-byte
  // integer stays 0. An offset past the end goes negative and fits nothing.
  const SInt32 available = std::min(fixedLength, length - fixedStart) - offset;
  const UInt8* p = image + fixedStart + offset;
  auto fits = [&](SInt32 n) { return available >= n; };
  switch (type) {
    case kFieldAlpha:
      // The length byte is held to the bytes that follow it before SetText applies the key limit.
      if (fits(1)) SetText(key, p + 1, std::min<SInt32>(p[0], available - 1));
      break;
    case kFieldReal:
      if (fits(10)) {
        extended80 x;
        std::memcpy(x.bytes, p, 10);
        key->real = platform::X80ToDouble(x);
      }
      break;
    case kFieldDate:
      if (fits(6))
        key->number =
            DateNumber(SInt16(ReadBE16(p)), SInt16(ReadBE16(p + 2)), SInt16(ReadBE16(p + 4)));
      break;
    case kFieldBoolean:
    case kFieldInteger:
      if (fits(2)) key->number = SInt16(ReadBE16(p));
      break;
    case kFieldLongint:
    case kFieldTime:
      if (fits(4)) key->number = SInt32(ReadBE32(p));
      break;
    case kFieldInteger64:
      if (fits(8)) key->number = SInt64(ReadBE64(p));
      break;
  }
  return true;
}

// A date also sits in number, but packed, so it is refused; value is then left untouched.
bool FieldKeyNumber(const FieldKey& key, double* value) {
  switch (key.type) {
    case kFieldReal: *value = key.real; return true;
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64: *value = double(key.number); return true;
    default: return false;
  }
}
