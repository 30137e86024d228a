/*
 * Builds number arrays from the structure that the debugger hooks describe. The field and table
 * arrays list the numbers and sort them by name, fetching names again for each comparison; the
 * pair array stays sorted as pairs are added.
 */
#include "debugger/CodeNumberArrays.h"

#include <algorithm>

#include "debugger/DebuggerHooks.h"
#include "framework/system/SortOrder.h"

namespace debugger {
namespace {

SInt32 CompareNames(ConstStr255Param a, ConstStr255Param b) {
  switch (CompareTextKeys(a + 1, b + 1, a[0], b[0])) {
    case kCompareBefore: return -1;
    case kCompareAfter: return 1;
    default: return 0;
  }
}

void FieldName(SInt16 table, SInt16 field, StringPtr name) {
  // Emptied first, so without a hook the names compare as equal.
  name[0] = 0;
  if (auto get = CurrentDebuggerHooks().fieldName) get(table, field, name);
}

void TableName(SInt16 table, StringPtr name) {
  name[0] = 0;
  if (auto get = CurrentDebuggerHooks().tableName) get(table, name);
}

}  // namespace

void AFieldNumberArray::Fill(SInt16 table) {
  table_ = table;
  fields_.clear();
  auto count = CurrentDebuggerHooks().fieldCount;
  const SInt16 n = count ? count(table) : SInt16(0);
  // Filled from the highest number down; the stable sort then keeps the higher number first among
  // equal names.
  for (SInt16 f = n; f >= 1; --f) fields_.push_back(f);
  std::stable_sort(fields_.begin(), fields_.end(),
                   [this](SInt16 a, SInt16 b) { return Compare(a, b) < 0; });
}

SInt32 AFieldNumberArray::Compare(SInt16 a, SInt16 b) const {
  Str255 nameA, nameB;
  FieldName(table_, a, nameA);
  FieldName(table_, b, nameB);
  return CompareNames(nameA, nameB);
}

void AFileNumberArray::Fill() {
  tables_.clear();
  auto count = CurrentDebuggerHooks().tableCount;
  const SInt16 n = count ? count() : SInt16(0);
  for (SInt16 t = n; t >= 1; --t) tables_.push_back(t);
  std::stable_sort(tables_.begin(), tables_.end(),
                   [this](SInt16 a, SInt16 b) { return Compare(a, b) < 0; });
}

SInt32 AFileNumberArray::Compare(SInt16 a, SInt16 b) const {
  Str255 nameA, nameB;
  TableName(a, nameA);
  TableName(b, nameB);
  return CompareNames(nameA, nameB);
}

void AFieldDescArray::Add(SInt16 table, SInt16 field) {
  // The casts to UInt16 stop sign extension: table 1 with field -1 gives 0x0001FFFF, where a plain
  // widening of -1 would overwrite the table half.
  const UInt32 word = (UInt32(UInt16(table)) << 16) | UInt16(field);
  // Inserted after equal words, so a repeated pair is kept twice.
  words_.insert(std::upper_bound(words_.begin(), words_.end(), word), word);
}

SInt16 AFieldDescArray::GetAt(SInt32 n, SInt16* field) const {
  // n must lie within 0 to Count() - 1.
  const UInt32 word = words_[size_t(n)];
  if (field) *field = SInt16(UInt16(word & 0xFFFF));
  return SInt16(UInt16(word >> 16));
}

}  // namespace debugger
