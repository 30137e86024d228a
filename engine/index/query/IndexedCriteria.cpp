#include "engine/index/query/IndexedCriteria.h"

#include <algorithm>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/structure/FieldDescriptor.h"

namespace {

// Where a '@' sits in an alpha value: none, only last (a prefix), elsewhere.
enum WildcardUse { kNoWildcard, kPrefixWildcard, kOtherWildcard };

WildcardUse Wildcards(const FieldKey& value) {
  const UInt8 n = value.text[0];
  const UInt8* p = value.text + 1;
  const UInt8* at = std::find(p, p + n, UInt8('@'));
  if (at == p + n) return kNoWildcard;
  if (at == p + n - 1 && n > 1) return kPrefixWildcard;
  return kOtherWildcard;
}

bool IsLowerBound(UInt8 cmp) { return cmp == kCompareIsGreater || cmp == kCompareIsGreaterOrEqual; }
bool IsUpperBound(UInt8 cmp) { return cmp == kCompareIsLess || cmp == kCompareIsLessOrEqual; }

}  // namespace

OSErr SearchCriterionInIndex(SInt16 table, const CriterionLine& line, SInt32 limit, Handle bitmap,
                             bool* searched, Handle transactionBitmap) {
  return SearchRangeInIndex(table, line, nullptr, limit, bitmap, searched, transactionBitmap);
}

bool CanJoinAsRange(const CriterionLine& a, const CriterionLine& b) {
  if (a.depth || b.depth || a.field != b.field || a.value.type != b.value.type) return false;
  if (a.value.type == kFieldAlpha &&
      (Wildcards(a.value) != kNoWildcard || Wildcards(b.value) != kNoWildcard))
    return false;
  return (IsLowerBound(a.comparison) && IsUpperBound(b.comparison)) ||
         (IsUpperBound(a.comparison) && IsLowerBound(b.comparison));
}

OSErr SearchRangeInIndex(SInt16 table, const CriterionLine& line, const CriterionLine* second,
                         SInt32 limit, Handle bitmap, bool* searched, Handle transactionBitmap) {
  *searched = false;
  if (line.depth || UsableFieldIndex(table, line.field) < 0) return noErr;
  if (second && !CanJoinAsRange(line, *second)) return noErr;
  const bool alpha = line.value.type == kFieldAlpha;
  const WildcardUse wildcards = alpha ? Wildcards(line.value) : kNoWildcard;
  // A wildcard the key order cannot follow is left to the pass over the records.
  if (wildcards == kOtherWildcard) return noErr;
  if (wildcards == kPrefixWildcard && line.comparison != kCompareIsEqual) return noErr;

  // The line that starts the walk and the one that ends it (the same line
  // when it bounds both ways, as equality does).
  const CriterionLine* low = &line;
  const CriterionLine* high = second ? second : &line;
  if (second && IsUpperBound(line.comparison)) std::swap(low, high);
  const UInt8 lowCmp = low->comparison;
  // Equal, greater and greater-or-equal start at the value; the others at the first key.
  const bool fromValue = lowCmp == kCompareIsEqual || IsLowerBound(lowCmp);
  FieldKey start = low->value;
  if (wildcards == kPrefixWildcard) start.text[0] = UInt8(start.text[0] - 1);
  const SInt32 bits = BitmapBitsForTable(table);
  const SInt32 createdBits = BitmapBitsForTable(SInt16(-table));
  SInt32 found = 0;
  OSErr err = WalkFieldIndex(
      table, line.field, true, nullptr,
      [&](const FieldKey& key, SInt32 record) {
        bool match;
        bool past;  // no later key can match
        if (wildcards == kPrefixWildcard) {
          match = CriterionMatches(line, key);
          past = !match;
        } else {
          const SInt32 lowOrder = CompareFieldKeys(key, low->value);
          const SInt32 highOrder = high == low ? lowOrder : CompareFieldKeys(key, high->value);
          match = ComparisonHolds(lowCmp, lowOrder) && ComparisonHolds(high->comparison, highOrder);
          const UInt8 h = high->comparison;
          past = highOrder > 0 && (h == kCompareIsEqual || IsUpperBound(h));
        }
        if (past) return false;
        if (!match) return true;
        if (record >= kFirstTransactionRecord) {
          // The running transaction's own record (seen through its overlay).
          const SInt32 k = record - kFirstTransactionRecord;
          if (!transactionBitmap || k >= createdBits) return true;
          SetBitmapBit(transactionBitmap, k);
        } else if (record >= 0 && record < bits) {
          SetBitmapBit(bitmap, record);
        } else {
          return true;
        }
        if (limit > 0 && ++found >= limit) return false;
        return true;
      },
      fromValue ? &start : nullptr);
  if (err == kErrNoUsableIndex) return noErr;
  if (!err) *searched = true;
  return err;
}
