// What the benchmarks that search need from the index layer: a field's
// index built as the server builds it (from the table's stored records),
// query criteria and a count of the records a search found.
#pragma once

#include <bit>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/index/query/CriterionLine.h"
#include "platform/Memory.h"

namespace bench {

// Builds the index of `field` of `table` from its stored records, filled to
// `fill` percent, and returns its number.
inline SInt32 BuildIndexOf(SInt16 table, SInt16 field, SInt16 fill) {
  SInt32 index = 0;
  CheckErr(BuildFieldIndex(table, {field}, fill, false, &index), "BuildFieldIndex");
  Check(index > 0, "index number");
  return index;
}

// A criterion line on `field` of the query's table.
inline CriterionLine Criterion(SInt16 field, UInt8 type, UInt8 comparison, double value,
                               UInt8 conjunction = kConjunctionAnd) {
  CriterionLine l;
  l.field = field;
  l.comparison = comparison;
  l.conjunction = conjunction;
  l.value.type = type;
  if (type == kFieldReal)
    l.value.real = value;
  else
    l.value.number = SInt64(value);
  return l;
}

// The records marked in a found-records bitmap.
inline long CountFound(Handle bitmap) {
  long found = 0;
  const Size bytes = GetHandleSize(bitmap);
  for (Size i = 0; i < bytes; ++i) found += std::popcount(UInt8((*bitmap)[i]));
  return found;
}

}  // namespace bench
