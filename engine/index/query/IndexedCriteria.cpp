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

}  // namespace

OSErr SearchCriterionInIndex(SInt16 table, const CriterionLine& line, SInt32 limit, Handle bitmap,
                             bool* searched) {
  *searched = false;
  if (line.depth || UsableFieldIndex(table, line.field) < 0) return noErr;
  const bool alpha = line.value.type == kFieldAlpha;
  const WildcardUse wildcards = alpha ? Wildcards(line.value) : kNoWildcard;
  // A wildcard the key order cannot follow is left to the pass over the records.
  if (wildcards == kOtherWildcard) return noErr;
  if (wildcards == kPrefixWildcard && line.comparison != kCompareIsEqual) return noErr;

  const UInt8 cmp = line.comparison;
  // Equal, greater and greater-or-equal start at the value; the others at the first key.
  const bool fromValue =
      cmp == kCompareIsEqual || cmp == kCompareIsGreater || cmp == kCompareIsGreaterOrEqual;
  FieldKey start = line.value;
  if (wildcards == kPrefixWildcard) start.text[0] = UInt8(start.text[0] - 1);
  const SInt32 bits = BitmapBitsForTable(table);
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
          const SInt32 order = CompareFieldKeys(key, line.value);
          match = ComparisonHolds(cmp, order);
          past = order > 0 &&
                 (cmp == kCompareIsEqual || cmp == kCompareIsLess || cmp == kCompareIsLessOrEqual);
        }
        if (past) return false;
        if (match && record >= 0 && record < bits) {
          SetBitmapBit(bitmap, record);
          if (limit > 0 && ++found >= limit) return false;
        }
        return true;
      },
      fromValue ? &start : nullptr);
  if (err == kErrNoUsableIndex) return noErr;
  if (!err) *searched = true;
  return err;
}
