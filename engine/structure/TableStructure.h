// A table structure: what the structure knows of one table (or subtable), as
// stored in the pseudo-resource 'FIQ7'. A 30-byte header is followed by one
// 66-byte FieldDescriptor per field; field n (from 1) starts at
// 30 + 66 x (n - 1). The bytes stay big-endian in memory, read by offset.
//
// Header layout:
//   +0  int16  field count
//   +2  int16  id of the table's trigger method ('CCQ7'), 0 none
//   +4  int16  id of the table's form list ('TFQ7')
//   +6  int16  table number (1-based), written when the structure is loaded
//   +8  byte   non-zero when a field is of type 2, 3, 10 or 30
//   +9  byte   non-zero when a field is a subtable
//   +10 int32  stored 0 (the form list, once loaded, is held beside the bytes)
//   +14 Rect   the table's box in the structure editor (top, left, bottom, right)
//   +22 int16  0
//   +24..27    trigger on: saving a new record, saving, deleting, loading
//   +28 int16  0
//
// What the original kept in 4-byte handle slots of the same bytes (the form
// list at +10, a subtable's loaded structure at +40 of its field) is held
// here in typed members; those bytes keep their stored values, so the bytes
// written back are the bytes read, apart from the run-time words that
// StoredBytes() resets.
//
// A stored structure may be longer than 30 + 66n (a new table is made with
// room for one field and no field): readers take the count from +0 and
// never rely on the size beyond that.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "platform/MacTypes.h"

constexpr SInt32 kTableStructureHeaderSize = 30;
// The most fields a table or subtable may have.
constexpr SInt16 kMaxFieldsPerTable = 101;
// How deep subtables may nest; deeper links are taken for a damaged
// structure (a cycle of subtable ids would otherwise never end).
constexpr SInt32 kMaxSubtableDepth = 16;
// A new table: the header and room for one field, with 0 fields.
constexpr SInt32 kNewTableStructureSize = 96;

// Header offsets.
enum : SInt32 {
  kTsFieldCount = 0,
  kTsTriggerMethodId = 2,
  kTsFormListId = 4,
  kTsTableNumber = 6,
  kTsHasLargeValues = 8,
  kTsHasSubtable = 9,
  kTsFormListSlot = 10,
  kTsBox = 14,
  kTsTriggers = 24,  // four bytes, trigger events 1 to 4
};

// Trigger events of a table.
enum TriggerEvent : SInt16 {
  kTriggerSavingNew = 1,
  kTriggerSaving = 2,
  kTriggerDeleting = 3,
  kTriggerLoading = 4,
};

// The form list 'TFQ7' of a table: int16 count, two int16 positions of the
// default forms, then 270-byte entries (name in 32 bytes, form id at +32, the
// form's access group at +34, a 120-byte block at +50 whose first int16 says
// whether it is set).
constexpr SInt32 kFormListHeadSize = 6;
constexpr SInt32 kFormListEntrySize = 270;
constexpr SInt32 kFormListEntryId = 32;
constexpr SInt32 kFormListEntryAccessGroup = 34;
constexpr SInt32 kFormListEntryBlock = 50;
constexpr SInt32 kFormListEntryBlockSize = 120;
// A new table's list: one empty entry.
constexpr SInt32 kNewFormListSize = kFormListHeadSize + kFormListEntrySize;

// Result of a structure that fails its checks.
enum : OSErr { kErrDamagedTableStructure = -9989 };

class TableStructure {
 public:
  // A structure of 0 fields (30 zero bytes).
  TableStructure();
  // Takes bytes that passed ValidateTableStructure.
  explicit TableStructure(std::vector<UInt8> bytes);
  TableStructure(const TableStructure&) = delete;
  TableStructure& operator=(const TableStructure&) = delete;

  // The bytes as held (run-time values included).
  const std::vector<UInt8>& Bytes() const { return bytes_; }
  std::vector<UInt8>& Bytes() { return bytes_; }
  // The bytes to store: index numbers -1 and the form list slot 0. The
  // flag bits stay: an index marked missing is still built at the next
  // opening, and the relation-target bits are worked out afresh anyway.
  std::vector<UInt8> StoredBytes() const;

  SInt16 FieldCount() const;
  // Field n from 1 to FieldCount(). The view reads and writes these bytes.
  FieldDescriptor Field(SInt16 n) const;
  // Appends a field with InitFieldDescriptor defaults, growing the bytes when
  // the spare room is used up, and keeps the header's +8/+9 bytes right.
  // Answers the new field's number, 0 when the table has kMaxFieldsPerTable.
  SInt16 AddField(const std::string& name, UInt8 type);

  SInt16 TriggerMethodId() const { return Get16(kTsTriggerMethodId); }
  void SetTriggerMethodId(SInt16 id) { Set16(kTsTriggerMethodId, id); }
  SInt16 FormListId() const { return Get16(kTsFormListId); }
  void SetFormListId(SInt16 id) { Set16(kTsFormListId, id); }
  // 0 for a subtable.
  SInt16 TableNumber() const { return Get16(kTsTableNumber); }
  void SetTableNumber(SInt16 n) { Set16(kTsTableNumber, n); }
  bool HasLargeValues() const { return bytes_[kTsHasLargeValues] != 0; }
  bool HasSubtable() const { return bytes_[kTsHasSubtable] != 0; }
  Rect Box() const;
  void SetBox(const Rect& box);
  // Whether the table's trigger runs for an event (1 to 4).
  bool TriggerRunsOn(SInt16 event) const;
  void SetTriggerRunsOn(SInt16 event, bool on);

  // The loaded structure of subtable field n, or null (not a subtable field,
  // or not loaded).
  TableStructure* Subtable(SInt16 n) const;
  void SetSubtable(SInt16 n, std::unique_ptr<TableStructure> subtable);

  // The form list ('TFQ7' data, big-endian) once loaded; empty before.
  std::vector<UInt8> formList;
  // The 'FIQ7' id the structure was loaded from or stored under (0 none).
  SInt16 resourceId = 0;

  SInt16 Get16(SInt32 offset) const;
  void Set16(SInt32 offset, SInt16 v);

 private:
  std::vector<UInt8> bytes_;
  std::vector<std::unique_ptr<TableStructure>> subtables_;  // [n - 1]
};

// Checks a table structure read from a file or received from a client
// before anything trusts it: size >= 30 + 66n, 0 <= n <= kMaxFieldsPerTable,
// known field types, names of at most 31 characters, relation path counts of
// at most 4 and, when tableCount >= 0, related tables within 0..tableCount.
// Answers noErr or kErrDamagedTableStructure.
[[nodiscard]] OSErr ValidateTableStructure(const UInt8* bytes, SInt64 size, SInt32 tableCount);

// The field a table structure reaches by a path: each of the first count - 1
// numbers names a subtable field whose loaded structure the next number is
// taken in; the last names the field. *owner receives the structure that
// holds it. False when a number is out of range, a step is not a loaded
// subtable, or the path is deeper than kMaxSubtableDepth.
bool FieldAtPath(const TableStructure& table, const SInt16* path, SInt32 count,
                 TableStructure** owner, SInt16* field);

// Why the fields a stored record image names cannot be those of a record of
// this table: more fields than the table has, or a field of another type
// than the table's field of that number; empty when they fit (an image of
// fewer fields is a record saved before fields were added). Reads only the
// image's 8-byte header and its field directory (4 bytes a field; either
// byte order, as the marker at +0 says), of which `length` bytes are there.
// The words follow "the record holds ...": "3 fields, where the table has 2".
std::string ImageFieldsMisfit(const TableStructure& table, const UInt8* image, SInt32 length);
