/*
 * Loads the code segments of a compiled module on demand, adjusts the addresses inside them to
 * where they sit, and restores their stored bytes when they are purged. FillCompiledRoutineTable
 * has to run first, because the other calls find the routine table and the use counts through
 * addresses it writes into the module header. LoadCompiledSegment turns a table entry from the
 * stub into a mapped address, and PurgeCompiledSegments turns it back. Both change segment bytes
 * through TransformSegment, which lets ReadCompiledSegmentTrailer check the offsets before it
 * writes.
 */
#include "language/module/CompiledSegments.h"

#include "engine/structure/PseudoResources.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace language::module {

namespace {

UInt32 SegmentRoutineCount() { return CompiledHeaderWord(kModuleRoutineCount); }
UInt32 HostRoutineCount() { return CompiledHeaderWord(kHostRoutineCount); }

// The entry count is summed in 64 bits so that two large header words cannot wrap and let a wrong
// entry through. Null means the entry is past the table.
UInt8* EntryBytes(UInt32 entry) {
  const UInt64 entries = UInt64(HostRoutineCount()) + SegmentRoutineCount();
  if (entry >= entries) return nullptr;
  return CompiledHost().map.Resolve(CompiledHeaderWord(kRoutineTableAddress) + entry * 4, 4);
}

UInt8* UseCountBytes(UInt32 entry) {
  const UInt64 entries = UInt64(HostRoutineCount()) + SegmentRoutineCount();
  if (entry >= entries) return nullptr;
  return CompiledHost().map.Resolve(CompiledHeaderWord(kUseCountsAddress) + entry * 2, 2);
}

// An entry outside the table is ignored, and the sum is cut to 16 bits when it is written back.
void AddToUseCount(UInt32 entry, int delta) {
  if (UInt8* count = UseCountBytes(entry))
    platform::WriteBE16(count, UInt16(platform::ReadBE16(count) + delta));
}

bool TransformSegment(UInt8* bytes, UInt32 size, UInt32 address, bool relocate) {
  CompiledSegmentTrailer trailer;
  if (!ReadCompiledSegmentTrailer(bytes, size, &trailer)) return false;
  // Skipping a segment already in the asked form keeps the address from being added or taken off
  // twice.
  if (!trailer.present || trailer.relocated == relocate) return true;
  // From the offset next to the marker towards the first.
  for (UInt32 i = trailer.count; i-- > 0;) {
    const UInt32 offset = platform::ReadBE32(bytes + trailer.codeEnd + 4 * i);
    UInt8* pair = bytes + offset;
    // The halves are joined before the arithmetic because the low one can carry into or borrow
    // from the high one.
    UInt32 value = (UInt32(platform::ReadBE16(pair + 2)) << 16) | platform::ReadBE16(pair + 6);
    // With address 0x1000, offset 16 and value 0xFFF0, the shift is 0x100C and the result 0x10FFC,
    // stored as halves 0x0001 and 0x0FFC. Unsigned wrap-around makes the subtraction undo the
    // addition for any address.
    const UInt32 shift = address + offset - 4;
    value = relocate ? value + shift : value - shift;
    platform::WriteBE16(pair + 2, UInt16(value >> 16));
    platform::WriteBE16(pair + 6, UInt16(value));
  }
  // Just the marker half changes; the count in the last two bytes stays, since the opposite
  // transform needs it to find the offsets.
  platform::WriteBE16(bytes + size - 4, relocate ? kRelocatedMarker : kUnrelocatedMarker);
  return true;
}

}  // namespace

bool FillCompiledRoutineTable() {
  CompiledHostState& host = CompiledHost();
  const UInt64 entries = UInt64(HostRoutineCount()) + SegmentRoutineCount();
  // This bound also keeps the 32-bit products entry * 4 and entry * 2 in the lookups above from
  // overflowing.
  if (entries * 4 > 0x7FFFFFFF) return false;
  for (Handle* block : {&host.routineTable, &host.useCounts}) {
    // A table without entries still gets one byte, so there is a block to map.
    const UInt64 bytes = entries * (block == &host.routineTable ? 4 : 2);
    *block = NewHandleClear(Size(bytes == 0 ? 1 : bytes));
    if (*block == nullptr) return false;
    HLockHi(*block);
    const UInt32 address = host.map.Map(*block);
    if (address == 0) return false;
    UInt8* base = host.map.Resolve(CompiledModuleBase(), kCompiledHeaderBytes);
    // EntryBytes and UseCountBytes resolve through these header words, so both must be written
    // before the loop below uses them.
    platform::WriteBE32(
        base + (block == &host.routineTable ? kRoutineTableAddress : kUseCountsAddress), address);
  }
  // The runtime routines have no code addresses on this platform: their
  // entries stay 0, and their use counts 1 so that nothing purges them.
  for (UInt32 k = 0; k < entries; ++k) {
    const bool hostRoutine = k < HostRoutineCount();
    platform::WriteBE16(UseCountBytes(k), hostRoutine ? 1 : 0);
    if (!hostRoutine) platform::WriteBE32(EntryBytes(k), kCompiledSegmentStub);
  }
  return true;
}

// With an order table holding 12 and 11 (4 bytes), position 2 gives 11, while position 3 would
// need 6 bytes and gives 3. Position 0 is never looked up and gives 0.
SInt16 CompiledSegmentId(UInt32 position) {
  Handle order = CompiledHost().segmentOrder;
  if (order != nullptr && position >= 1 && UInt64(position) * 2 <= UInt64(GetHandleSize(order)))
    return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*order) + (position - 1) * 2));
  return SInt16(position);
}

// If a number occurs twice, the later index wins. The cast through UInt16 keeps a negative number
// that is not in the table from being sign-extended: -1 gives 65535.
UInt32 CompiledMethodPosition(SInt16 methodNumber) {
  Handle order = CompiledHost().segmentOrder;
  if (order != nullptr) {
    const auto* ids = reinterpret_cast<const UInt8*>(*order);
    for (UInt32 i = UInt32(GetHandleSize(order) / 2); i-- > 0;)
      if (SInt16(platform::ReadBE16(ids + 2 * i)) == methodNumber) return i + 1;
  }
  return UInt32(UInt16(methodNumber));
}

// A segment of 36 bytes with count 2 has a trailer of 4 * 2 + 4 = 12 bytes, so its code ends at
// 24. An offset of 16 is the last that fits, because a pair takes 8 bytes. On false, present is
// still false and codeEnd is the whole size.
bool ReadCompiledSegmentTrailer(const UInt8* bytes, UInt32 size, CompiledSegmentTrailer* trailer) {
  *trailer = CompiledSegmentTrailer{};
  trailer->codeEnd = size;
  if (size < 4) return true;
  const UInt16 marker = platform::ReadBE16(bytes + size - 4);
  if (marker != kUnrelocatedMarker && marker != kRelocatedMarker) return true;
  const UInt32 count = platform::ReadBE16(bytes + size - 2);
  const UInt64 trailerBytes = 4 * UInt64(count) + 4;
  if (trailerBytes > size) return false;
  const UInt32 codeEnd = UInt32(size - trailerBytes);
  for (UInt32 i = 0; i < count; ++i)
    if (UInt64(platform::ReadBE32(bytes + codeEnd + 4 * i)) + 8 > codeEnd) return false;
  trailer->present = true;
  trailer->relocated = marker == kRelocatedMarker;
  trailer->count = count;
  trailer->codeEnd = codeEnd;
  return true;
}

bool RelocateCompiledSegment(UInt8* bytes, UInt32 size, UInt32 address) {
  return TransformSegment(bytes, size, address, true);
}

bool UnrelocateCompiledSegment(UInt8* bytes, UInt32 size, UInt32 address) {
  return TransformSegment(bytes, size, address, false);
}

Handle LoadCompiledSegment(UInt32 entry) {
  CompiledHostState& host = CompiledHost();
  const UInt32 first = HostRoutineCount();
  if (CompiledModuleBase() == 0 || entry < first || EntryBytes(entry) == nullptr) return nullptr;
  // The raised count makes PurgeCompiledSegments pass over this entry until loading is done; each
  // way out below lowers it again.
  AddToUseCount(entry, 1);
  const SInt16 id = CompiledSegmentId(entry - first + 1);
  Handle segment = GetCompiledResource(kModuleResourceType, id);
  UInt32 address = segment == nullptr ? 0 : host.map.BaseOf(segment);
  // A segment that is already mapped keeps its address, which its relocated values depend on. Only
  // an unmapped one is moved high and mapped.
  if (segment != nullptr && address == 0) {
    MoveHHi(segment);
    address = host.map.Map(segment);
  }
  CompiledSegmentTrailer trailer;
  const UInt32 size = segment == nullptr ? 0 : UInt32(GetHandleSize(segment));
  if (address == 0 ||
      !ReadCompiledSegmentTrailer(reinterpret_cast<UInt8*>(*segment), size, &trailer)) {
    if (segment != nullptr)
      platform::Logf(platform::LogLevel::kError, "compiled module: code segment %d is damaged", id);
    if (address != 0) host.map.Unmap(address);
    AddToUseCount(entry, -1);
    return nullptr;
  }
  // The trailer was checked just above, so the result of the relocation can be ignored. The lock
  // keeps the block in place once its bytes depend on its address.
  if (trailer.present && !trailer.relocated) {
    (void)RelocateCompiledSegment(reinterpret_cast<UInt8*>(*segment), size, address);
    HLock(segment);
  }
  UInt8* slot = EntryBytes(entry);
  if (platform::ReadBE32(slot) == kCompiledSegmentStub) platform::WriteBE32(slot, address);
  AddToUseCount(entry, -1);
  return segment;
}

void PurgeCompiledSegments(UInt32 argument) {
  CompiledHostState& host = CompiledHost();
  if (CompiledModuleBase() == 0) return;
  // Starting after the host entries leaves them out of every purge; a partial purge also steps
  // over the kept module routines.
  const UInt64 first = UInt64(HostRoutineCount()) +
                       (argument == kPartialPurge ? CompiledHeaderWord(kKeptRoutineCount) : 0);
  const UInt64 end = UInt64(HostRoutineCount()) + SegmentRoutineCount();
  for (UInt64 k = first; k < end; ++k) {
    UInt8* slot = EntryBytes(UInt32(k));
    const UInt8* count = UseCountBytes(UInt32(k));
    if (slot == nullptr || count == nullptr || platform::ReadBE16(count) != 0) continue;
    const UInt32 address = platform::ReadBE32(slot);
    if (address == kCompiledSegmentStub) continue;
    Handle segment = host.map.BlockStartingAt(address);
    if (segment == nullptr) continue;
    // The address must be the one used for relocation, so this comes before the mapping is dropped
    // and the entry overwritten. If the trailer is damaged, the segment stays loaded and mapped.
    if (!UnrelocateCompiledSegment(reinterpret_cast<UInt8*>(*segment),
                                   UInt32(GetHandleSize(segment)), address))
      continue;
    HUnlock(segment);
    host.resources.makePurgeable(segment);
    host.map.Unmap(address);
    platform::WriteBE32(slot, kCompiledSegmentStub);
  }
}

// A result of 0 does not tell a host routine from an entry past the table, as both read as 0.
UInt32 CompiledRoutineEntry(UInt32 entry) {
  const UInt8* slot = EntryBytes(entry);
  return slot == nullptr ? 0 : platform::ReadBE32(slot);
}

UInt16 CompiledUseCount(UInt32 entry) {
  const UInt8* count = UseCountBytes(entry);
  return count == nullptr ? 0 : platform::ReadBE16(count);
}

}  // namespace language::module
