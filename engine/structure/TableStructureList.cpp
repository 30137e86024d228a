// The table structure array of the open database.
#include "engine/structure/TableStructureList.h"

#include <algorithm>
#include <utility>

#include "engine/data/TableGlobals.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

// Reads the stored table list and names from raw bytes and keeps the run-time list of loaded
// tables. The byte readers bound each access by the image size, so a short image gives -1, false
// or an empty name. The run-time side holds records and names in two vectors that grow together in
// Append and empty together in Clear, so table t sits at index t - 1 in both.
SInt32 TableListCount(const UInt8* prefs, SInt64 size) {
  if (prefs == nullptr || size < 2) return -1;
  const SInt32 count = SInt16(platform::ReadBE16(prefs + kPrTableCount));
  if (count < 0 || count > kMaxTables) return -1;
  // The header is 78 bytes even with no table: entry 1 ends at 92.
  if (size < std::max<SInt64>(kStructurePrefsHeaderSize, TableListEntryOffset(count + 1)))
    return -1;
  return count;
}

bool RunTableTriggersOnFormEvents() {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  return prefs != nullptr && GetHandleSize(prefs) > kPrFormEventOption &&
         (*prefs)[kPrFormEventOption] != 0;
}

bool UsesRadioButtonGroups() {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  return prefs != nullptr && GetHandleSize(prefs) > kPrOptions3 && ((*prefs)[kPrOptions3] & 4) != 0;
}

bool TableListEntryInvisible(const UInt8* prefs, SInt64 size, SInt32 t) {
  // Table 2's byte is at 64 + 28 + 12 = 104, so the image must hold at least 105 bytes.
  if (prefs == nullptr || t < 1 || SInt64(TableListEntryOffset(t)) + kTleListed >= size)
    return false;
  return prefs[TableListEntryOffset(t) + kTleListed] != 0;
}

std::string TableNameAt(const UInt8* names, SInt64 size, SInt32 t) {
  if (names == nullptr || t < 1 || SInt64(t) * kTableNameSize > size) return std::string();
  const UInt8* p = names + SInt64(t - 1) * kTableNameSize;
  // A damaged length byte such as 200 is cut to 31, so the name cannot run into the next table's
  // entry.
  const size_t n = std::min<size_t>(p[0], kTableNameSize - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

TableRecord* TableStructureList::Record(SInt16 t) {
  if (t < 1 || t > Count()) return nullptr;
  // This points into the vector: a later Append may move the records and leave it dangling, while
  // the structures they own stay where they are.
  return &tables_[size_t(t - 1)];
}

TableStructure* TableStructureList::Structure(SInt16 t) {
  TableRecord* r = Record(t);
  return r ? r->structure.get() : nullptr;
}

bool TableStructureList::IsTableVisibleEntry(SInt16 t) const {
  return t >= 1 && t <= Count() && tables_[size_t(t - 1)].invisible == 0;
}

std::string TableStructureList::Name(SInt16 t) const {
  if (t < 1 || t > SInt16(names_.size())) return std::string();
  return names_[size_t(t - 1)];
}

SInt16 TableStructureList::Append(std::unique_ptr<TableStructure> structure,
                                  const std::string& name) {
  const SInt16 t = SInt16(tables_.size() + 1);
  if (structure) structure->SetTableNumber(t);
  TableRecord record;
  record.structure = std::move(structure);
  tables_.push_back(std::move(record));
  // One of the 32 stored bytes is the length, which leaves 31 for characters.
  names_.push_back(name.substr(0, kTableNameSize - 1));
  return t;
}

void TableStructureList::Clear() {
  tables_.clear();
  names_.clear();
}

TableStructureList& OpenTableStructures() {
  static TableStructureList list;
  return list;
}

SInt32 TableStructureList::LiveRecordCount(SInt16 t) const {
  const TableDescriptor* d = GetTableDescriptor(t);
  return d && d->counted ? d->recordCount : -1;
}
