/*
 * Implements the pointer value on top of its raw 42-byte record, reading the multi-byte fields by
 * offset. Comparison settles unnamed records by their own bytes and passes named ones to the host,
 * because only a running process can tell which variables the names mean.
 */
#include "framework/system/VPointer.h"

#include <algorithm>
#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"

namespace {

// (42 - 8) / 2 gives 17 indexes.
constexpr SInt32 kMaxIndexes = (kPointerRecordSize - 8) / 2;

SInt16 Word(const PointerRecord& r, int offset) {
  SInt16 v;
  // Copying avoids an aligned read from a plain byte array.
  std::memcpy(&v, r.bytes + offset, 2);
  return v;
}

SInt32 Long(const PointerRecord& r, int offset) {
  SInt32 v;
  std::memcpy(&v, r.bytes + offset, 4);
  return v;
}

}  // namespace

VPointer::VPointer() : fRecord{} {}

VPointer::VPointer(const PointerRecord& record) : fRecord(record) {}

VPointer::~VPointer() = default;

SInt16 VPointer::GetPointerKind() const {
  if (fRecord.bytes[0]) return kPointerToVariable;
  const SInt16 field = Word(fRecord, 2), table = Word(fRecord, 4);
  // The table decides first: a field number without a table points to nothing.
  if (table == 0) return kPointerToNothing;
  return field != 0 ? kPointerToField : kPointerToTable;
}

Handle VPointer::ToHandle() const {
  return Framework().memoryMgr->NewHandleFromData(fRecord.bytes, kPointerRecordSize);
}

VValue* VPointer::Clone() const { return new VPointer(fRecord); }

SInt32 VPointer::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }

bool EqualPointerRecords(const PointerRecord& a, const PointerRecord& b) {
  const bool namedA = a.bytes[0] != 0, namedB = b.bytes[0] != 0;
  if (namedA && namedB) {
    // Differing owners settle the answer without a host call.
    if (Long(a, 34) != Long(b, 34)) return false;
    // The host knows which variables the names stand for in the running
    // process: both kind bytes and both names go to it.
    HostParamBlock block;
    block.byte8 = a.bytes[1];
    block.byte9 = b.bytes[1];
    std::memcpy(block.text, a.bytes + 2, std::min<size_t>(32, size_t(a.bytes[2]) + 1));
    // The second name travels zero-terminated, as the block's variable name.
    const size_t second = std::min<size_t>(31, b.bytes[2]);
    // Skips the length byte and leaves room for the terminator.
    std::memcpy(block.text2, b.bytes + 3, second);
    block.text2[second] = 0;
    CallHost(kHostSelEqualVariables, &block);
    return block.error == 0 && block.longs[0] != 0;
  }
  if (namedA || namedB) return false;
  if (Word(a, 2) != Word(b, 2) || Word(a, 4) != Word(b, 4) || Word(a, 6) != Word(b, 6))
    return false;
  SInt32 n = Word(a, 6);
  if (n < 0) n = 0;
  // Keeps a damaged count inside the record: the 17th index ends exactly at byte 42.
  if (n > kMaxIndexes) n = kMaxIndexes;
  for (SInt32 i = 0; i < n; ++i)
    if (Word(a, 8 + 2 * i) != Word(b, 8 + 2 * i)) return false;
  return true;
}
