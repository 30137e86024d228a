/*
 * Serves the record, selection, set, sort and query calls that arrive as a parameter block.
 * RegisterRecordSelectors binds each selector to its service; the moves and state tests share
 * Navigate, which works on the table's position, selection count and current record. All services
 * but the table test first pass RecordCallMayRun. Navigate clears the language error, does its
 * step and copies the error into the block, while the set, sort and query services drop their
 * engine results.
 */
#include "plugins/host/RecordSelectors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/RecordDeletion.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"

namespace plugins {
namespace {

using HostService = std::function<void(HostParamBlock*)>;

// Error words of the record calls.
constexpr SInt16 kErrBadPosition = 4002;
constexpr SInt16 kErrBadTable = 4001;

// A sort line whose direction byte is this sorts descending.
constexpr UInt8 kDescendingSortCode = 5;
// The room a criteria line has for an alpha value after its length byte.
constexpr UInt8 kLineAlphaRoom = 41;

// Offsets inside a block's 50-byte criteria or sort line.
enum : size_t {
  // Conjunction and operator are read as single bytes, field and table as 16-bit words. The value
  // starts at byte 8 and has the remaining 42 bytes.
  kLineConjunction = 0,
  kLineField = 2,
  kLineTable = 4,
  kLineOperator = 6,
  kLineValue = 8,
};

// Copied byte by byte because a line is a plain byte array with no promised alignment for wider
// types.
SInt16 LineWord(const HostLine& line, size_t offset) {
  SInt16 v;
  std::memcpy(&v, line.bytes + offset, sizeof v);
  return v;
}
SInt32 LineLong(const HostLine& line, size_t offset) {
  SInt32 v;
  std::memcpy(&v, line.bytes + offset, sizeof v);
  return v;
}

// Taken as signed, so a caller's -1 fails the range tests instead of becoming a huge position.
SInt32 BlockPosition(const HostParamBlock* block) { return SInt32(block->position); }

void CopyLanguageError(HostParamBlock* block) { block->error = shell::LanguageErrorCode(); }

// --- The navigator.

void LoadPosition(SInt16 table, TableState& state) {
  // A position outside the selection asks for record -1, which leaves no record current. With
  // three selected, position 2 loads the third record and position 3 unloads.
  const bool inside = state.position >= 0 && state.position < state.selectionCount;
  language::GotoRecordAndSelect(inside ? GetSelectedRecordNumber(state.position, table) : -1, table,
                                false);
}

void LoadRelated(const HostParamBlock* block, SInt16 table) {
  if (block->byte8 == 0 && block->byte9 == 0) return;
  // Without a current record there is nothing to load from; the record
  // layer raises that in the engine error, which is not the caller's.
  IgnoreError(GotoRecord(kKeptCurrentRecord, table, block->byte8 != 0, block->byte9 != 0),
              "with no current record no related record is loaded");
}

void GotoRecordNumber(const HostParamBlock* block, SInt16 table, TableState& state) {
  const SInt32 record = BlockPosition(block);
  // Position 0 is set before any test, so even a refused number ends with the selection's first
  // record current. With records 0 to 2 selected, number 99 gives 4002 and loads record 0.
  state.position = 0;
  if (record < 0 || record >= RecordSlotCount(table)) {
    shell::LanguageErrorCode() = kErrBadPosition;
  } else {
    IgnoreError(GotoRecord(record, table), "a record that does not load keeps the selection");
    // The selection is replaced only once the asked record is really the loaded one. A deleted
    // record fails this, so the old selection stays and no error is reported.
    if (state.loaded && !state.deleted && state.currentRecord == record)
      IgnoreError(SelectOnlyRecord(table, record), "a one-record selection is small enough");
  }
  if (state.position < state.selectionCount) LoadPosition(table, state);
}

void DeleteSelectedRecords(SInt16 table, TableState& state) {
  // What stayed locked in an earlier deletion is forgotten first.
  (void)SetLockedSet(table, {});
  // The numbers are copied out before the first deletion, so the loop does not depend on a
  // selection that deleting might alter.
  std::vector<SInt32> records;
  IgnoreError(GetSelectionRecords(table, &records), "what cannot be listed is not deleted");
  for (SInt32 record : records)
    if (record >= 0) (void)language::DeleteRecord(table, record, false, false);
  // The whole selection goes, including records that could not be deleted.
  state.position = 0;
  IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
}

void Navigate(SInt32 selector, HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  const SInt16 table = block->tableNumber;
  TableState* state = GetTableState(table);
  // A table number in range can still have no state in this process; it is answered like a bad
  // table.
  if (state == nullptr) {
    block->error = kErrBadTable;
    return;
  }
  // Cleared first so that the word copied at the end belongs to this call and not to an earlier
  // one. Cases leave by break, not return, to reach that copy.
  shell::LanguageErrorCode() = 0;
  switch (selector) {
    case 1:
      IgnoreError(GotoRecord(kNewCurrentRecord, table), "the record layer reports its failure");
      LoadRelated(block, table);
      break;
    case 2:
      // The change counter rises even when no record was loaded to save.
      language::SaveCurrentRecordIfLoaded(table);
      ++state->changeCounter;
      break;
    case 3:
      // Next stops at the count, the place after the last record: with three selected, 2 goes to 3
      // and then stays 3. From before the selection it does not move, so only another selector
      // leads back in.
      if (state->position != kBeforeSelection && state->position < state->selectionCount)
        ++state->position;
      LoadPosition(table, *state);
      LoadRelated(block, table);
      break;
    case 4:
      // Position 0 steps to kBeforeSelection, and the place after the last record steps back onto
      // it: with three selected, 3 becomes 2.
      state->position = state->position < 1 || state->position == kBeforeSelection
                            ? kBeforeSelection
                            : state->position - 1;
      LoadPosition(table, *state);
      LoadRelated(block, table);
      break;
    case 5: {
      const SInt32 position = BlockPosition(block);
      // A refused position changes neither the position nor the current record. The count itself
      // is already outside.
      if (position < 0 || position >= state->selectionCount) {
        shell::LanguageErrorCode() = kErrBadPosition;
        break;
      }
      state->position = position;
      LoadPosition(table, *state);
      LoadRelated(block, table);
      break;
    }
    case 6: block->longs[0] = state->selectionCount; break;
    case 7: DeleteSelectedRecords(table, *state); break;
    case 8:
      // On an empty selection this unloads, since position 0 is not below a count of 0.
      state->position = 0;
      LoadPosition(table, *state);
      LoadRelated(block, table);
      break;
    case 15:
      // An empty selection at position 0 answers 1 both here and in selector 16.
      block->longs[0] = state->position == kBeforeSelection || state->selectionCount == 0;
      break;
    case 16:
      // kBeforeSelection is a large number that would pass as being past the end, so it is
      // excluded by name.
      block->longs[0] =
          state->position >= state->selectionCount && state->position != kBeforeSelection;
      break;
    case 40: block->longs[0] = state->loaded && state->lockedElsewhere ? 1 : 0; break;
    // Only exactly 1 switches read-only on; another value, such as 2, switches it off.
    case 41: state->readOnlyTable = block->longs[0] == 1 ? 1 : 0; break;
    case 42:
      // Loads the record at the position again, dropping unsaved field changes. Outside the
      // selection the current record is left as it is, where LoadPosition would unload it.
      if (state->position >= 0 && state->position < state->selectionCount)
        language::GotoRecordAndSelect(GetSelectedRecordNumber(state->position, table), table,
                                      false);
      break;
    case 43:
    case 44:
      // A new, unsaved record has a negative number and is passed over. Selector 43 sets the first
      // of the two flags LoadRelated takes from byte8 and byte9, selector 44 the second.
      if (state->loaded && state->currentRecord >= 0)
        IgnoreError(GotoRecord(kKeptCurrentRecord, table, selector == 43, selector == 44),
                    "the current record is loaded");
      break;
    case 51: block->longs[0] = state->position; break;
    case 73: block->position = state->currentRecord; break;
    case 74:
      // No current record and a new one both have negative numbers, so only a stored record enters
      // the set.
      if (state->currentRecord >= 0) (void)AddRecordToSet(block->text, table, 1);
      break;
    case 96: GotoRecordNumber(block, table, *state); break;
    default: break;
  }
  CopyLanguageError(block);
}

// --- Named sets: their error word shows only the table's.

void CreateSetService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  // The position is stored with the set, so UseSetService can return to the same place.
  const TableState* state = GetTableState(block->tableNumber);
  (void)CreateSetFromSelection(block->text, block->tableNumber, state ? state->position : 0);
}

void UseSetService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  SInt16 setTable = 0;
  SInt32 position = 0, count = 0;
  (void)UseSetAsSelection(block->text, &setTable, &position, &count);
  // The set's table is still 0 when no set of that name was found; nothing has changed then.
  if (setTable == 0) return;
  TableState* state = GetTableState(block->tableNumber);
  TableState* setState = GetTableState(setTable);
  if (state == nullptr || setState == nullptr) return;
  state->position = position;
  // A set made at position 2 of three records makes its third record current again. An empty set
  // has no such position, so the record is unloaded.
  if (position >= 0 && position < setState->selectionCount)
    language::GotoRecordAndSelect(GetSelectedRecordNumber(position, setTable), setTable, false);
  else
    UnloadCurrentRecord(setTable);
  LoadRelated(block, block->tableNumber);
}

void CreateEmptySetService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  (void)CreateEmptySet(block->text, block->tableNumber);
}

void ClearSetService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  (void)ClearNamedSet(block->text);
}

// --- Sort and query by the block's lines.

void SortService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  const SInt16 table = block->tableNumber;
  // A negative count leaves before the old sort levels are cleared; a count of 0 clears them and
  // sorts with none.
  if (block->lineCount < 0) return;
  ClearSortCriteria(table);
  // Levels are added in line order. Only direction code 5 sorts descending, and a table word of 0
  // means the block's table.
  for (SInt16 n = 0; n < block->lineCount; ++n) {
    const HostLine& line = block->lines[n];
    const SInt16 lineTable = LineWord(line, kLineTable);
    (void)AddSortCriterion(table, true, line.bytes[kLineOperator] != kDescendingSortCode,
                           LineWord(line, kLineField), lineTable == 0 ? table : lineTable, nullptr);
  }
  IgnoreError(SortSelection(table, 0), "the sort's own failure is not the caller's error word");
}

// The type of the field a line names: of its table, or of the block's when
// the line gives 0; -1 when there is no such field.
SInt16 LineFieldType(SInt16 blockTable, const HostLine& line) {
  const SInt16 lineTable = LineWord(line, kLineTable);
  const SInt16 table = lineTable == 0 ? blockTable : lineTable;
  // RecordCallMayRun checked only the block's table; a line may name another, so its number is
  // tested before the structure is asked for.
  if (!IsHostTableNumber(table)) return -1;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  const SInt16 field = LineWord(line, kLineField);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return -1;
  return structure->Field(field).Type();
}

// A block line as an engine criterion line: the value converted by the
// field's type. An alpha value keeps at most what the line has room for,
// so a long length byte never reads into the next line or past the block.
void BlockLineToCriterion(SInt16 blockTable, const HostLine& line, UInt8* out, UInt8* extra) {
  CriterionLine c;
  c.field = LineWord(line, kLineField);
  c.table = LineWord(line, kLineTable);
  c.comparison = line.bytes[kLineOperator];
  c.conjunction = line.bytes[kLineConjunction];
  const SInt16 type = LineFieldType(blockTable, line);
  const UInt8* v = line.bytes + kLineValue;
  // An unknown field has type -1, which would turn into 255 in a byte; it is written as 0.
  c.value.type = UInt8(std::max<SInt16>(type, 0));
  switch (type) {
    case kFieldAlpha:
    case kFieldText: {
      // A length byte of 200 is cut to 41: the value starts at byte 8, its length byte takes one,
      // and 41 of the line's 50 bytes remain.
      const UInt8 n = std::min(v[0], kLineAlphaRoom);
      c.value.text[0] = n;
      std::memcpy(c.value.text + 1, v + 1, n);
      break;
    }
    case kFieldReal: std::memcpy(&c.value.real, v, sizeof(double)); break;
    // Three words, day, month, year, packed with the year on top so that ordinary dates compare as
    // numbers. 1.1.2002 becomes (2002 << 32) + (1 << 16) + 1. Day and month go through UInt16 so a
    // negative word cannot spread its sign into the parts above.
    case kFieldDate: {
      const SInt16 day = LineWord(line, kLineValue), month = LineWord(line, kLineValue + 2),
                   year = LineWord(line, kLineValue + 4);
      c.value.number = (SInt64(year) << 32) | (SInt64(UInt16(month)) << 16) | UInt16(day);
      break;
    }
    case kFieldBoolean: c.value.number = v[0] != 0; break;
    case kFieldInteger: c.value.number = LineWord(line, kLineValue); break;
    case kFieldLongint:
    case kFieldTime: c.value.number = LineLong(line, kLineValue); break;
    // The low word is taken unsigned, or its top bit would overwrite the high word. The words 4
    // and 4 give (4 << 32) + 4.
    case kFieldInteger64:
      // Two words, the high one first.
      c.value.number = SInt64((UInt64(UInt32(LineLong(line, kLineValue))) << 32) |
                              UInt32(LineLong(line, kLineValue + 4)));
      break;
    default: break;  // no value
  }
  WriteCriterionLine(c, out, extra);
  // The value type of an alpha or text line is 0; a type without a value
  // keeps the field's own, which the engine refuses as it refuses the field.
  if (type == kFieldText) out[kCritValueType] = kFieldAlpha;
}

void QueryService(HostParamBlock* block) {
  if (!RecordCallMayRun(block)) return;
  const SInt16 table = block->tableNumber;
  // A negative count becomes 0, so the sizes below cannot go negative.
  const SInt16 count = std::max<SInt16>(block->lineCount, 0);
  Handle lines = NewHandleClear(Size(count) * kCriterionLineSize);
  Handle extras = NewHandleClear(Size(count) * kCriterionExtraSize);
  // The query needs both blocks; if either is missing it is not run and the selection stays.
  if (lines != nullptr && extras != nullptr) {
    for (SInt16 n = 0; n < count; ++n)
      BlockLineToCriterion(table, block->lines[n],
                           reinterpret_cast<UInt8*>(*lines) + n * kCriterionLineSize,
                           reinterpret_cast<UInt8*>(*extras) + n * kCriterionExtraSize);
    IgnoreError(QueryByCriteria(table, false, lines, extras, count, true, false),
                "the query's own failure is not the caller's error word");
  }
  // The blocks remain this function's to free after the query. Each is tested alone because one
  // may exist without the other.
  if (lines) DisposeHandle(lines);
  if (extras) DisposeHandle(extras);
}

// Does not use RecordCallMayRun, which would refuse -1; here -1 is accepted, while 0 and -2 give
// 4001.
void TestTableService(HostParamBlock* block) {
  if (RecordCallsGuarded()) return;
  if (block->tableNumber != -1 && !IsHostTableNumber(block->tableNumber))
    block->error = kErrBadTable;
}

}  // namespace

bool IsHostTableNumber(SInt16 table) {
  return table >= 1 && table <= OpenTableStructures().Count();
}

bool RecordCallsGuarded() {
  // The hook holds a pointer, so the counter's present value is read at each call. With no counter
  // installed nothing is guarded, and processes other than 1 run in any case.
  const SInt16* guard = HostEntryHooks().guardedSection;
  return guard != nullptr && *guard != 0 && shell::GetCurrentProcessNumber() == 1;
}

bool RecordCallMayRun(HostParamBlock* block) {
  // Tested before the table, so a guarded call writes no error even when its table number is bad.
  if (RecordCallsGuarded()) return false;
  if (!IsHostTableNumber(block->tableNumber)) {
    block->error = kErrBadTable;
    return false;
  }
  return true;
}

void RegisterRecordSelectors(const std::function<void(SInt32, HostService)>& add) {
  // Each service keeps its own copy of the selector, because the loop variable is gone when it
  // runs. A new move needs both an entry here and a case in Navigate, whose default does nothing.
  for (SInt32 s : {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 40, 41, 42, 43, 44, 51, 73, 74, 96})
    add(s, [s](HostParamBlock* block) { Navigate(s, block); });
  add(13, SortService);
  add(14, QueryService);
  add(28, CreateSetService);
  add(29, UseSetService);
  add(75, CreateEmptySetService);
  add(76, ClearSetService);
  add(146, TestTableService);
}

}  // namespace plugins
