/*
 * Serves requests for user and group names, for translation between real table and field numbers
 * and positions in registered display list 0, for a field's relation, and for keeping a selection
 * under a name. The translators change the block's numbers in place, table first and then field,
 * and put the table number back if the field fails. With an empty list they leave the numbers
 * alone and report no error. Failures in the table or field number go to the block's error word,
 * while those of the named selection calls stay in the engine error.
 */
#include "plugins/host/StructureSelectors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/records/DisplayNames.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Memory.h"
#include "plugins/host/FieldValueSelectors.h"
#include "plugins/host/RecordSelectors.h"

namespace plugins {
namespace {

using HostService = std::function<void(HostParamBlock*)>;

enum : SInt16 {
  kErrNoTable = 4001,
  kErrNoField = 4003,
};
// A name slot of 112 and 145: a length byte and at most 31 characters.
constexpr size_t kNameSlot = 32;
// A registration lists at most this many fields.
constexpr SInt16 kMaxRegisteredFields = 512;

// --- User and group names.

void NameList(HostParamBlock* block, const std::vector<Handle>& first,
              const std::vector<Handle>& second, const UInt8* (*nameOf)(Handle)) {
  const size_t count = first.size() + second.size();
  // One block holds both lists back to back in 32-byte slots. With 3 names in the first list and 2
  // in the second it takes 160 bytes, and the second list starts at byte 96. Clearing it leaves
  // zeros after each shorter name.
  Handle names = NewHandleClear(Size(count * kNameSlot));
  if (names == nullptr) {
    block->handleOrPtr = nullptr;
    block->error = memFullErr;
    return;
  }
  // This points straight into the relocatable block, so nothing called in the loop may move
  // memory.
  UInt8* slot = reinterpret_cast<UInt8*>(*names);
  for (const std::vector<Handle>* list : {&first, &second}) {
    for (Handle record : *list) {
      const UInt8* name = nameOf(record);
      // A 40-character name goes out with length 31 and its first 31 characters; copying more
      // would run into the next slot.
      const UInt8 n = std::min<UInt8>(name[0], kNameSlot - 1);
      slot[0] = n;
      std::memcpy(slot + 1, name + 1, n);
      slot += kNameSlot;
    }
  }
  // The handle is not released here and passes to the caller, who needs the two counts to find
  // where the second list begins.
  block->handleOrPtr = names;
  block->longs[0] = SInt32(first.size());
  block->longs[1] = SInt32(second.size());
}

void UserNamesService(HostParamBlock* block) {
  const UsersAndGroupsState& state = UsersAndGroups();
  NameList(block, state.main.users, state.second.users, UserName);
}

void GroupNamesService(HostParamBlock* block) {
  const UsersAndGroupsState& state = UsersAndGroups();
  NameList(block, state.main.groups, state.second.groups, GroupName);
}

// --- The registered display list.

const std::vector<SInt16>& Registered() { return RegisteredTables(0); }

// The field list of a registered table; null when it shows all its fields.
const DisplayNameRegistration* FieldList(SInt16 table) {
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr) return nullptr;
  const DisplayNameRegistration* r = FindTableRegistration(*structure, 0);
  // A count of 0 still returns the registration: an empty field list is not the same as showing
  // all fields.
  return r != nullptr && r->fieldCount >= 0 ? r : nullptr;
}

// 301: value1 1 when the user is shown a structure of the list's own
// (the numbering 302, 303, 382 and 383 translate), else 0.
void UserStructureService(HostParamBlock* block) { block->longs[0] = Registered().empty() ? 0 : 1; }

// 302 and 303: a position in the list becomes the table it names.
bool PositionToTable(HostParamBlock* block) {
  const std::vector<SInt16>& list = Registered();
  const SInt16 position = block->tableNumber;
  if (position < 1 || size_t(position) > list.size()) {
    block->error = kErrNoTable;
    return false;
  }
  // Positions start at 1. If the list holds tables 4 and 1, position 2 becomes table 1.
  block->tableNumber = list[size_t(position - 1)];
  return true;
}

void TableOfPositionService(HostParamBlock* block) {
  if (!Registered().empty()) PositionToTable(block);
}

void FieldOfPositionService(HostParamBlock* block) {
  if (Registered().empty()) return;
  // Remembered because PositionToTable overwrites it, and a field error below must hand the block
  // back with its original number.
  const SInt16 position = block->tableNumber;
  if (!PositionToTable(block)) return;
  // Must follow the translation, since FieldList expects a real table number and not a position.
  const DisplayNameRegistration* r = FieldList(block->tableNumber);
  if (r == nullptr) return;  // every field, under its own number
  const SInt16 field = block->fieldNumber;
  if (field < 1 || size_t(field) > r->fields.size()) {
    block->tableNumber = position;
    block->error = kErrNoField;
    return;
  }
  block->fieldNumber = r->fields[size_t(field - 1)].field;
}

// 382 and 383: a table becomes its position in the list.
bool TableToPosition(HostParamBlock* block) {
  const std::vector<SInt16>& list = Registered();
  const auto at = std::find(list.begin(), list.end(), block->tableNumber);
  // A number below 1 is refused even if the list were to contain it. If a table is listed twice,
  // its first position is the answer.
  if (block->tableNumber < 1 || at == list.end()) {
    block->error = kErrNoTable;
    return false;
  }
  block->tableNumber = SInt16(at - list.begin() + 1);
  return true;
}

void PositionOfTableService(HostParamBlock* block) {
  if (!Registered().empty()) TableToPosition(block);
}

void PositionOfFieldService(HostParamBlock* block) {
  if (Registered().empty()) return;
  const SInt16 table = block->tableNumber;
  // Fetched before TableToPosition, which replaces the table number this lookup needs.
  const DisplayNameRegistration* r = FieldList(table);
  if (!TableToPosition(block)) return;
  if (r == nullptr) return;  // every field: the number is its position
  const SInt16 field = block->fieldNumber;
  // 0 stands for not found and also keeps the loop going, so the first match wins. In a list
  // naming fields 3 and 1, field 1 gets position 2.
  SInt16 position = 0;
  if (field >= 1 && field <= kMaxRegisteredFields) {
    for (size_t i = 0; i < r->fields.size() && position == 0; ++i)
      if (r->fields[i].field == field) position = SInt16(i + 1);
  }
  if (position == 0) {
    // The table number has already become a position, so it is restored to leave both numbers as
    // the caller gave them.
    block->tableNumber = table;
    block->error = kErrNoField;
    return;
  }
  block->fieldNumber = position;
}

// --- A field's relation.

void RelationService(HostParamBlock* block) {
  // This service fills in no name; emptying the text keeps the caller from reading an old one as
  // an answer.
  block->text[0] = 0;
  const TableStructure* structure = nullptr;
  if (block->tableNumber == 0)
    structure = KnownFieldArray(block->handleOrPtr);
  else if (IsHostTableNumber(block->tableNumber))
    structure = OpenTableStructures().Structure(block->tableNumber);
  // Both an unknown field array and a refused table number arrive here as null and give the same
  // error.
  if (structure == nullptr) {
    block->error = kErrNoTable;
    return;
  }
  const SInt16 field = block->fieldNumber;
  if (field < 1 || field > structure->FieldCount()) {
    block->error = kErrNoField;
    return;
  }
  const FieldDescriptor descriptor = structure->Field(field);
  const bool subtable = descriptor.IsSubtable();
  // A subtable field answers 0 and 0, the same as a field whose stored relation numbers are 0.
  block->longs[0] = subtable ? 0 : descriptor.RelatedTable();
  block->longs[1] = subtable ? 0 : descriptor.RelatedField();
  block->longs[2] = 0;
}

// --- Keeping the selection under a name.

void NameSelectionService(HostParamBlock* block) {
  // The table is checked before either call, so a bad number reaches neither the copy nor the cut.
  if (!IsHostTableNumber(block->tableNumber)) {
    block->error = kErrNoTable;
    return;
  }
  // Its own failures stay in the engine error: the word shows the table's.
  if (block->byte8 != 0)
    IgnoreError(CopyNamedSelection(block->text, block->tableNumber), "left in the engine error");
  else
    IgnoreError(CutNamedSelection(block->text, block->tableNumber), "left in the engine error");
}

}  // namespace

// 302 and 382 undo each other, as do 303 and 383, for tables and fields listed once; a change to
// the numbering in one must be matched in its partner.
void RegisterStructureSelectors(const std::function<void(SInt32, HostService)>& add) {
  add(112, UserNamesService);
  add(145, GroupNamesService);
  add(301, UserStructureService);
  add(302, TableOfPositionService);
  add(303, FieldOfPositionService);
  add(353, RelationService);
  add(354, NameSelectionService);
  add(382, PositionOfTableService);
  add(383, PositionOfFieldService);
}

}  // namespace plugins
