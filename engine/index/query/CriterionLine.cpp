/*
 * Converts criterion lines between their big-endian bytes and the host structure, and decides
 * whether a record's value satisfies a line. Reading takes two steps: ReadCriterionHead gives the
 * field, the caller finds that field's type, and ReadCriterionValue decodes the value with it.
 * CriterionMatches then reduces the two values to an order and leaves the verdict to
 * ComparisonHolds.
 */
#include "engine/index/query/CriterionLine.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/FieldDescriptor.h"
#include "platform/Endian.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;
using platform::ReadBEDouble;
using platform::WriteBE16;
using platform::WriteBE32;
using platform::WriteBE64;
using platform::WriteBEDouble;

// Clears the whole line first, so unused bytes and the rest of a short value are zero. A type
// outside the switch leaves the value zero.
void WriteCriterionLine(const CriterionLine& line, UInt8* b, UInt8* extra) {
  std::memset(b, 0, kCriterionLineSize);
  WriteBE16(b + kCritField, UInt16(line.field));
  WriteBE16(b + kCritTable, UInt16(line.table));
  b[kCritComparison] = line.comparison;
  const UInt8 type = line.value.type;
  b[kCritValueType] = type == kFieldText ? UInt8(kFieldAlpha) : type;
  UInt8* v = b + kCritValue;
  switch (type) {
    case kFieldAlpha:
    case kFieldText: {
      const UInt8 n = std::min<UInt8>(line.value.text[0], kKeyTextLength);
      v[0] = n;
      std::memcpy(v + 1, line.value.text + 1, n);
      break;
    }
    case kFieldReal: WriteBEDouble(v, line.value.real); break;
    // The key packs year, month and day from the high bits down, while the line stores day first.
    // 15 March 2024 is written as 00 0F 00 03 07 E8.
    case kFieldDate:
      WriteBE16(v, UInt16(line.value.number & 0xFFFF));
      WriteBE16(v + 2, UInt16((line.value.number >> 16) & 0xFFFF));
      WriteBE16(v + 4, UInt16(SInt16(line.value.number >> 32)));
      break;
    case kFieldBoolean: v[0] = line.value.number ? 1 : 0; break;
    case kFieldInteger: WriteBE16(v, UInt16(line.value.number)); break;
    case kFieldLongint:
    case kFieldTime: WriteBE32(v, UInt32(line.value.number)); break;
    case kFieldInteger64: WriteBE64(v, UInt64(line.value.number)); break;
  }
  b[kCritConjunction] = line.conjunction;
  if (extra) {
    std::memset(extra, 0, kCriterionExtraSize);
    // Five path entries after the depth fill the extra exactly, 2 + 5 * 2 = 12 bytes, so a larger
    // depth would write past it.
    const SInt16 depth = std::clamp<SInt16>(line.depth, 0, kMaxCriterionPathDepth);
    WriteBE16(extra, UInt16(depth));
    for (SInt16 i = 0; i < depth; ++i) WriteBE16(extra + 2 + 2 * i, UInt16(line.path[i]));
  }
}

void ReadCriterionHead(const UInt8* b, const UInt8* extra, CriterionLine* line) {
  line->field = SInt16(ReadBE16(b + kCritField));
  line->table = SInt16(ReadBE16(b + kCritTable));
  line->comparison = b[kCritComparison];
  line->conjunction = b[kCritConjunction];
  line->depth = 0;
  std::fill(std::begin(line->path), std::end(line->path), SInt16(0));
  if (extra) {
    // Keeps the depth as stored, even outside 0 to 5; only the copying of the path is bounded.
    line->depth = SInt16(ReadBE16(extra));
    const SInt16 n = std::clamp<SInt16>(line->depth, 0, kMaxCriterionPathDepth);
    for (SInt16 i = 0; i < n; ++i) line->path[i] = SInt16(ReadBE16(extra + 2 + 2 * i));
  }
}

// Decodes by the type passed in, not by the type byte in the line. The old value is discarded even
// when the answer is false.
bool ReadCriterionValue(const UInt8* b, UInt8 type, CriterionLine* line) {
  FieldKey& k = line->value;
  k = FieldKey();
  k.type = type;
  const UInt8* v = b + kCritValue;
  switch (type) {
    case kFieldAlpha:
    case kFieldText: {
      // Limits the stored length byte, which could otherwise carry the copy beyond the 80
      // characters of the value.
      const UInt8 n = std::min<UInt8>(v[0], kKeyTextLength);
      k.text[0] = n;
      std::memcpy(k.text + 1, v + 1, n);
      return true;
    }
    case kFieldReal: k.real = ReadBEDouble(v); return true;
    case kFieldDate: {
      const SInt16 day = SInt16(ReadBE16(v)), month = SInt16(ReadBE16(v + 2)),
                   year = SInt16(ReadBE16(v + 4));
      // Day and month pass through UInt16 so that a negative one cannot spread its sign bits over
      // the parts above it.
      k.number = (SInt64(year) << 32) | (SInt64(UInt16(month)) << 16) | SInt64(UInt16(day));
      return true;
    }
    case kFieldBoolean: k.number = v[0] ? 1 : 0; return true;
    case kFieldInteger: k.number = SInt16(ReadBE16(v)); return true;
    case kFieldLongint:
    case kFieldTime: k.number = SInt32(ReadBE32(v)); return true;
    case kFieldInteger64: k.number = SInt64(ReadBE64(v)); return true;
    default: return false;
  }
}

bool ComparisonHolds(UInt8 comparison, SInt32 order) {
  switch (comparison) {
    case kCompareIsEqual: return order == 0;
    case kCompareIsNotEqual: return order != 0;
    case kCompareIsGreater: return order > 0;
    case kCompareIsGreaterOrEqual: return order >= 0;
    case kCompareIsLess: return order < 0;
    case kCompareIsLessOrEqual: return order <= 0;
    // An unknown comparison holds for no record.
    default: return false;
  }
}

// The line's value picks the way to compare, so the record's value must be a key of the same type.
// The record comes first: a positive order means it is the greater.
bool CriterionMatches(const CriterionLine& line, const FieldKey& recordValue) {
  SInt32 order;
  switch (line.value.type) {
    case kFieldAlpha:
    case kFieldText:
      order = CompareKeyTextForQuery(recordValue.text + 1, recordValue.text[0], line.value.text + 1,
                                     line.value.text[0]);
      break;
    case kFieldBoolean: {
      // Brings any nonzero number to 1, so that two true values stored differently are equal.
      const SInt64 a = recordValue.number ? 1 : 0, b = line.value.number ? 1 : 0;
      order = a < b ? -1 : a > b ? 1 : 0;
      break;
    }
    default: order = CompareFieldKeys(recordValue, line.value); break;
  }
  return ComparisonHolds(line.comparison, order);
}
