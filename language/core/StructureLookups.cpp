/*
 * Finds variables, fields, tables, forms and choice lists by name, id or position, in good part
 * straight from the bytes the structure stores. Form lists and the choice-list table are built
 * alike: a head that starts with a big-endian 16-bit count, then entries of fixed size with a
 * Pascal name in front and an id at offset 32. The stated count is held to the whole entries the
 * bytes have room for. Positions count from 1. What a miss returns differs between the functions,
 * so callers must check for the right value: null, 0, -1 or one they supply.
 */
#include "language/core/StructureLookups.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"

namespace language {
namespace {

// A length byte and 31 characters fill the 32 bytes that come before an entry's id.
constexpr SInt16 kObjectNameCut = 31;

// The choice-list table's bytes and the number of whole entries they hold.
const UInt8* ChoiceListEntries(SInt32* count) {
  *count = 0;
  // The pointer returned leads into this handle's block, so it is good only while the block is
  // neither moved nor released.
  Handle table = Get1PseudoResource('LEQ7', 0);
  if (table == nullptr || *table == nullptr) return nullptr;
  const Size size = GetHandleSize(table);
  if (size < kChoiceListTableHead) return nullptr;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*table);
  const SInt64 room = (SInt64(size) - kChoiceListTableHead) / kChoiceListEntrySize;
  // The count is read as signed: bytes FF FF mean -1, which the clamp turns into 0 entries.
  const SInt64 stated = SInt16(platform::ReadBE16(bytes));
  *count = SInt32(std::clamp<SInt64>(stated, 0, room));
  return bytes + kChoiceListTableHead;
}

// Cuts a wanted name the way entry names are cut, so a 40-character name matches an entry holding
// its first 31 characters.
void CopyCutName(ConstStr255Param from, Str255 to) {
  std::memcpy(to, from, size_t(from[0]) + 1);
  if (to[0] > kObjectNameCut) TruncatePString(to, kObjectNameCut);
}

// The name of a 32-byte entry: a damaged length byte never reads past it.
void EntryName(const UInt8* entry, Str255 to) {
  to[0] = std::min<UInt8>(entry[0], UInt8(kObjectNameCut));
  std::memcpy(to + 1, entry + 1, to[0]);
}

// Searches depth first and compares addresses, not contents. The depth limit ends the recursion
// even if a subtable were to lead back to a table above it.
bool SubtableBelow(const TableStructure& table, const TableStructure* structure, SInt32 depth) {
  if (depth >= kMaxSubtableDepth) return false;
  for (SInt16 f = 1; f <= table.FieldCount(); ++f) {
    const TableStructure* sub = table.Subtable(f);
    if (sub == nullptr) continue;
    if (sub == structure || SubtableBelow(*sub, structure, depth + 1)) return true;
  }
  return false;
}

}  // namespace

Handle GetVariableEntry(ConstStr255Param name, bool interprocess) {
  VQ7Variables* table = interprocess ? InterprocessVariableTable() : ProcessVariableTable();
  if (table == nullptr || name == nullptr || name[0] == 0) return nullptr;
  return table->GetEntry(name);
}

void FieldNameText(const TableStructure* table, SInt16 field, StringPtr buffer, SInt16 size,
                   bool throughContext) {
  // size includes the length byte: 32 leaves room for 31 characters, and 1 leaves room for an
  // empty name only. Longer names are cut.
  if (buffer == nullptr || size < 1) return;
  buffer[0] = 0;
  if (table == nullptr || field < 1 || field > table->FieldCount()) return;
  const std::string name =
      throughContext ? GetFieldDisplayName(*table, field, 0) : table->Field(field).Name();
  // A length byte cannot state more than 255, however large the buffer is.
  const size_t room = std::min<size_t>(size_t(size - 1), 255);
  buffer[0] = UInt8(std::min(name.size(), room));
  std::memcpy(buffer + 1, name.data(), buffer[0]);
}

// Asks whether structure lies somewhere beneath table. A table does not count as its own subtable,
// because the search starts with its fields.
bool IsSubtableOf(const TableStructure* table, const TableStructure* structure) {
  if (table == nullptr || structure == nullptr) return false;
  return SubtableBelow(*table, structure, 0);
}

// Returns the table of the open list that is the given structure or contains it, so a subtable
// leads to its top-level table. With no database open the answer is null.
TableStructure* IsOpenTableStructure(const TableStructure* structure) {
  if (structure == nullptr || !shell::AppGlobals().databaseOpen) return nullptr;
  TableStructureList& list = OpenTableStructures();
  for (SInt16 t = 1; t <= list.Count(); ++t) {
    TableStructure* table = list.Structure(t);
    if (table == nullptr) continue;
    if (table == structure || IsSubtableOf(table, structure)) return table;
  }
  return nullptr;
}

SInt16 FindFormById(const TableStructure* table, SInt16 formId, const UInt8** outEntry) {
  // Cleared first, so a miss on whichever path leaves the caller with null and not an old pointer.
  if (outEntry != nullptr) *outEntry = nullptr;
  if (table == nullptr || table->formList.size() < size_t(kFormListHeadSize)) return -1;
  const std::vector<UInt8>& list = table->formList;
  const SInt32 room = SInt32((list.size() - kFormListHeadSize) / kFormListEntrySize);
  // Only the upper end is limited here; a negative count simply gives the loop nothing to do.
  const SInt32 count = std::min<SInt32>(SInt16(platform::ReadBE16(list.data())), room);
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8* entry = list.data() + kFormListHeadSize + i * kFormListEntrySize;
    if (SInt16(platform::ReadBE16(entry + 32)) != formId) continue;
    // The entry points into the table's own formList and is valid until that vector changes.
    if (outEntry != nullptr) *outEntry = entry;
    return SInt16(i + 1);
  }
  return -1;
}

SInt16 FindFormByName(const TableStructure* table, ConstStr255Param name) {
  if (table == nullptr || name == nullptr || table->formList.size() < size_t(kFormListHeadSize))
    return -1;
  Str255 wanted;
  CopyCutName(name, wanted);
  const std::vector<UInt8>& list = table->formList;
  const SInt32 room = SInt32((list.size() - kFormListHeadSize) / kFormListEntrySize);
  const SInt32 count = std::min<SInt32>(SInt16(platform::ReadBE16(list.data())), room);
  for (SInt32 i = 0; i < count; ++i) {
    Str255 entryName;
    EntryName(list.data() + kFormListHeadSize + i * kFormListEntrySize, entryName);
    // The first match wins, so of two entries with equal names the earlier position is returned.
    if (structure::ResourceNamesEqual(entryName, wanted)) return SInt16(i + 1);
  }
  return -1;
}

namespace {

// The whole entries a form list's bytes hold, never more than its count says.
SInt32 FormListEntryCount(const UInt8* list, SInt32 size) {
  if (list == nullptr || size < kFormListHeadSize) return 0;
  const SInt32 room = (size - kFormListHeadSize) / kFormListEntrySize;
  return std::clamp<SInt32>(SInt16(platform::ReadBE16(list)), 0, room);
}

}  // namespace

SInt16 FindFormInFormList(ConstStr255Param name, SInt16 notFound, const UInt8* list, SInt32 size) {
  if (name == nullptr || name[0] == 0) return notFound;
  Str255 wanted;
  CopyCutName(name, wanted);
  const SInt32 count = FormListEntryCount(list, size);
  for (SInt32 i = 0; i < count; ++i) {
    Str255 entryName;
    EntryName(list + kFormListHeadSize + i * kFormListEntrySize, entryName);
    // Names are compared by the rule for variable names here, while FindFormByName uses the one
    // for resource names, so the two need not agree on a match.
    if (CompareVariableNames(entryName, wanted) == kCompareEqual) return SInt16(i + 1);
  }
  return notFound;
}

const UInt8* FormListEntryAt(const UInt8* list, SInt32 size, SInt16 position) {
  // Position 1 is the entry right behind the head; 0, negative positions and those past the held
  // count give null.
  if (position < 1 || position > FormListEntryCount(list, size)) return nullptr;
  return list + kFormListHeadSize + (position - 1) * kFormListEntrySize;
}

// The entry must not be null, so a result of FormListEntryAt has to be checked before it is passed
// here.
SInt16 FormEntryId(const UInt8* entry) {
  return SInt16(platform::ReadBE16(entry + kFormListEntryId));
}

SInt16 FormEntryAccessGroup(const UInt8* entry) {
  return SInt16(platform::ReadBE16(entry + kFormListEntryAccessGroup));
}

SInt16 FindChoiceListIndexById(SInt16 id) {
  SInt32 count = 0;
  // Without a usable table the pointer is null, but the count is then 0 and the loop does not
  // touch it.
  const UInt8* entries = ChoiceListEntries(&count);
  for (SInt32 i = 0; i < count; ++i) {
    if (SInt16(platform::ReadBE16(entries + i * kChoiceListEntrySize + 32)) == id)
      return SInt16(i + 1);
  }
  // Positions start at 1, so 0 cannot be mistaken for a hit.
  return 0;
}

// The buffer must exist and hold 32 bytes, the length and up to 31 characters. A position outside
// the table leaves the name empty.
void GetChoiceListNameAt(StringPtr name, SInt16 position) {
  name[0] = 0;
  SInt32 count = 0;
  const UInt8* entries = ChoiceListEntries(&count);
  if (position < 1 || position > count) return;
  EntryName(entries + (position - 1) * kChoiceListEntrySize, name);
}

// Returns the list's id, not its position as FindChoiceListIndexById does.
SInt16 FindChoiceListByName(ConstStr255Param name) {
  if (name == nullptr) return -1;
  Str255 wanted;
  CopyCutName(name, wanted);
  SInt32 count = 0;
  const UInt8* entries = ChoiceListEntries(&count);
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8* entry = entries + i * kChoiceListEntrySize;
    Str255 entryName;
    EntryName(entry, entryName);
    if (structure::ResourceNamesEqual(entryName, wanted))
      return SInt16(platform::ReadBE16(entry + 32));
  }
  return -1;
}

void SetHandleListWord(Handle handles, SInt16 value, SInt32 position) {
  if (handles == nullptr || *handles == nullptr || position < 1) return;
  // The block is an array of handles: with 8-byte handles, 24 bytes hold positions 1 to 3, and
  // position 4 writes nothing.
  if (position > SInt32(GetHandleSize(handles) / Size(sizeof(Handle)))) return;
  Handle inner = reinterpret_cast<Handle*>(*handles)[position - 1];
  if (inner == nullptr || *inner == nullptr || GetHandleSize(inner) < 2) return;
  // Stored big-endian whatever the platform, over the first two bytes of the inner block; the rest
  // of it stays as it was.
  platform::WriteBE16(*inner, UInt16(value));
}

}  // namespace language
