/*
 * Moves values between arrays and a table's records, or narrows the table's selection by comparing
 * fields with variables. Entries of two kinds are added first: criteria, and bindings of an array
 * to a field. SelectRange and SelectInSelection then choose the work: one criterion is enough to
 * filter the selection, and without any the first loads the bound arrays from records and the
 * second writes them into records. ApplyCriteria leaves its counts in results_ for ResultBlock,
 * and WriteArrays leaves the records it had to skip in locked_ for SelectInSelection.
 */
#include "engine/index/query/ACVCritArray.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/query/QueryByFormula.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sort/RecordKeyReader.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VUniString.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// Reads a variable's value for a criterion. While it is null, ApplyCriteria fails with
// kErrFieldTypeMismatch at the first criterion.
CriterionVariableHook gVariableHook = nullptr;
constexpr SInt32 kYieldEvery = 256;
// New records saved as one engine step (one commit record in the journal
// instead of one per record); it divides kYieldEvery, so that the yield
// falls between two groups.
constexpr SInt32 kNewRecordsPerStep = 32;

// Copies field `field` of a record buffer into element `index` of an array.
void FieldToElement(const TableStructure& s, const RecordBuffer& b, SInt16 field,
                    VArrayValue& array, SInt32 index) {
  FieldValue v;
  // A field that cannot be read leaves the element as it was, as does a field type not listed
  // below.
  if (GetRecordFieldValue(s, b, field, &v)) return;
  switch (s.Field(field).Type()) {
    case kFieldAlpha: {
      VText text;
      text.FromPString(v.alpha);
      array.FromString(text, index);
      break;
    }
    case kFieldText: {
      VText text;
      if (v.handle && *v.handle)
        text.FromBlock(*v.handle, 0, SInt32(GetHandleSize(v.handle)), kCharSetMacRoman, nullptr);
      array.FromString(text, index);
      break;
    }
    case kFieldReal: array.FromReal(v.real, index); break;
    case kFieldDate: {
      DateRecord d;
      d.day = v.day, d.month = v.month, d.year = v.year;
      array.FromDate(d, index);
      break;
    }
    case kFieldBoolean: array.FromBoolean(v.word != 0, index); break;
    case kFieldInteger: array.FromWord(v.word, index); break;
    case kFieldLongint: array.FromLong(v.longValue, index); break;
    case kFieldTime: array.FromHour(v.longValue, index); break;
    case kFieldInteger64: array.FromLong8(v.wide, index); break;
    default: break;
  }
}

// Stores element `index` of an array into field `field` of a record buffer.
[[nodiscard]] OSErr ElementToField(const TableStructure& s, RecordBuffer& b, SInt16 field,
                                   const VArrayValue& array, SInt32 index) {
  FieldValue v;
  // Belongs to this function: it is disposed of after the field is set, whether that worked or
  // not.
  Handle text = nullptr;
  switch (s.Field(field).Type()) {
    case kFieldAlpha: {
      VText t;
      array.GetString(t, index);
      t.ToPString(v.alpha, kKeyTextLength, kCharSetMacRoman);
      break;
    }
    case kFieldText: {
      VText t;
      array.GetString(t, index);
      const SInt32 n = t.GetLength();  // Mac Roman: a byte a character
      text = NewHandle(Size(std::max<SInt32>(n, 0)));
      if (!text) return memFullErr;
      // The handle starts with a byte for each character and is then set to the number of bytes
      // ToBlock reports.
      if (n > 0) SetHandleSize(text, Size(t.ToBlock(*text, n, kCharSetMacRoman)));
      v.handle = text;
      break;
    }
    case kFieldReal: v.real = array.GetReal(index); break;
    case kFieldDate: {
      DateRecord d;
      array.GetDate(d, index);
      v.day = d.day, v.month = d.month, v.year = d.year;
      break;
    }
    case kFieldBoolean: v.word = array.GetBoolean(index) ? 1 : 0; break;
    case kFieldInteger: v.word = array.GetWord(index); break;
    case kFieldLongint: v.longValue = array.GetLong(index); break;
    case kFieldTime: v.longValue = array.GetHour(index); break;
    case kFieldInteger64: v.wide = array.GetLong8(index); break;
    default: return kErrFieldTypeMismatch;
  }
  OSErr err = SetRecordFieldValue(s, b, field, v);
  if (text) DisposeHandle(text);
  return err;
}

// Bindings take the same field types as criteria, which test IsKeyFieldType directly.
bool IsBindableType(UInt8 type) { return IsKeyFieldType(type); }

}  // namespace

void SetCriterionVariableHook(CriterionVariableHook hook) { gVariableHook = hook; }

ACVCritArray::ACVCritArray(SInt16 table) : VArray(sizeof(Entry), 4, 0), table_(table) {}

ACVCritArray::~ACVCritArray() { DisposeOwnedArrays(); }

// Frees the arrays taken over by AddFieldArray but keeps the entries. With the array null and the
// owned mark cleared, a second call, such as the destructor's after SelectInSelection, deletes
// nothing twice.
void ACVCritArray::DisposeOwnedArrays() {
  for (SInt32 i = 0; i < GetCount(); ++i) {
    Entry e = EntryAt(i);
    if (e.owned && e.array) {
      delete e.array;
      e.array = nullptr;
      e.owned = 0;
      // e is a copy, so the cleared pointer has to be written back into the element.
      std::memcpy(ElementAt(i), &e, sizeof e);
    }
  }
}

ACVCritArray::Entry ACVCritArray::EntryAt(SInt32 index) const {
  Entry e;
  GetAt(index, &e);
  return e;
}

bool ACVCritArray::HasCriteria() const {
  for (SInt32 i = 0; i < GetCount(); ++i)
    if (EntryAt(i).kind == kCriterionEntry) return true;
  return false;
}

SInt32 ACVCritArray::AddVariableCriterion(VArrayValue* array, const UInt8* variable,
                                          SInt32 fieldReference) {
  // The upper 16 bits name the table and the lower 16 the field: 0x00030005 is field 5 of table 3,
  // while 0x00000005 is field 5 of table_. A table other than table_ is refused below.
  const SInt16 table = SInt16(fieldReference >> 16) ? SInt16(fieldReference >> 16) : table_;
  const SInt16 field = SInt16(fieldReference & 0xFFFF);
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s || table != table_) return kErrTableOutOfRange;
  if (field < 1 || field > s->FieldCount()) return kErrFieldOutOfRange;
  if (!IsKeyFieldType(s->Field(field).Type())) return kErrFieldTypeMismatch;
  Entry e;
  e.kind = kCriterionEntry;
  e.comparison = kVariableCriterionComparison;
  e.table = table;
  e.field = field;
  e.array = array;
  // The reference's bytes are copied, so the caller's buffer may go after the call. The variable
  // itself is read when the criteria are applied.
  std::memcpy(e.variable, variable, kVariableReferenceSize);
  const SInt32 index = Add(&e);
  // The result is either the new entry's index or an error code, in one SInt32.
  return index < 0 ? SInt32(memFullErr) : index;
}

// Takes the array over as soon as it is called with one: each failure below deletes it, so the
// caller must not touch it afterwards. On success DisposeOwnedArrays frees it.
SInt32 ACVCritArray::AddFieldArray(VArrayValue* array, const TableStructure& structure,
                                   SInt16 field) {
  if (!array) return paramErr;
  if (field < 1 || field > structure.FieldCount()) {
    delete array;
    return kErrFieldOutOfRange;
  }
  if (!IsBindableType(structure.Field(field).Type())) {
    delete array;
    return kErrFieldTypeMismatch;
  }
  Entry e;
  e.kind = kBindingEntry;
  // A structure with table number 0 counts as table_.
  e.table = structure.TableNumber() ? structure.TableNumber() : table_;
  e.field = field;
  e.array = array;
  e.owned = 1;
  const SInt32 index = Add(&e);
  if (index < 0) {
    delete array;
    return memFullErr;
  }
  return index;
}

// Binds an array that stays the caller's: it is not marked as owned and a failure does not delete
// it. It must live as long as the entry may be loaded or written.
SInt32 ACVCritArray::AddArrayBinding(VArrayValue* array, SInt32 fieldReference) {
  if (!array) return paramErr;
  const SInt16 table = SInt16(fieldReference >> 16) ? SInt16(fieldReference >> 16) : table_;
  const SInt16 field = SInt16(fieldReference & 0xFFFF);
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s || table != table_) return kErrTableOutOfRange;
  if (field < 1 || field > s->FieldCount()) return kErrFieldOutOfRange;
  if (!IsBindableType(s->Field(field).Type())) return kErrFieldTypeMismatch;
  Entry e;
  e.kind = kBindingEntry;
  e.table = table;
  e.field = field;
  e.array = array;
  const SInt32 index = Add(&e);
  return index < 0 ? SInt32(memFullErr) : index;
}

// The pointer is borrowed from the entry. An index out of range and an entry without an array both
// give false and null.
bool ACVCritArray::GetEntryArray(SInt32 entry, VArrayValue** array) const {
  *array = nullptr;
  if (entry < 0 || entry >= GetCount()) return false;
  *array = EntryAt(entry).array;
  return *array != nullptr;
}

// Replaces the selection with those records at positions first to last (0-based, both included)
// that meet each criterion. Records outside the range are dropped too, since the new selection is
// built from the kept ones alone.
OSErr ACVCritArray::ApplyCriteria(SInt32 first, SInt32 last) {
  results_.clear();
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table_, &records)) return err;
  const SInt32 count = SInt32(records.size());
  // With 5 records, -2 to 10 becomes 0 to 4. An empty selection makes last -1, so the loop does
  // not run and the selection stays empty.
  first = std::max<SInt32>(first, 0);
  last = std::min<SInt32>(last, count - 1);
  // The criteria with their variables' values, read once.
  std::vector<CriterionLine> lines;
  std::vector<SInt16> fields;
  // Not tested for null here: SelectRange and SelectInSelection make sure of the structure before
  // they call.
  const TableStructure* s = OpenTableStructures().Structure(table_);
  for (SInt32 i = 0; i < GetCount(); ++i) {
    const Entry e = EntryAt(i);
    if (e.kind != kCriterionEntry) continue;
    CriterionLine line;
    line.field = e.field;
    line.comparison = kCompareIsEqual;
    line.value.type = s->Field(e.field).Type();
    CriterionResult result;
    if (!gVariableHook)
      result.error = kErrFieldTypeMismatch;
    else
      result.error = gVariableHook(e.variable, line.value.type, &line.value);
    // Set again after the hook, which may have changed it, so that the value is compared as the
    // field's type.
    line.value.type = s->Field(e.field).Type();
    if (result.error) {
      // The failing criterion's result is kept as the last one, and the selection has not been
      // changed yet.
      results_.push_back(result);
      return result.error;
    }
    // lines, fields and results_ grow together, so one index means the same criterion in all three
    // and in the keys read below.
    lines.push_back(line);
    fields.push_back(e.field);
    results_.push_back(result);
  }
  RecordKeyReader reader(table_, fields);
  if (OSErr err = reader.Status()) return err;
  std::vector<FieldKey> keys(fields.size());
  std::vector<SInt32> kept;
  for (SInt32 p = first; p <= last; ++p) {
    if ((p - first) % kYieldEvery == kYieldEvery - 1) EngineYield();
    const SInt32 r = records[size_t(p)];
    // Other processes may run during a yield, so a record number taken earlier may no longer be
    // usable. Such a record is left out and not counted as examined.
    if (!IsVisibleRecordNumber(table_, r) || reader.Read(r, keys.data()) != noErr) continue;
    bool all = true;
    // The loop goes on after a mismatch so that each criterion gets full counts: of 10 records
    // read, one criterion may match 4 and another 3, and both show 10 examined.
    for (size_t i = 0; i < lines.size(); ++i) {
      ++results_[i].examined;
      if (CriterionMatches(lines[i], keys[i]))
        ++results_[i].matched;
      else
        all = false;
    }
    if (all) kept.push_back(r);
  }
  return SelectionFromList(table_, kept.data(), SInt32(kept.size()));
}

OSErr ACVCritArray::LoadArrays(SInt32 first, SInt32 last) {
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table_, &records)) return err;
  first = std::max<SInt32>(first, 0);
  last = std::min<SInt32>(last, SInt32(records.size()) - 1);
  // Positions 3 to 5 give n = 3. A range that begins past the end gives 0, which empties the bound
  // arrays.
  const SInt32 n = std::max<SInt32>(last - first + 1, 0);
  const TableStructure* s = OpenTableStructures().Structure(table_);
  for (SInt32 i = 0; i < GetCount(); ++i) {
    const Entry e = EntryAt(i);
    // The arrays get their full length before the first record is read, so after a stop they are n
    // long with the later elements not loaded.
    if (e.kind == kBindingEntry && e.array) e.array->SetCount(n, true);
  }
  // No key fields are asked for, because whole records are fetched through Decode.
  RecordKeyReader reader(table_, {});
  EngineProgressScope progress(kUnlabelledProgressKind);
  for (SInt32 k = 0; k < n; ++k) {
    if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
    progress.Update(k + 1, n);
    if (progress.StopRequested()) return kErrOperationStopped;
    const SInt32 r = records[size_t(first + k)];
    const RecordBuffer* b = IsVisibleRecordNumber(table_, r) ? reader.Decode(r) : nullptr;
    if (!b) continue;  // a record gone meanwhile leaves its elements empty
    for (SInt32 i = 0; i < GetCount(); ++i) {
      const Entry e = EntryAt(i);
      // Array elements count from 1, so the record at position first goes into element 1.
      if (e.kind == kBindingEntry && e.array) FieldToElement(*s, *b, e.field, *e.array, k + 1);
    }
  }
  return noErr;
}

// Writes element k + 1 of each bound array into record k of the selection and makes new records
// once the selection is used up. With 3 selected records and an array of 5, three are changed and
// two are added; with allNew all five are new.
OSErr ACVCritArray::WriteArrays(bool allNew) {
  locked_.clear();
  const TableStructure* s = OpenTableStructures().Structure(table_);
  SInt32 n = 0;
  for (SInt32 i = 0; i < GetCount(); ++i) {
    const Entry e = EntryAt(i);
    // The longest array sets the number of records. Where a shorter one has ended, its field is
    // not set.
    if (e.kind == kBindingEntry && e.array) n = std::max(n, e.array->GetCount());
  }
  std::vector<SInt32> records;
  if (!allNew) {
    if (OSErr err = GetSelectionRecords(table_, &records)) return err;
  }
  TableState* state = GetTableState(table_);
  // The loop below makes other records current, so a loaded one is pushed here and put back at the
  // end.
  const bool pushed = state->loaded != 0;
  if (pushed) {
    if (OSErr err = PushRecord(table_)) return err;
  }
  OSErr err = noErr;
  // A stop keeps the records written so far, as an error would.
  EngineProgressScope progress(kUnlabelledProgressKind);
  // New records are saved a group at a time in one step, each save joining
  // it (a save that fails undoes its own changes and leaves the others). The
  // step ends before the loop reports progress or yields: another process
  // must not run while it is open, or its commit could carry this step's
  // changes of a block both touched. A trigger runs a method inside the save
  // (which may yield), so with one each record keeps its own step.
  const bool grouped = allNew && !TableTriggerRuns(table_, 1);
  const SInt32 every = grouped ? kNewRecordsPerStep : 1;
  std::optional<EngineStep> group;
  for (SInt32 k = 0; k < n && !err; ++k) {
    if (k % every == 0) {
      // Ends the step of the group before this one; 70 new records make groups of 32, 32 and 6.
      group.reset();
      // Once per kYieldEvery records: before the group that holds the last of them.
      if (k % kYieldEvery + every > kYieldEvery - 1) EngineYield();
      progress.Update(std::min(k + every, n), n);
      if (progress.StopRequested()) {
        err = kErrOperationStopped;
        break;
      }
      if (grouped) group.emplace();
    }
    // With allNew the list of records is empty, so this is false throughout.
    const bool existing = size_t(k) < records.size();
    err = GotoRecord(existing ? records[size_t(k)] : kNewCurrentRecord, table_, false, false);
    if (err) break;
    // A record held by another process is noted and passed over, and its elements are not written
    // anywhere else.
    if (existing && state->lockedElsewhere) {
      locked_.push_back(records[size_t(k)]);
      continue;
    }
    for (SInt32 i = 0; i < GetCount() && !err; ++i) {
      const Entry e = EntryAt(i);
      if (e.kind == kBindingEntry && e.array && k < e.array->GetCount())
        err = ElementToField(*s, *state->record, e.field, *e.array, k + 1);
    }
    if (err) break;
    if (existing) {
      err = SaveExistingRecord(table_);
    } else {
      err = SaveNewRecord(table_);
      // The new record goes to the end of the selection, which keeps the selection in the order of
      // the elements.
      if (!err) err = AddRecordToSelection(SelectionCount(table_), table_, state->currentRecord);
    }
  }
  // Ends a last group that the end of the arrays, an error or a stop cut short.
  group.reset();
  UnloadCurrentRecord(table_);
  if (pushed)
    IgnoreError(PopRecord(table_),
                "putting the pushed record back; the query's result does not depend on it");
  return err;
}

OSErr ACVCritArray::SelectRange(SInt32 first, SInt32 last, bool reportErrors) {
  if (reportErrors) ClearEngineError();
  OSErr err;
  if (!OpenTableStructures().Structure(table_))
    err = kErrTableOutOfRange;
  else if (!MayAccessRecords(table_, false))
    err = kErrAccessRefused;
  else if (HasCriteria())
    err = ApplyCriteria(first, last);
  else
    err = LoadArrays(first, last);
  if (err && reportErrors) RaiseEngineError(err);
  return err;
}

OSErr ACVCritArray::SelectInSelection(bool option, bool reportErrors) {
  if (reportErrors) ClearEngineError();
  OSErr err;
  if (!OpenTableStructures().Structure(table_)) {
    err = kErrTableOutOfRange;
  } else if (HasCriteria()) {
    // The upper bound is only a large number: ApplyCriteria cuts it to the last position, so the
    // whole selection is tested.
    err = MayAccessRecords(table_, false) ? ApplyCriteria(0, 0x7FFFFFFF) : OSErr(kErrAccessRefused);
  } else if (!MayAccessRecords(table_, true)) {
    err = kErrAccessRefused;
    RaiseEngineError(err);  // the refusal always raises the flag
  } else {
    // New records alone are made only when both flags are set; option without reportErrors writes
    // into the selection like a plain call.
    err = WriteArrays(option && reportErrors);
    if (!locked_.empty()) {
      // Records left alone because another process holds them.
      std::vector<SInt32> locked = locked_;
      // Applied even when the writing ended in an error, but that earlier error is the one
      // returned.
      if (OSErr applied = ApplyLockedSet(table_, locked); err == noErr) err = applied;
    }
    // The owned arrays go whether the writing worked or not. Their entries stay with a null array,
    // which later loads and writes skip.
    if (option && reportErrors) DisposeOwnedArrays();
  }
  if (err && reportErrors) RaiseEngineError(err);
  return err;
}

// Packs the results of the last ApplyCriteria in big-endian order: a 2-byte count, then 10 bytes
// each for the error (2), matched (4) and examined (4). Two criteria take 22 bytes, the second
// starting at offset 12; without results the block is the zero count alone.
std::vector<UInt8> ACVCritArray::ResultBlock() const {
  std::vector<UInt8> out(2 + results_.size() * 10);
  platform::WriteBE16(out.data(), UInt16(results_.size()));
  for (size_t i = 0; i < results_.size(); ++i) {
    UInt8* p = out.data() + 2 + i * 10;
    platform::WriteBE16(p, UInt16(results_[i].error));
    platform::WriteBE32(p + 2, UInt32(results_[i].matched));
    platform::WriteBE32(p + 6, UInt32(results_[i].examined));
  }
  return out;
}
