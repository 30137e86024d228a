/*
 * Carries out language commands on one subtable field of a table's current record: moving its
 * current subrecord, creating, deleting, running a formula over subrecords, sorting, and testing
 * for an end. A command first resolves its first parameter into a SubtableField and returns
 * without effect when that fails. The helpers then work on two things: the subselection kept in
 * the record, and the process's SubtableState, which holds the current subrecord and the change
 * counters. Code that changes the subselection stores the new list, raises the counters and then
 * asks the form objects showing the field to redraw, except after a sort, which requests no redraw
 * here.
 */
#include "language/commands/SubrecordCommands.h"

#include <algorithm>
#include <cstdint>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FormObjectCommands.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/QueryCommands.h"
#include "language/commands/RecordCommands.h"
#include "language/core/Expressions.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/Statements.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// Modes of Command61, as the dispatcher passes them.
enum : SInt32 {
  kFirstSubrecordMode = 0,
  kNextSubrecordMode = 1,
  kAllSubrecordsMode = 2,
  kDeleteSubrecordMode = 3,
  kCreateSubrecordMode = 4,
  kPreviousSubrecordMode = 5,
  kLastSubrecordMode = 6,
};
// The operator that makes a sort level ascending.
constexpr UInt8 kSubrecordAscendingMarker = 5;

// A subtable field of the current record and the process's state of it:
// the current subrecord and the two change counters.
struct SubtableField {
  RecordBuffer* record = nullptr;
  const TableStructure* subtable = nullptr;
  SInt16 table = 0;
  SInt16 field = 0;
  SubtableState* state = nullptr;

  // The subselection, in its own order, which a sort or a query may have made different from the
  // order and extent of Chain().
  std::vector<RecordBuffer*> Selected() const { return GetSubselection(*record, field); }
  std::vector<RecordBuffer*> Chain() const {
    std::vector<RecordBuffer*> out;
    RecordBuffer* first = nullptr;
    // If the list cannot be read, first stays null and the chain comes back empty.
    IgnoreError(GetSubrecordList(*record, field, &first), "the field is a subtable field");
    for (RecordBuffer* r = first; r != nullptr; r = r->NextSubrecord()) out.push_back(r);
    return out;
  }
  // The current subrecord, none when it left the chain.
  RecordBuffer* Current() const {
    if (state->current == nullptr) return nullptr;
    const std::vector<RecordBuffer*> chain = Chain();
    // The stored pointer is only compared with the chain's addresses and not dereferenced, so a
    // subrecord that has been unlinked gives null.
    return std::find(chain.begin(), chain.end(), state->current) != chain.end() ? state->current
                                                                                : nullptr;
  }
  // Raises the change counter even when the subrecord is null or the same as before. Changes of
  // the subselection are counted separately, by CountSelectionChange.
  void MakeCurrent(RecordBuffer* subrecord) const {
    state->current = subrecord;
    ++state->changes;
  }
  void CountSelectionChange() const { ++state->selectionChanges; }
};

// The first parameter as a subtable field of a table's current record.
// False when it does not resolve (nothing to do); runtime error 6 when it
// is not a subtable field. The process keeps a current subrecord for the
// subtable fields of a table, not for those nested in subrecords.
bool ResolveSubtableField(const CommandArgs* args, SubtableField* out) {
  const CommandParam* param = ArgumentParam(*args, 1);
  if (param == nullptr || param->kind != kParamField) return false;
  CodeToken token;
  FieldRefToToken(param->field, &token);
  TableStructure* context = args->frame != nullptr ? args->frame->defaultTable : nullptr;
  TableStructure* structure = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  (void)ResolveFieldArgument(token, &structure, &record, &field, context);
  // Field numbers start at 1, so 0 and anything above the field count are rejected before Field()
  // is called.
  if (structure == nullptr || record == nullptr || field < 1 || field > structure->FieldCount())
    return false;
  if (!structure->Field(field).IsSubtable()) {
    RaiseArgumentError(kErrNotSubtableField);
    return false;
  }
  SInt16 depth = 0;
  const SInt16 table = GetTableOfStructure(structure, &depth);
  TableState* state = table != 0 ? GetTableState(table) : nullptr;
  // A depth other than 0 means the field lies inside a subrecord. The record must also be the very
  // one the table state holds as current, since the subtable state belongs to that record.
  if (state == nullptr || depth != 0 || state->record != record) return false;
  // The list of states grows on demand and must do so before the address of an entry is taken
  // below. Field 3 needs a size of at least 3 and uses the entry at index 2.
  if (state->subtables.size() < size_t(field)) state->subtables.resize(size_t(field));
  out->record = record;
  out->subtable = structure->Subtable(field);
  out->table = table;
  out->field = field;
  out->state = &state->subtables[size_t(field - 1)];
  return out->subtable != nullptr;
}

// The position of the subrecord in the list; -1 when it is not there.
SInt32 SubrecordPositionIn(const std::vector<RecordBuffer*>& list, const RecordBuffer* subrecord) {
  const auto at = std::find(list.begin(), list.end(), subrecord);
  return at == list.end() ? -1 : SInt32(at - list.begin());
}

void CreateSubrecordOf(const SubtableField& f) {
  // Both the list and the flag are read before the subrecord is added, so they describe the
  // subselection as it was and the new subrecord is appended exactly once.
  std::vector<RecordBuffer*> selected = f.Selected();
  const bool ownSelection = f.record->subrecords[size_t(f.field - 1)].subselection;
  RecordBuffer* created = AddSubrecord(*f.record, f.field);
  if (created == nullptr) {
    ReportMemoryFailure(kSubrecordCreationMessage);
    return;
  }
  // Only a record that already has a subselection of its own for the field gets an updated list;
  // otherwise none is created here. If the addition failed above, neither the list nor the current
  // subrecord has changed.
  if (ownSelection) {
    selected.push_back(created);
    IgnoreError(SetSubselection(*f.record, f.field, selected), "the field is a subtable field");
  }
  f.MakeCurrent(created);
  f.CountSelectionChange();
}

void DeleteSubrecordOf(const SubtableField& f) {
  RecordBuffer* current = f.Current();
  if (current == nullptr) return;
  // The engine deletes its idea of the current subrecord: make it ours.
  f.state->current = current;
  bool empty = false;
  IgnoreError(DeleteCurrentSubrecord(f.table, f.field, &empty), "a current subrecord was checked");
  // Deleting leaves an empty subselection rather than the old list without the deleted subrecord,
  // so the old list, which could still hold the deleted one, is not kept.
  IgnoreError(SetSubselection(*f.record, f.field, {}), "the field is a subtable field");
  // Raised directly because this code assigns no new current subrecord, so MakeCurrent does not
  // apply.
  ++f.state->changes;
  f.CountSelectionChange();
}

// Callback for ForEachMatchingFormObject. It does nothing when no redraw hook is installed.
void MarkShowingObject(void* objectRecord, bool, void*, void*, void*, VFormObjectRef*) {
  if (FormObjectHooks().markForRedraw != nullptr) FormObjectHooks().markForRedraw(objectRecord);
}

// After the subselection changed: the objects of the running method's form
// that show the field (its subforms) redraw, when the reference names the
// field's own table or none.
void RedrawObjectsShowing(const CommandArgs* args, const SubtableField& f) {
  const CommandParam* param = ArgumentParam(*args, 1);
  if (param == nullptr || args->frame == nullptr) return;
  // Table 0 in the reference means that no table was named, which matches the field's table.
  if (param->field.table != 0 && param->field.table != f.table) return;
  ForEachMatchingFormObject(args->frame->formContext, param, nullptr, &MarkShowingObject, nullptr,
                            nullptr, nullptr, f.table);
}

// Returns true for a tie as well, and reports through differ whether the level decides the order.
// With 5 and 5 it returns true and differ is false, so the next sort level is consulted.
bool SubrecordNumberAfter(double placed, double scanned, bool* differ) {
  *differ = placed != scanned;
  return placed >= scanned;
}

}  // namespace

// The first constant selects the mode. The moving modes change only the current subrecord; the
// modes for all, create and delete also touch the subselection and therefore go on to the redraw
// at the end.
void Command61(CommandArgs* args, const CommandConstants& constants) {
  SubtableField f;
  if (!ResolveSubtableField(args, &f)) return;
  switch (constants.values[0]) {
    case kFirstSubrecordMode: {
      const std::vector<RecordBuffer*> selected = f.Selected();
      f.MakeCurrent(selected.empty() ? nullptr : selected.front());
      break;
    }
    case kLastSubrecordMode: {
      const std::vector<RecordBuffer*> selected = f.Selected();
      f.MakeCurrent(selected.empty() ? nullptr : selected.back());
      break;
    }
    case kNextSubrecordMode: {
      RecordBuffer* current = f.Current();
      // Once a move has run off either end there is no current subrecord, and next or previous
      // then changes nothing, not even the counter. Only a mode that sets a current subrecord
      // starts a new walk.
      if (current == nullptr) break;
      const std::vector<RecordBuffer*> selected = f.Selected();
      const SInt32 at = SubrecordPositionIn(selected, current);
      // With the subselection A, B, C, next goes from A to B and from C to none. A current
      // subrecord that is in the chain but not in the subselection also leads to none.
      f.MakeCurrent(at >= 0 && at + 1 < SInt32(selected.size()) ? selected[size_t(at + 1)]
                                                                : nullptr);
      break;
    }
    case kPreviousSubrecordMode: {
      RecordBuffer* current = f.Current();
      if (current == nullptr) break;
      const std::vector<RecordBuffer*> selected = f.Selected();
      const SInt32 at = SubrecordPositionIn(selected, current);
      RecordBuffer* previous = nullptr;
      // Unlike next, a current subrecord outside the subselection leads to the last selected one.
      // From the first selected one, previous leads to none.
      if (at < 0)
        previous = selected.empty() ? nullptr : selected.back();
      else if (at > 0)
        previous = selected[size_t(at - 1)];
      f.MakeCurrent(previous);
      break;
    }
    case kAllSubrecordsMode: {
      IgnoreError(SelectAllSubrecords(*f.record, f.field), "the field is a subtable field");
      const std::vector<RecordBuffer*> chain = f.Chain();
      f.MakeCurrent(chain.empty() ? nullptr : chain.front());
      f.CountSelectionChange();
      break;
    }
    case kCreateSubrecordMode: CreateSubrecordOf(f); break;
    case kDeleteSubrecordMode: DeleteSubrecordOf(f); break;
    default: break;
  }
  switch (constants.values[0]) {
    case kAllSubrecordsMode:
    case kCreateSubrecordMode:
    case kDeleteSubrecordMode: RedrawObjectsShowing(args, f); break;
    default: break;
  }
}

// Returns a copy of the formula at the position without field tokens that name no table, raising
// an error for each one dropped. The caller owns the returned handle and must dispose of it; null
// means that no copy could be made.
Handle CopySubrecordFormula(Handle code, SInt16 position, bool* failed) {
  Handle copied = CopyFormulaTokens(code, position, failed);
  if (copied == nullptr) return nullptr;
  bool tableless = false;
  SInt16 pos = 0;
  CodeToken token;
  for (;;) {
    const SInt16 before = pos;
    NextToken(copied, &token, &pos);
    // The second test ends the scan when NextToken does not advance, so a line without an end
    // token cannot loop forever. The later pass uses the same condition.
    if (TokenKind(token.bytes) == kTokEndOfLine || pos <= before) break;
    if (TokenKind(token.bytes) == kTokField && FieldRefFromToken(token.bytes).table == 0)
      tableless = true;
  }
  // The usual case: nothing has to be dropped, so the first copy is returned and no second line is
  // allocated.
  if (!tableless) return copied;
  Handle kept = NewTokenizedLine();
  pos = 0;
  for (;;) {
    const SInt16 before = pos;
    NextToken(copied, &token, &pos);
    if (TokenKind(token.bytes) == kTokEndOfLine || pos <= before) break;
    if (TokenKind(token.bytes) == kTokField && FieldRefFromToken(token.bytes).table == 0) {
      RaiseArgumentError(kErrFieldWithoutTable);
      continue;
    }
    if (kept != nullptr && AppendToken(kept, token) != noErr) {
      DisposeHandle(kept);
      // The scan goes on after a failed append, so the remaining fields without a table still
      // raise their errors.
      kept = nullptr;
    }
  }
  DisposeHandle(copied);
  if (kept == nullptr) {
    LastFileError() = memFullErr;
    *failed = true;
  }
  return kept;
}

// With constant 1 the formula is executed for each selected subrecord; with another value it is a
// condition that selects from the whole chain, whatever the subselection was before.
void Command73(CommandArgs* args, const CommandConstants& constants) {
  CommandFrameGuard guard(args);
  SubtableField f;
  if (!ResolveSubtableField(args, &f)) return;
  SInt16 position = 0;
  Handle code = nullptr;
  if (!CodePositionParam(args, 2, &code, &position)) return;
  // Position -1: the parameter is a code reference, run as it is.
  bool failed = false;
  Handle formula = position < 0 ? code : CopySubrecordFormula(code, position, &failed);
  if (formula == nullptr) return;
  TableStructure* structure = OpenTableStructures().Structure(f.table);
  if (constants.values[0] == 1) {
    for (RecordBuffer* r : f.Selected()) {
      if (shell::LanguageErrorCode() != 0) break;
      // The subrecord becomes current before the formula runs, so that commands inside it that ask
      // for the current subrecord find this one. The list being walked was obtained beforehand, so
      // changes the formula makes to the subselection do not alter which subrecords are visited.
      f.MakeCurrent(r);
      LangValue ignored;
      ExecuteCode(structure, nullptr, formula, true, &ignored, f.table, 0, nullptr, 0, nullptr,
                  nullptr);
      DisposeValue(&ignored);
    }
    // Read again because the formula may have changed the subselection.
    const std::vector<RecordBuffer*> selected = f.Selected();
    f.MakeCurrent(selected.empty() ? nullptr : selected.front());
  } else {
    std::vector<RecordBuffer*> kept;
    for (RecordBuffer* r : f.Chain()) {
      if (shell::LanguageErrorCode() != 0) break;
      f.MakeCurrent(r);
      LangValue value;
      ExecuteCode(structure, nullptr, formula, false, &value, f.table, 0, nullptr, 0, nullptr,
                  nullptr);
      // A result that is not Boolean counts as false. For a chain A, B, C with true for A and C,
      // the new subselection is A, C and A becomes current.
      if (value.type == kBooleanType && value.boolean != 0) kept.push_back(r);
      DisposeValue(&value);
    }
    // This also runs when an error ended the loop early; the list then holds the matches found up
    // to that point.
    IgnoreError(SetSubselection(*f.record, f.field, kept), "the field is a subtable field");
    f.CountSelectionChange();
    f.MakeCurrent(kept.empty() ? nullptr : kept.front());
  }
  // A code reference is run in place and belongs to the caller, so only the copy is disposed of.
  if (formula != code) DisposeHandle(formula);
  RedrawObjectsShowing(args, f);
}

// Answers true when there is no current subrecord, which is how a walk with first and next detects
// its end. When the field does not resolve, no result is set.
void Command37(CommandArgs* args, const CommandConstants&) {
  SubtableField f;
  if (!ResolveSubtableField(args, &f)) return;
  SetBoolean(args, f.Current() == nullptr);
}

// Answers whether placed belongs after scanned. The first level whose values differ decides; if
// none differs, the answer of the last level compared stands.
bool CompareSubrecords(const TableStructure& subtable, const RecordBuffer& placed,
                       const RecordBuffer& scanned, const std::vector<SubrecordSortLevel>& levels) {
  // If every level is skipped, the answer stays true and the insertion in Command107 leaves the
  // order as it was.
  bool after = true;
  for (const SubrecordSortLevel& level : levels) {
    FieldValue a;
    FieldValue b;
    if (GetRecordFieldValue(subtable, placed, level.field, &a) != noErr ||
        GetRecordFieldValue(subtable, scanned, level.field, &b) != noErr)
      continue;
    bool differ = false;
    bool levelAfter = false;
    switch (subtable.Field(level.field).Type()) {
      case kFieldAlpha: {
        const UInt8 order =
            CompareTextOrdered(a.alpha + 1, b.alpha + 1, a.alpha[0], b.alpha[0], true);
        differ = order != kCompareEqual;
        levelAfter = order == kCompareAfter;
        break;
      }
      case kFieldReal: levelAfter = SubrecordNumberAfter(a.real, b.real, &differ); break;
      case kFieldDate:
        // Packs the date into one number whose order is that of the calendar: year 12, month 3,
        // day 5 becomes 120305, below 120401 for the first day of the next month.
        levelAfter = SubrecordNumberAfter(a.year * 10000.0 + a.month * 100.0 + a.day,
                                          b.year * 10000.0 + b.month * 100.0 + b.day, &differ);
        break;
      case kFieldBoolean:
      case kFieldInteger: levelAfter = SubrecordNumberAfter(a.word, b.word, &differ); break;
      case kFieldLongint:
      case kFieldTime: levelAfter = SubrecordNumberAfter(a.longValue, b.longValue, &differ); break;
      default: continue;  // counts as equal: the answer of the level before stands
    }
    after = level.descending ? !levelAfter : levelAfter;
    if (differ) return after;
  }
  return after;
}

// Sorts the subselection, not the chain, by the subfields given from the second parameter on, the
// first being the most significant.
void Command107(CommandArgs* args, const CommandConstants&) {
  SubtableField f;
  if (!ResolveSubtableField(args, &f)) return;
  std::vector<SubrecordSortLevel> levels;
  TableStructure* context = args->frame != nullptr ? args->frame->defaultTable : nullptr;
  for (SInt16 i = 2; i <= args->count && shell::LanguageErrorCode() == 0; ++i) {
    const CommandParam* param = ArgumentParam(*args, i);
    if (param == nullptr || param->kind != kParamField) continue;
    CodeToken token;
    FieldRefToToken(param->field, &token);
    TableStructure* structure = nullptr;
    SInt16 field = 0;
    GetFieldArgumentStructure(token, &structure, &field, context);
    // The subfield must belong to this very subtable, which is checked by comparing structure
    // pointers.
    if (structure != f.subtable || field < 1 || field > structure->FieldCount()) {
      RaiseArgumentError(kErrSubfieldOfAnotherSubtable);
      continue;
    }
    SubrecordSortLevel level;
    level.field = field;
    // An operator after a subfield sets its direction and is stepped over, so with subfields at 2
    // and 4 and an operator at 3 the loop goes from 2 to 4. Without one, the level keeps its
    // default direction.
    if (const UInt8 marker = OperatorMarker(args, SInt16(i + 1)); marker != 0) {
      level.descending = marker != kSubrecordAscendingMarker;
      ++i;
    }
    // Levels beyond the maximum are read but dropped.
    if (levels.size() < kMaxSubrecordSortLevels) levels.push_back(level);
  }
  if (levels.empty()) return;
  std::vector<RecordBuffer*> sorted = f.Selected();
  // An insertion that places each subrecord before the first one it does
  // not come after.
  for (size_t i = 1; i < sorted.size(); ++i) {
    RecordBuffer* placed = sorted[i];
    size_t at = 0;
    while (at < i && CompareSubrecords(*f.subtable, *placed, *sorted[at], levels)) ++at;
    // Moves the placed subrecord to its position and shifts those between up by one. Sorting 3, 1,
    // 2 in ascending order gives 1, 3, 2 after the first step and 1, 2, 3 after the second.
    std::rotate(sorted.begin() + SInt32(at), sorted.begin() + SInt32(i),
                sorted.begin() + SInt32(i) + 1);
  }
  IgnoreError(SetSubselection(*f.record, f.field, sorted), "the field is a subtable field");
  f.MakeCurrent(sorted.empty() ? nullptr : sorted.front());
  f.CountSelectionChange();
}

void RegisterSubrecordCommands() {
  RegisterCommandRoutine(61, Command61);
  RegisterCommandRoutine(37, Command37);
  RegisterCommandRoutine(73, Command73);
  RegisterCommandRoutine(107, Command107);
}

}  // namespace language::commands
