// The table structure array of the open database: one run-time table record
// per table, indexed by table number, holding the table's loaded structure
// and the values the data layer keeps beside it. The opening fills it from
// the structure's table list ('PRQ7' 0) and CreateTable appends to it.
//
// The table list itself ('PRQ7' 0, 78-byte header then 14 bytes a table at
// 64 + 14t) and the names ('WNQ7' 0, 32 bytes a table) are read through the
// small accessors below, by offset, in their stored order.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/TableStructure.h"
#include "platform/MacTypes.h"

// 'PRQ7' 0: the structure's preferences record with its table list.
constexpr SInt32 kStructurePrefsHeaderSize = 78;
constexpr SInt32 kTableListEntrySize = 14;
constexpr SInt32 kTableListBase = 64;  // entry t (from 1) at 64 + 14t
constexpr SInt16 kStructurePrefsSignature = 4444;
constexpr UInt8 kStructureFormatVersion = 15;
constexpr SInt16 kMaxTables = 255;
enum : SInt32 {
  kPrTableCount = 0,
  kPrOptions2 = 2,
  kPrOptions3 = 3,
  kPrFormatVersion = 4,
  kPrUsesLog = 6,
  kPrFormEventOption = 9,
  kPrSignature = 10,
  // Set in every structure made by this version; the conversion of an older
  // structure clears it, and the looks then read a missing Mac OS default
  // look as look 1 rather than automatic.
  kPrMadeByThisVersion = 74,
};
// Offsets within a table list entry.
enum : SInt32 {
  kTleStructureId = 0,
  // The four access groups: load, save, add, delete.
  kTleLoadGroup = 2,
  kTleDeleteGroup = 8,
  kTleOwnerGroup = 10,
  kTleListed = 12,
  kTleSecondFlag = 13,
};
// 'WNQ7' 0: 32 bytes a table, length-prefixed.
constexpr SInt32 kTableNameSize = 32;

// Offset of table t's entry in 'PRQ7' 0.
constexpr SInt32 TableListEntryOffset(SInt32 t) { return kTableListBase + kTableListEntrySize * t; }
// The number of tables of a 'PRQ7' 0 image, or -1 when it is too short for
// its count or the count is out of 0..kMaxTables.
SInt32 TableListCount(const UInt8* prefs, SInt64 size);
// Whether table t's entry of a 'PRQ7' 0 image marks it invisible: its byte
// kTleListed is non-zero (a table made by CreateTable holds 0 there). False
// when t is out of range.
bool TableListEntryInvisible(const UInt8* prefs, SInt64 size, SInt32 t);
// Whether the open structure runs table triggers on form events: byte
// kPrFormEventOption of its 'PRQ7' 0 is not 0. False without a structure.
bool RunTableTriggersOnFormEvents();
// Whether the open structure groups radio buttons by their group number:
// bit 2 (value 4) of byte kPrOptions3 of its 'PRQ7' 0. False without a
// structure.
bool UsesRadioButtonGroups();
// Table t's name from a 'WNQ7' 0 image; empty when out of range.
std::string TableNameAt(const UInt8* names, SInt64 size, SInt32 t);

// The run-time record of one table.
struct TableRecord {
  std::unique_ptr<TableStructure> structure;
  // Values of the data and index layers, with the initial values they need.
  SInt32 engineWord0 = 0;
  UInt8 engineFlag = 0;
  SInt32 engineWord1 = 0;
  SInt32 engineWord2 = 0;
  SInt32 engineWord3 = 0;
  SInt16 engineValue0 = 0;
  SInt16 engineValue1 = 0;
  SInt32 engineSetting0 = 9000;
  SInt32 engineSetting1 = 1;
  SInt32 engineSetting2 = 10;
  // Loaded blocks of the table; [1] is the record address index block.
  std::array<Handle, 5> cacheHandles{};
  // The table list entry's invisible byte and the flag byte after it, taken
  // at loading.
  UInt8 invisible = 0;
  UInt8 secondFlag = 0;
};

class TableStructureList {
 public:
  // Number of tables.
  SInt16 Count() const { return SInt16(tables_.size()); }
  // Table t from 1; null when out of range.
  TableRecord* Record(SInt16 t);
  // Live records of table t, -1 until counted: the data file's own count
  // (CountTableRecords keeps it), not a copy.
  SInt32 LiveRecordCount(SInt16 t) const;
  TableStructure* Structure(SInt16 t);
  // Table t's name (from 'WNQ7' 0); empty when out of range.
  std::string Name(SInt16 t) const;
  // Whether table t is listed to users (not marked invisible in the table
  // list); false when out of range.
  bool IsTableVisibleEntry(SInt16 t) const;
  // Appends a table and answers its number; the structure gets that number.
  SInt16 Append(std::unique_ptr<TableStructure> structure, const std::string& name);
  // Forgets every table (closing the database).
  void Clear();

 private:
  std::vector<TableRecord> tables_;
  std::vector<std::string> names_;
};

// The table structures of the open database.
TableStructureList& OpenTableStructures();
