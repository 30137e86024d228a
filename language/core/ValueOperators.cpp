#include "language/core/ValueOperators.h"

#include <cmath>
#include <cstring>

#include "framework/system/SortOrder.h"
#include "shell/ApplicationGlobals.h"

double& RealComparisonTolerance() { return shell::AppGlobals().realTolerance; }

bool RealsAreEqual(const double* first, const double* second) {
  return std::fabs(*second - *first) <= RealComparisonTolerance();
}

namespace {

// Offsets of the pointer record (host order, framework/system/VPointer.h).
enum : SInt32 {
  kPrKind = 0,
  kPrScope = 1,
  kPrFieldNumber = 2,
  kPrTableNumber = 4,
  kPrPathCount = 6,
  kPrPath = 8,
  kPrName = 2,
  kPrElementIndex = 34,
};
constexpr SInt16 kMaxPathWords = (kPointerRecordSize - kPrPath) / 2;

template <typename T>
T RecordField(const PointerRecord& record, SInt32 offset) {
  T field;
  std::memcpy(&field, record.bytes + offset, sizeof(T));
  return field;
}

}  // namespace

bool PointerRecordsEqual(const PointerRecord& first, const PointerRecord& second) {
  if (first.bytes[kPrKind] != second.bytes[kPrKind]) return false;
  if (first.bytes[kPrKind] == 0) {
    const SInt16 count = RecordField<SInt16>(first, kPrPathCount);
    if (RecordField<SInt16>(first, kPrTableNumber) != RecordField<SInt16>(second, kPrTableNumber) ||
        RecordField<SInt16>(first, kPrFieldNumber) != RecordField<SInt16>(second, kPrFieldNumber) ||
        count != RecordField<SInt16>(second, kPrPathCount)) {
      return false;
    }
    // A count beyond what the record holds is read as the most it holds.
    const SInt16 words = count < 0 ? 0 : count > kMaxPathWords ? kMaxPathWords : count;
    return std::memcmp(first.bytes + kPrPath, second.bytes + kPrPath, words * 2) == 0;
  }
  if (first.bytes[kPrScope] != second.bytes[kPrScope]) return false;
  Str255 a, b;
  std::memcpy(a, first.bytes + kPrName, 32);
  std::memcpy(b, second.bytes + kPrName, 32);
  if (a[0] > 31) a[0] = 31;
  if (b[0] > 31) b[0] = 31;
  return CompareNamesCompiled(a, b) == kCompareEqual &&
         RecordField<SInt32>(first, kPrElementIndex) ==
             RecordField<SInt32>(second, kPrElementIndex);
}
