/*
 * Keeps a drag-and-drop acceptance table as raw bytes in one Handle and decodes fields on demand
 * rather than mirroring them in members. Blocks from outside pass the well-formed check and are
 * copied, so the table owns its own block. Reads of entries go through Entry, which relies on
 * GetCount, which is itself limited by GetCapacity and the real handle size. Changes are written
 * straight into the block, and adding to a full table replaces the handle, so a pointer or handle
 * obtained earlier must not be kept across such a call.
 */
#include "framework/ui/views/VDragDropProperties.h"

#include <algorithm>
#include <cstring>

#include "framework/core/VUniString.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "platform/Memory.h"

namespace {

// These four offsets count from the start of the block; the three entry offsets after them count
// from the start of one entry.
constexpr SInt32 kDragDropMarginsAt = 2;
constexpr SInt32 kDragDropActionsAt = 18;
constexpr SInt32 kDragDropCapacityAt = 22;
constexpr SInt32 kDragDropCountAt = 24;
constexpr SInt32 kDragDropEntryDragAt = 0;
constexpr SInt32 kDragDropEntryDropAt = 1;
// Points at the 16-bit length; the name's units start two bytes later, at entry offset 4.
constexpr SInt32 kDragDropEntryNameAt = 2;

// Fields are copied bytewise because the packed layout leaves some unaligned: the 32-bit action
// mask sits at offset 18, which is not a multiple of 4.
template <typename T>
T ReadDragDropField(const UInt8* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void WriteDragDropField(UInt8* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Serves as both the size of a block with this many entries and the offset of the entry with that
// zero-based index: 2 gives 26 + 2 * 70 = 166, where the third entry starts.
SInt64 DragDropBlockBytes(SInt64 entries) {
  return kDragDropHeaderSize + entries * kDragDropFlavourSize;
}

// The entries the block's bytes hold.
SInt64 DragDropRoomOf(Handle block) {
  if (block == nullptr || *block == nullptr) return 0;
  const SInt64 size = GetHandleSize(block);
  return size < kDragDropHeaderSize ? 0 : (size - kDragDropHeaderSize) / kDragDropFlavourSize;
}

}  // namespace

VDragDropProperties::VDragDropProperties() { MakeEmpty(); }

VDragDropProperties::VDragDropProperties(Handle block) { SetBlock(block); }

VDragDropProperties::~VDragDropProperties() {
  if (fBlock != nullptr) DisposeHandle(fBlock);
}

bool VDragDropProperties::IsReadableBlock(Handle block) {
  // The version takes two bytes, so a shorter block is turned down before it is read.
  if (block == nullptr || *block == nullptr || GetHandleSize(block) < 2) return false;
  return ReadDragDropField<SInt16>(reinterpret_cast<const UInt8*>(*block)) == kDragDropBlockVersion;
}

bool VDragDropProperties::IsWellFormedBlock(Handle block) {
  // The whole header must be present before capacity and count are read from it.
  if (!IsReadableBlock(block) || GetHandleSize(block) < kDragDropHeaderSize) return false;
  const auto* bytes = reinterpret_cast<const UInt8*>(*block);
  const SInt64 capacity = ReadDragDropField<SInt16>(bytes + kDragDropCapacityAt);
  const SInt64 count = ReadDragDropField<SInt16>(bytes + kDragDropCountAt);
  const SInt64 room = DragDropRoomOf(block);
  // With count <= capacity <= room established here, the loop below can read each entry in use
  // without leaving the block.
  if (capacity < 0 || count < 0 || count > capacity || capacity > room) return false;
  for (SInt64 i = 0; i < count; ++i) {
    const UInt8* entry = bytes + DragDropBlockBytes(i);
    const SInt16 length = ReadDragDropField<SInt16>(entry + kDragDropEntryNameAt);
    if (length < 0 || length > kDragDropNameMax) return false;
  }
  return true;
}

void VDragDropProperties::MakeEmpty() {
  if (fBlock != nullptr) DisposeHandle(fBlock);
  // Cleared memory already supplies zero margins, actions and count, so only the version and the
  // capacity need writing.
  fBlock = NewHandleClear(Size(DragDropBlockBytes(1)));
  if (fBlock == nullptr) return;
  auto* bytes = reinterpret_cast<UInt8*>(*fBlock);
  WriteDragDropField<SInt16>(bytes, kDragDropBlockVersion);
  WriteDragDropField<SInt16>(bytes + kDragDropCapacityAt, 1);
}

void VDragDropProperties::SetBlock(Handle block) {
  if (!IsWellFormedBlock(block)) {
    MakeEmpty();
    return;
  }
  // Only the entries in use come over: the copy has no spare room.
  const auto* source = reinterpret_cast<const UInt8*>(*block);
  const SInt16 count = ReadDragDropField<SInt16>(source + kDragDropCountAt);
  // The copy is finished before the old block is freed, so a well-formed block that is this
  // table's own can be passed in.
  Handle copy = NewHandleClear(Size(DragDropBlockBytes(count)));
  if (copy == nullptr) {
    MakeEmpty();
    return;
  }
  // Allocating can move relocatable blocks, so the pointer is taken from the handle again rather
  // than reused.
  source = reinterpret_cast<const UInt8*>(*block);
  std::memcpy(*copy, source, size_t(DragDropBlockBytes(count)));
  // The copied header still states the source's capacity. A source with capacity 5 and count 2
  // yields a 166-byte copy, which must state 2.
  WriteDragDropField<SInt16>(reinterpret_cast<UInt8*>(*copy) + kDragDropCapacityAt, count);
  if (fBlock != nullptr) DisposeHandle(fBlock);
  fBlock = copy;
}

SInt32 VDragDropProperties::GetCapacity() const {
  if (fBlock == nullptr || *fBlock == nullptr) return 0;
  const SInt64 stated =
      ReadDragDropField<SInt16>(reinterpret_cast<const UInt8*>(*fBlock) + kDragDropCapacityAt);
  // The block can be altered through GetBlock after it was checked, so the stated number is
  // limited again on each call.
  return SInt32(std::clamp<SInt64>(stated, 0, DragDropRoomOf(fBlock)));
}

SInt32 VDragDropProperties::GetCount() const {
  if (fBlock == nullptr || *fBlock == nullptr) return 0;
  const SInt64 stated =
      ReadDragDropField<SInt16>(reinterpret_cast<const UInt8*>(*fBlock) + kDragDropCountAt);
  return SInt32(std::clamp<SInt64>(stated, 0, GetCapacity()));
}

// Gives null for a missing block too, since GetCount is then 0. The pointer goes straight into the
// block and holds only until the block moves or is replaced.
UInt8* VDragDropProperties::Entry(SInt32 n) const {
  if (n < 1 || n > GetCount()) return nullptr;
  return reinterpret_cast<UInt8*>(*fBlock) + DragDropBlockBytes(n - 1);
}

void VDragDropProperties::AddActions(UInt32 mask) {
  if (fBlock == nullptr) return;
  auto* at = reinterpret_cast<UInt8*>(*fBlock) + kDragDropActionsAt;
  WriteDragDropField<UInt32>(at, ReadDragDropField<UInt32>(at) | mask);
}

void VDragDropProperties::ClearActions() {
  if (fBlock == nullptr) return;
  WriteDragDropField<UInt32>(reinterpret_cast<UInt8*>(*fBlock) + kDragDropActionsAt, 0);
}

UInt32 VDragDropProperties::GetActions() const {
  if (fBlock == nullptr) return 0;
  return ReadDragDropField<UInt32>(reinterpret_cast<const UInt8*>(*fBlock) + kDragDropActionsAt);
}

// One shared bit is enough: a mask of 6 matches accepted actions of 2. A mask of 0 matches
// nothing.
bool VDragDropProperties::AcceptsAction(UInt32 mask) const { return (GetActions() & mask) != 0; }

void VDragDropProperties::GetFlavorName(SInt32 n, VString& out) const {
  out.SetEmpty(false);
  const UInt8* entry = Entry(n);
  if (entry == nullptr) return;
  // Limiting the length keeps the copy within the 32-unit local buffer even if the block's bytes
  // changed after the check.
  const SInt32 length = std::clamp<SInt32>(ReadDragDropField<SInt16>(entry + kDragDropEntryNameAt),
                                           0, kDragDropNameMax);
  UniChar units[kDragDropNameMax];
  std::memcpy(units, entry + kDragDropEntryNameAt + 2, size_t(length) * sizeof(UniChar));
  out.FromUniText(units, 0, length, nullptr);
}

UInt8 VDragDropProperties::GetDragFlag(SInt32 n) const {
  const UInt8* entry = Entry(n);
  return entry != nullptr ? entry[kDragDropEntryDragAt] : 0;
}

UInt8 VDragDropProperties::GetDropFlag(SInt32 n) const {
  const UInt8* entry = Entry(n);
  return entry != nullptr ? entry[kDragDropEntryDropAt] : 0;
}

SInt32 VDragDropProperties::FindFlavor(const VString& name) const {
  const SInt32 count = GetCount();
  VStr<kDragDropNameMax> entryName;
  for (SInt32 n = 1; n <= count; ++n) {
    GetFlavorName(n, entryName);
    // No wildcard: a name ending in '@' names only itself.
    if (entryName.CompareStringsNoWildcard(name, false) == 0) return n;
  }
  return 0;
}

UInt8 VDragDropProperties::IsDragFlavor(const VString& name) const {
  // An absent name gives entry 0, for which Entry returns null and the flag reads as 0, so no
  // separate test is needed.
  return GetDragFlag(FindFlavor(name));
}

UInt8 VDragDropProperties::IsDropFlavor(const VString& name) const {
  return GetDropFlag(FindFlavor(name));
}

SInt32 VDragDropProperties::CountFlavors(bool countDrag, bool countDrop) const {
  SInt32 found = 0;
  const SInt32 count = GetCount();
  for (SInt32 n = 1; n <= count; ++n)
    if ((countDrag && GetDragFlag(n) != 0) || (countDrop && GetDropFlag(n) != 0)) ++found;
  return found;
}

bool VDragDropProperties::AddFlavor(UInt8 dragFlag, UInt8 dropFlag, const VString& name) {
  // A name already listed keeps its stored spelling and only gains flags; flags are never cleared
  // here.
  if (const SInt32 n = FindFlavor(name); n != 0) {
    UInt8* entry = Entry(n);
    entry[kDragDropEntryDragAt] |= dragFlag;
    entry[kDragDropEntryDropAt] |= dropFlag;
    return true;
  }
  if (fBlock == nullptr) return false;
  const SInt32 count = GetCount();
  if (GetCapacity() < count + 1) {
    // One entry more at a time; the old block stays when there is no room.
    Handle grown = NewHandleClear(Size(DragDropBlockBytes(count + 1)));
    if (grown == nullptr) return false;
    // Copies the header and the entries in use, so version, margins and actions carry over.
    // Growing from one entry copies 96 bytes into a 166-byte block, whose capacity is then set to
    // 2.
    std::memcpy(*grown, *fBlock, size_t(DragDropBlockBytes(count)));
    WriteDragDropField<SInt16>(reinterpret_cast<UInt8*>(*grown) + kDragDropCapacityAt,
                               SInt16(count + 1));
    DisposeHandle(fBlock);
    fBlock = grown;
  }
  auto* bytes = reinterpret_cast<UInt8*>(*fBlock);
  WriteDragDropField<SInt16>(bytes + kDragDropCountAt, SInt16(count + 1));
  UInt8* entry = bytes + DragDropBlockBytes(count);  // the new last entry
  // Clears whatever a spare slot held, so the unused name units and the reserved bytes are zero.
  std::memset(entry, 0, size_t(kDragDropFlavourSize));
  entry[kDragDropEntryDragAt] = dragFlag;
  entry[kDragDropEntryDropAt] = dropFlag;
  const SInt32 length = std::min(name.GetLength(), kDragDropNameMax);
  WriteDragDropField<SInt16>(entry + kDragDropEntryNameAt, SInt16(length));
  for (SInt32 i = 0; i < length; ++i)
    WriteDragDropField<UniChar>(entry + kDragDropEntryNameAt + 2 + 2 * i, name.GetUniChar(i + 1));
  return true;
}

void VDragDropProperties::RemoveFlavorAt(SInt32 n) {
  const SInt32 count = GetCount();
  if (n < 1 || n > count) return;
  UInt8* entry = Entry(n);
  // Source and destination overlap, hence memmove. Removing entry 1 of 3 shifts 2 * 70 = 140 bytes
  // down; removing the last shifts none.
  std::memmove(entry, entry + kDragDropFlavourSize, size_t(count - n) * kDragDropFlavourSize);
  // Must come before the count is lowered: afterwards Entry(count) would be out of range and
  // return null.
  std::memset(Entry(count), 0, size_t(kDragDropFlavourSize));
  WriteDragDropField<SInt16>(reinterpret_cast<UInt8*>(*fBlock) + kDragDropCountAt,
                             SInt16(count - 1));
}

// For the drag side with A (drag only), B (both) and C (drop only), the first pass removes A; the
// second clears B's drag flag, finds nothing to remove and returns, leaving B and C. Entries with
// neither flag stay as well.
void VDragDropProperties::RemoveAllWithFlag(SInt32 flagOffset) {
  const SInt32 otherOffset =
      flagOffset == kDragDropEntryDragAt ? kDragDropEntryDropAt : kDragDropEntryDragAt;
  for (;;) {
    SInt32 found = 0;
    const SInt32 count = GetCount();
    for (SInt32 n = 1; n <= count && found == 0; ++n) {
      UInt8* entry = Entry(n);
      if (entry[flagOffset] == 0) continue;
      if (entry[otherOffset] == 0)
        found = n;
      else
        entry[flagOffset] = 0;
    }
    if (found == 0) return;
    // Removal renumbers the entries behind it, so the search starts again from entry 1. Each round
    // shortens the table by one, so the loop ends.
    RemoveFlavorAt(found);
  }
}

void VDragDropProperties::RemoveAllDragFlavors() { RemoveAllWithFlag(kDragDropEntryDragAt); }

void VDragDropProperties::RemoveAllFlavors() { RemoveAllWithFlag(kDragDropEntryDropAt); }

void VDragDropProperties::GetMargins(SInt32* left, SInt32* top, SInt32* right,
                                     SInt32* bottom) const {
  // Without a block the margins read as zero. Each output pointer may be null if the caller does
  // not need that side.
  SInt32 margins[4] = {0, 0, 0, 0};
  if (fBlock != nullptr)
    std::memcpy(margins, reinterpret_cast<const UInt8*>(*fBlock) + kDragDropMarginsAt,
                sizeof margins);
  if (left) *left = margins[0];
  if (top) *top = margins[1];
  if (right) *right = margins[2];
  if (bottom) *bottom = margins[3];
}

bool VDragDropProperties::AcceptsTable(const VDragDropProperties* dragTable,
                                       UInt32 dropActions) const {
  // The actions are compared first, so drop actions of 1 against accepted actions of 2 fail
  // without looking at a single name.
  if (dragTable == nullptr || (dropActions & GetActions()) == 0) return false;
  const SInt32 count = GetCount();
  VStr<kDragDropNameMax> name;
  for (SInt32 n = 1; n <= count; ++n) {
    // The roles differ by table: this one is searched for drop flags, the other for drag flags.
    // Entries here that can only be dragged are passed over.
    if (GetDropFlag(n) == 0) continue;
    GetFlavorName(n, name);
    if (dragTable->IsDragFlavor(name) != 0) return true;
  }
  return false;
}

bool VDragDropProperties::AcceptsDrag(VDragger* dragger) const {
  return AcceptsTable(VDragDropDragger::DragTableOf(dragger),
                      VDragDropDragger::DropActionsOf(dragger));
}
