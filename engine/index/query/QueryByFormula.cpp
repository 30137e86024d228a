/*
 * Walks a table's records and calls an installed hook with each one as the table's current record,
 * either to test a condition or to run an assignment. The query borrows the table state through a
 * stack object, marks matches in one bitmap for stored records and another for the transaction's
 * new ones, then passes both to the query destination. The apply walk loads and saves records in
 * the ordinary way, with the process's own record pushed on the record stack. The hook must be
 * installed before either call, or both are refused.
 */
#include "engine/index/query/QueryByFormula.h"

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sort/RecordKeyReader.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"

namespace {

// Null means no language is installed, and both walks then answer kErrFieldTypeMismatch.
FormulaHook gFormula = nullptr;
constexpr SInt32 kYieldEvery = 256;

// Shows the formula each record as the table's current record, read-only
// (no lock, no trigger), while the process's own current record, with any
// change not saved yet, waits aside and comes back untouched.
class ReadOnlyVisit {
 public:
  explicit ReadOnlyVisit(SInt16 table)
      : table_(table), state_(*GetTableState(table)), saved_(state_), reader_(table, {}) {
    // saved_ has already copied the state, so clearing these pointers only keeps the formula from
    // reaching the process's own buffers through the live state.
    state_.record = nullptr;
    state_.storedVersion = nullptr;
    state_.storedCopy = nullptr;
  }
  ~ReadOnlyVisit() {
    // The destructor body runs before reader_ is destroyed, so the table state has stopped
    // pointing into the reader's buffer by the time the reader goes.
    state_.record = nullptr;  // the reader's buffer
    state_.currentRecord = saved_.currentRecord;
    state_.record = saved_.record;
    state_.storedVersion = saved_.storedVersion;
    state_.storedCopy = saved_.storedCopy;
    state_.loaded = saved_.loaded;
    state_.lockedElsewhere = saved_.lockedElsewhere;
    state_.locked = saved_.locked;
    state_.modified = saved_.modified;
    state_.isNew = saved_.isNew;
  }
  // Makes the record current; false when it cannot be read.
  bool Show(SInt32 record) {
    RecordBuffer* buffer = IsVisibleRecordNumber(table_, record) ? reader_.Decode(record) : nullptr;
    state_.record = buffer;
    state_.currentRecord = buffer ? record : kNoCurrentRecord;
    state_.loaded = buffer ? 1 : 0;
    // This is the same mark that makes ApplyFormulaToSelection pass a record over: the record may
    // be read but is not this process's to change.
    state_.lockedElsewhere = 1;
    state_.locked = 0;
    state_.modified = 0;
    state_.isNew = 0;
    return buffer != nullptr;
  }

 private:
  SInt16 table_;
  TableState& state_;
  TableState saved_;
  RecordKeyReader reader_;
};

}  // namespace

void SetFormulaHook(FormulaHook hook) { gFormula = hook; }
OSErr QueryByFormula(const void* tokens, Handle selection, Handle transaction, SInt16 table) {
  ClearEngineError();
  if (!OpenTableStructures().Structure(table)) return RaiseEngineError(kErrTableOutOfRange);
  if (!gFormula) return RaiseEngineError(kErrFieldTypeMismatch);
  // The steps below run only while err is noErr, so the first failure is the one answered and both
  // handles still reach the disposal at the end.
  OSErr err = noErr;
  Handle found = NewHandleClear(0);
  Handle foundNew = NewHandleClear(0);
  if (!found || !foundNew) err = memFullErr;
  if (!err) err = SizeBitmapForTable(found, table);
  if (!err) err = SizeBitmapForTable(foundNew, SInt16(-table));
  if (!err) {
    ClearAllBitmapBits(found, table);
    ClearAllBitmapBits(foundNew, SInt16(-table));
    // The visit ends with this block, after a formula error too, so the process's own record is
    // back before the result is sent.
    ReadOnlyVisit visit(table);
    const SInt32 bits = BitmapBitsForTable(table);
    SInt32 visited = 0;
    auto test = [&](SInt32 record, Handle into, SInt32 bit) -> OSErr {
      if (++visited % kYieldEvery == 0) EngineYield();
      // A record that cannot be shown counts as no match: its bit stays clear and the walk goes
      // on.
      if (!visit.Show(record)) return noErr;
      bool match = false;
      if (OSErr e = gFormula(tokens, table, &match)) return e;
      if (match) SetBitmapBit(into, bit);
      return noErr;
    };
    // With a selection the walk jumps between set bits: with bits 3 and 9 set, r is 3, then 9,
    // then negative. Without one it tries each number below bits and lets Show reject those that
    // hold no visible record.
    for (SInt32 r = selection ? FindNextSelectedBit(selection, 0, table) : 0;
         !err && r >= 0 && r < bits;
         r = selection ? FindNextSelectedBit(selection, r + 1, table) : r + 1)
      err = test(r, found, r);
    // The transaction's new records: those of its bitmap, or all of them
    // when the whole table is searched.
    const SInt32 created = BitmapBitsForTable(SInt16(-table));
    // Bit k stands for record kFirstTransactionRecord + k, so a match on k = 2 sets bit 2 of
    // foundNew. With a selection but no transaction bitmap, new records are not tested.
    if (transaction) {
      for (SInt32 k = FindNextSelectedBit(transaction, 0, SInt16(-table)); !err && k >= 0;
           k = FindNextSelectedBit(transaction, k + 1, SInt16(-table)))
        err = test(kFirstTransactionRecord + k, foundNew, k);
    } else if (!selection) {
      for (SInt32 k = 0; !err && k < created; ++k)
        err = test(kFirstTransactionRecord + k, foundNew, k);
    }
  }
  // After an error nothing is sent, so the earlier result stays.
  if (!err) err = SendToQueryDestination(table, found, foundNew);
  if (found) DisposeHandle(found);
  if (foundNew) DisposeHandle(foundNew);
  return err ? RaiseEngineError(err) : OSErr(noErr);
}

OSErr ApplyFormulaToSelection(const void* tokens, SInt16 table, bool /*flag*/,
                              std::vector<SInt32>* locked) {
  ClearEngineError();
  if (!OpenTableStructures().Structure(table)) return RaiseEngineError(kErrTableOutOfRange);
  if (!gFormula) return RaiseEngineError(kErrFieldTypeMismatch);
  // The record numbers are listed before the walk, so a change of selection during it does not
  // alter which records are visited.
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return RaiseEngineError(err);
  std::vector<SInt32> skipped;
  OSErr err = noErr;
  // The process's own current record (with its changes) waits on the
  // record stack meanwhile.
  TableState* state = GetTableState(table);
  // The same flag decides the push and the later pop, which keeps the record stack balanced.
  const bool pushed = state->loaded != 0;
  if (pushed && (err = PushRecord(table)) != noErr) return RaiseEngineError(err);
  {
    for (size_t k = 0; k < records.size() && !err; ++k) {
      if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
      // A record that cannot be loaded is passed over without being listed in skipped.
      if (GotoRecord(records[k], table, false, false) != noErr) continue;
      TableState* s = GetTableState(table);
      if (!s->loaded) continue;
      if (s->lockedElsewhere) {
        skipped.push_back(records[k]);
        continue;
      }
      bool ignored = false;
      err = gFormula(tokens, table, &ignored);
      if (!err && s->modified) err = SaveExistingRecord(table);
    }
  }
  // The last record visited is unloaded first, so the pop puts the pushed record into an empty
  // place.
  UnloadCurrentRecord(table);
  if (pushed)
    IgnoreError(PopRecord(table),
                "putting the pushed record back; the query's result does not depend on it");
  // The locked set is written even when the walk stopped early, but an earlier error takes
  // precedence over one from this call.
  if (OSErr applied = ApplyLockedSet(table, skipped); err == noErr) err = applied;
  if (locked) *locked = skipped;
  return err ? RaiseEngineError(err) : OSErr(noErr);
}
