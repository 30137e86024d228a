#include "language/core/StructureLookups.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"

namespace language {
namespace {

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
  if (buffer == nullptr || size < 1) return;
  buffer[0] = 0;
  if (table == nullptr || field < 1 || field > table->FieldCount()) return;
  const std::string name =
      throughContext ? GetFieldDisplayName(*table, field, 0) : table->Field(field).Name();
  const size_t room = std::min<size_t>(size_t(size - 1), 255);
  buffer[0] = UInt8(std::min(name.size(), room));
  std::memcpy(buffer + 1, name.data(), buffer[0]);
}

bool IsSubtableOf(const TableStructure* table, const TableStructure* structure) {
  if (table == nullptr || structure == nullptr) return false;
  return SubtableBelow(*table, structure, 0);
}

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
  if (outEntry != nullptr) *outEntry = nullptr;
  if (table == nullptr || table->formList.size() < size_t(kFormListHeadSize)) return -1;
  const std::vector<UInt8>& list = table->formList;
  const SInt32 room = SInt32((list.size() - kFormListHeadSize) / kFormListEntrySize);
  const SInt32 count = std::min<SInt32>(SInt16(platform::ReadBE16(list.data())), room);
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8* entry = list.data() + kFormListHeadSize + i * kFormListEntrySize;
    if (SInt16(platform::ReadBE16(entry + 32)) != formId) continue;
    if (outEntry != nullptr) *outEntry = entry;
    return SInt16(i + 1);
  }
  return -1;
}

void SetHandleListWord(Handle handles, SInt16 value, SInt32 position) {
  if (handles == nullptr || *handles == nullptr || position < 1) return;
  if (position > SInt32(GetHandleSize(handles) / Size(sizeof(Handle)))) return;
  Handle inner = reinterpret_cast<Handle*>(*handles)[position - 1];
  if (inner == nullptr || *inner == nullptr || GetHandleSize(inner) < 2) return;
  platform::WriteBE16(*inner, UInt16(value));
}

}  // namespace language
