/*
 * Answers queries made of criterion lines and delivers the records found. QueryByCriteria checks
 * and copies the caller's bytes, DecodeCriteria turns them into lines, FindByCriteria fills two
 * bitmaps (stored records, and the transaction's new ones), and SendToQueryDestination makes a
 * set, a count or the selection of them. FindByCriteria gives each line its own bitmaps, filled
 * through a relation, by the field's index or by one shared pass over the records, and only then
 * combines them. The destination, limit, lock handling and the restriction to the selection come
 * from the process globals, so they must be set before the query starts. SelectByIndexedValue is a
 * shorter way in that works by index alone.
 */
#include "engine/index/query/QueryByCriteria.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/query/IndexedCriteria.h"
#include "engine/index/relations/RelationKeys.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/index/sort/RecordKeyReader.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/AFieldDescArray.h"
#include "framework/system/ByteOperations.h"
#include "platform/Memory.h"

namespace {

// Called by SendToQueryDestination with the destination variable and the count; while it is null
// the count is left in the process globals alone.
QueryCountHook gCountHook = nullptr;

// Records visited between two yields.
constexpr SInt32 kYieldEvery = 1024;

// The structure a subtable path leads to from the table's, or null.
const TableStructure* SubtableAt(const TableStructure& table, const CriterionLine& line) {
  // The path holds field numbers counted from 1, each leading one level down. A line with depth 0
  // gives back the table itself, and a step onto a field that is not a subtable ends in null.
  const TableStructure* s = &table;
  for (SInt16 i = 0; i < line.depth; ++i) {
    const SInt16 f = line.path[i];
    if (f < 1 || f > s->FieldCount() || !s->Field(f).IsSubtable()) return nullptr;
    s = s->Subtable(f);
    if (!s) return nullptr;
  }
  return s;
}

// Whether some subrecord at the end of the line's path satisfies it.
bool SubrecordsMatch(const TableStructure& structure, const RecordBuffer& record,
                     const CriterionLine& line, SInt16 step) {
  // step counts the path entries already followed, so at step == depth the record is itself the
  // subrecord to test. Lines on subtable fields keep their field number negated (field 2 is held
  // as -2), and it is turned back here.
  if (step == line.depth) {
    FieldKey key;
    if (FieldKeyFromBuffer(structure, record, SInt16(-line.field), &key)) return false;
    return CriterionMatches(line, key);
  }
  // A list that cannot be read counts as no match, and so does an empty one: a record without
  // subrecords satisfies no subtable line, whatever its comparison.
  RecordBuffer* sub = nullptr;
  if (GetSubrecordList(record, line.path[step], &sub)) return false;
  const TableStructure* inner = structure.Subtable(line.path[step]);
  if (!inner) return false;
  for (; sub; sub = sub->NextSubrecord())
    if (SubrecordsMatch(*inner, *sub, line, SInt16(step + 1))) return true;
  return false;
}

// The 16-bit words of a bitmap, the unit of the word combinations.
SInt32 BitmapWords(Handle bitmap) { return bitmap ? SInt32(GetHandleSize(bitmap) / 2) : 0; }

// A bitmap sized for the table, all clear; null with the error in *err.
Handle NewTableBitmap(SInt16 table, OSErr* err) {
  // The handle starts empty and SizeBitmapForTable gives it its length. A negated table number
  // asks for the bitmap of the transaction's new records. On success *err has been set to noErr,
  // so callers can test either result.
  Handle h = NewHandleClear(0);
  if (!h) {
    *err = memFullErr;
    return nullptr;
  }
  if ((*err = SizeBitmapForTable(h, table)) != noErr) {
    DisposeHandle(h);
    return nullptr;
  }
  ClearAllBitmapBits(h, table);
  return h;
}

// The records one line (or the whole query) found: the table's stored
// records, and the running transaction's new ones (bit k: 18,000,000 + k).
struct FoundPair {
  // The pair owns both handles and disposes of them when it goes, which is why it cannot be
  // copied: two copies would dispose of the same handle twice. Code that returns early on an error
  // needs no cleanup of its own.
  Handle stored = nullptr;
  Handle created = nullptr;
  FoundPair() = default;
  FoundPair(const FoundPair&) = delete;
  FoundPair& operator=(const FoundPair&) = delete;
  ~FoundPair() {
    if (stored) DisposeHandle(stored);
    if (created) DisposeHandle(created);
  }
  // To be called once on an empty pair, as it overwrites the handles without disposing of them. If
  // the second bitmap fails, the first stays in the pair and goes with it.
  [[nodiscard]] OSErr Make(SInt16 table) {
    OSErr err = noErr;
    stored = NewTableBitmap(table, &err);
    if (!err) created = NewTableBitmap(SInt16(-table), &err);
    return err;
  }
  // Record 18,000,005 becomes bit 5 of the created bitmap; record 5 becomes bit 5 of the stored
  // one.
  void Set(SInt32 record) {
    if (record >= kFirstTransactionRecord)
      SetBitmapBit(created, record - kFirstTransactionRecord);
    else
      SetBitmapBit(stored, record);
  }
};

// Sets in `into` the records of `table` that the line on another table's
// field reaches: the records of the line's table that satisfy it, carried
// along the relation path between the two tables.
[[nodiscard]] OSErr FindThroughRelation(SInt16 table, const CriterionLine& line, SInt32 limit,
                                        FoundPair& into) {
  // The path is a list of table and field entries taken in pairs: the field to read keys from,
  // then the field of the next table to look them up in.
  AFieldDescArray path;
  if (!GetRelationPath(line.table, table, &path)) return kErrFieldWithoutIndex;
  // The copy is run as a query of its own on the line's table. Its table is then the queried one,
  // so FindByCriteria does not come back here and the recursion ends after one level.
  CriterionLine own = line;
  own.conjunction = kConjunctionAnd;
  FoundPair found;
  OSErr err = found.Make(line.table);
  // No limit here: several records of the line's table may lead to the same record of ours, so
  // stopping at 10 of them could yield fewer than 10 in the end.
  if (!err) err = FindByCriteria(line.table, {own}, false, 0, found.stored, found.created);
  if (err) return err;
  std::vector<SInt32> records;
  for (SInt32 b = FindNextSelectedBit(found.stored, 0, line.table); b >= 0;
       b = FindNextSelectedBit(found.stored, b + 1, line.table))
    records.push_back(b);
  for (SInt32 k = FindNextSelectedBit(found.created, 0, SInt16(-line.table)); k >= 0;
       k = FindNextSelectedBit(found.created, k + 1, SInt16(-line.table)))
    records.push_back(kFirstTransactionRecord + k);
  // Each step: the keys of the records reached so far, then the records of
  // the next table that hold them.
  for (SInt32 i = 0; i + 1 < path.GetCount() && !records.empty(); i += 2) {
    // A path of four entries takes two rounds, i = 0 and i = 2. When a round leaves no records the
    // loop ends, and nothing is set in the result.
    SInt16 fromField = 0, toField = 0;
    const SInt16 fromTable = path.GetAt(i, &fromField);
    const SInt16 toTable = path.GetAt(i + 1, &toField);
    // A set, so that records sharing a key cause one lookup: three records with the keys 12, 12
    // and 40 leave {12, 40}.
    std::set<RelationKey> keys;
    if ((err = CollectRecordKeys(fromTable, fromField, records, &keys)) != noErr) return err;
    // The limit belongs to the queried table's records, so it is passed on in the last round
    // alone; cutting an earlier one could lose records the later steps need.
    const bool last = i + 2 >= path.GetCount();
    if ((err = FindRecordsWithKeys(toTable, toField, keys, &records, last ? limit : 0)) != noErr)
      return err;
  }
  for (SInt32 r : records) into.Set(r);
  return noErr;
}

// Whether the part of the table a query searches passes the table's query
// threshold (a ratio in 1/100000 of the table).
bool PassesQueryThreshold(SInt16 table, bool inSelection) {
  // True lets FindByCriteria use the indexes; false sends the table's own lines to the pass over
  // the selection's records. Without a selection, a table state or a threshold above 0 the answer
  // is true.
  const TableState* state = GetTableState(table);
  const SInt32 threshold = state ? state->queryThreshold : 0;
  if (!inSelection || threshold <= 0) return true;
  const SInt32 total = CountTableRecords(table);
  if (total <= 0) return true;
  // 500 selected of 20,000 give 500 * 100000 / 20000 = 2500, which fails a threshold of 3000. The
  // product needs 64 bits: from 21,475 selected records on it no longer fits in 32.
  const SInt64 ratio = SInt64(SelectionCount(table)) * 100000 / total;
  return ratio >= threshold;
}

}  // namespace

void SetQueryCountHook(QueryCountHook hook) { gCountHook = hook; }

// Lines and extras are packed arrays with a fixed size per entry; the caller must have checked
// that they hold count entries. Decoding stops at the first bad line, and out then holds the lines
// before it, so it is of use only after noErr.
OSErr DecodeCriteria(SInt16 table, const UInt8* lines, const UInt8* extras, SInt32 count,
                     std::vector<CriterionLine>* out) {
  out->clear();
  const TableStructure* queried = OpenTableStructures().Structure(table);
  if (!queried) return kErrTableOutOfRange;
  if (count > kMaxCriterionLines) return kErrTooManyCriteria;
  for (SInt32 i = 0; i < count; ++i) {
    CriterionLine line;
    const UInt8* bytes = lines + size_t(i) * kCriterionLineSize;
    ReadCriterionHead(bytes, extras ? extras + size_t(i) * kCriterionExtraSize : nullptr, &line);
    // A line on another table's field reaches the query's table through
    // the relations between them.
    if (line.table == 0) line.table = table;
    const TableStructure* structure = OpenTableStructures().Structure(line.table);
    if (!structure) return kErrTableOutOfRange;
    if (line.table != table && !GetRelationPath(line.table, table, nullptr))
      return kErrFieldWithoutIndex;
    // A range test on the codes, so it relies on the comparisons being numbered without gaps
    // between these two.
    if (line.comparison < kCompareIsEqual || line.comparison > kCompareIsLessOrEqual)
      return paramErr;
    // The first line has nothing to its left to join with. Its conjunction is overwritten before
    // the check below, so whatever the caller put there is accepted.
    if (i == 0) line.conjunction = kConjunctionAnd;
    if (line.conjunction < kConjunctionAnd || line.conjunction > kConjunctionExcept)
      return paramErr;
    // Owner is the structure whose field is tested: the line's table, or for a negative field the
    // subtable its path leads to. The local field is made positive for the checks, while
    // line.field stays negative for SubrecordsMatch.
    const TableStructure* owner = structure;
    SInt16 field = line.field;
    if (field < 0) {
      if (line.depth < 1 || line.depth > kMaxCriterionPathDepth) return kErrFieldOutOfRange;
      owner = SubtableAt(*structure, line);
      if (!owner) return kErrFieldOutOfRange;
      field = SInt16(-field);
    } else {
      // Later steps tell subtable lines by their depth, so a path left over on an ordinary field
      // must not count.
      line.depth = 0;
    }
    if (field < 1 || field > owner->FieldCount()) return kErrFieldOutOfRange;
    // The value's bytes are read according to the field's type, so this has to wait until owner
    // and field are settled.
    if (!ReadCriterionValue(bytes, owner->Field(field).Type(), &line)) return kErrFieldTypeMismatch;
    out->push_back(line);
  }
  return noErr;
}

// Both results are sized and cleared before any work, so an empty list of lines finds nothing, and
// a query stopped during the pass over the records leaves them clear.
OSErr FindByCriteria(SInt16 table, const std::vector<CriterionLine>& lines, bool inSelection,
                     SInt32 limit, Handle result, Handle transactionResult) {
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (!structure) return kErrTableOutOfRange;
  if (OSErr err = SizeBitmapForTable(result, table)) return err;
  ClearAllBitmapBits(result, table);
  if (transactionResult) {
    if (OSErr err = SizeBitmapForTable(transactionResult, SInt16(-table))) return err;
    ClearAllBitmapBits(transactionResult, SInt16(-table));
  }
  if (lines.empty()) return noErr;

  OSErr err = noErr;
  // Every line gets its bitmaps before the first is searched, because a joined range also writes
  // those of the line after it.
  std::vector<FoundPair> bitmaps(lines.size());
  for (FoundPair& pair : bitmaps)
    if ((err = pair.Make(table)) != noErr) return err;
  auto onOtherTable = [&](const CriterionLine& line) {
    return line.table != 0 && line.table != table;
  };

  // Lines the index answers, and lines on other tables' fields.
  std::vector<bool> answered(lines.size(), false);
  const bool useIndexes = PassesQueryThreshold(table, inSelection);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines on another table's field are answered here whatever the threshold says; the pass below
    // reads fields of the queried table and could not test them.
    if (onOtherTable(lines[i])) {
      if ((err = FindThroughRelation(table, lines[i], limit, bitmaps[i])) != noErr) return err;
      answered[i] = true;
      continue;
    }
    if (lines[i].depth || !useIndexes) continue;
    bool searched = false;
    // "a and x >= low and x <= high": (a and L1) and L2 = a and (L1 and L2),
    // so the two lines take one walk between the bounds; the second line's
    // bitmap holds every record and changes nothing.
    if (i + 1 < lines.size() && (i == 0 || lines[i].conjunction == kConjunctionAnd) &&
        lines[i + 1].conjunction == kConjunctionAnd && !onOtherTable(lines[i + 1]) &&
        CanJoinAsRange(lines[i], lines[i + 1])) {
      // A pair that begins with "or" is not joined: (a or L1) and L2 differs from a or (L1 and
      // L2). When this search reports searched as false, the first line is tried alone below and
      // the second gets its own turn.
      err = SearchRangeInIndex(table, lines[i], &lines[i + 1], limit, bitmaps[i].stored, &searched,
                               bitmaps[i].created);
      if (err) return err;
      if (searched) {
        SetAllBitmapBits(bitmaps[i + 1].stored, table);
        SetAllBitmapBits(bitmaps[i + 1].created, SInt16(-table));
        answered[i] = answered[i + 1] = true;
        // Skips the second line of the range, which is answered too; the loop's own step then
        // moves past the first.
        ++i;
        continue;
      }
    }
    err = SearchCriterionInIndex(table, lines[i], limit, bitmaps[i].stored, &searched,
                                 bitmaps[i].created);
    if (err) return err;
    // A line without a usable index stays unanswered and is picked up by the pass below.
    answered[i] = searched;
  }

  // One pass over the candidates for every other line.
  std::vector<size_t> scanned;
  // Each field is read once per record however many lines test it. Lines on fields 3, 5 and 3 give
  // fields {3, 5} and keyOf {0, 1, 0}; a subtable line keeps -1, as it is tested on the decoded
  // record.
  std::vector<SInt16> fields;
  std::vector<SInt32> keyOf(lines.size(), -1);
  bool needsDecode = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (answered[i]) continue;
    scanned.push_back(i);
    if (lines[i].depth) {
      needsDecode = true;
      continue;
    }
    auto at = std::find(fields.begin(), fields.end(), lines[i].field);
    // Taken before push_back, which may invalidate the iterator. For a field not yet listed, the
    // distance to the end is the slot it is about to get.
    keyOf[i] = SInt32(at - fields.begin());
    if (at == fields.end()) fields.push_back(lines[i].field);
  }
  if (!scanned.empty()) {
    // The candidates: the selection's records, or every record the process
    // can see (its transaction's new ones after the stored ones).
    std::vector<SInt32> candidates;
    const VisibleRecordRange range = VisibleRecordsOf(table);
    if (inSelection) {
      if ((err = GetSelectionRecords(table, &candidates)) != noErr) return err;
      // In record order, a limit keeps the matches with the lowest record numbers, whatever order
      // the selection has.
      std::sort(candidates.begin(), candidates.end());
    }
    const SInt32 total = inSelection ? SInt32(candidates.size()) : range.Count();
    RecordKeyReader reader(table, fields);
    if ((err = reader.Status()) != noErr) return err;
    std::vector<FieldKey> keys(fields.size());
    std::vector<SInt32> found(lines.size(), 0);
    EngineProgressScope progress(kQueryProgressKind);
    for (SInt32 k = 0; k < total; ++k) {
      // The first yield comes at k = 1023, so a pass over fewer than 1024 candidates does not
      // yield here.
      if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
      progress.Update(k + 1, total);
      if (progress.StopRequested()) return kErrOperationStopped;
      const SInt32 record = inSelection ? candidates[size_t(k)] : range.At(k);
      // The selection is a list of its own and may name records outside the range the process
      // sees; those are passed over.
      if (!range.Holds(record)) continue;
      // A slot without a live record (deleted, empty, damaged) is no match.
      if (reader.Read(record, keys.data()) != noErr) continue;
      for (size_t i : scanned) {
        // The limit counts each line's own matches, before the lines are combined. A line that has
        // reached it is skipped while the others go on being tested.
        if (limit > 0 && found[i] >= limit) continue;
        bool match;
        if (lines[i].depth) {
          const RecordBuffer* buffer = needsDecode ? reader.Decode(record) : nullptr;
          match = buffer && SubrecordsMatch(*structure, *buffer, lines[i], 0);
        } else {
          match = CriterionMatches(lines[i], keys[size_t(keyOf[i])]);
        }
        if (match) {
          bitmaps[i].Set(record);
          ++found[i];
        }
      }
    }
  }

  // Left to right: the first line, then each following one by its conjunction.
  FoundPair created;
  // With no bitmap from the caller, a local one takes the transaction's part so that the steps
  // below need no special case. The pair is declared at function level because its handle is used
  // until the end.
  if (!transactionResult) {
    if ((err = created.Make(table)) != noErr) return err;
    transactionResult = created.created;
  }
  // The member pointer picks the stored or the created bitmap of each line. All were sized for the
  // same table as the target, so the target's word count holds for them too.
  auto combine = [&](Handle into, Handle FoundPair::*part) {
    const SInt32 words = BitmapWords(into);
    if (words == 0) return;
    // There is no precedence among conjunctions: A or B and C means (A or B) and C. With the bits
    // A = 0011, B = 0100 and C = 0110, the steps give 0011, 0111, 0110.
    std::memcpy(*into, *(bitmaps[0].*part), size_t(words) * 2);
    for (size_t i = 1; i < lines.size(); ++i) {
      void* other = *(bitmaps[i].*part);
      switch (lines[i].conjunction) {
        case kConjunctionAnd: AndWords(*into, other, words); break;
        case kConjunctionOr: OrWords(*into, other, words); break;
        case kConjunctionExcept: AndNotWords(*into, other, words); break;
      }
    }
  };
  combine(result, &FoundPair::stored);
  combine(transactionResult, &FoundPair::created);
  // Needed even though the pass visited selected records alone: index and relation searches cover
  // the whole table, and the second line of a joined range has every bit set.
  if (inSelection) {
    FoundPair selected;
    if ((err = selected.Make(table)) != noErr) return err;
    err = SelectionToBitmap(table, selected.stored, selected.created);
    if (!err) {
      if (BitmapWords(result)) AndWords(*result, *selected.stored, BitmapWords(result));
      if (BitmapWords(transactionResult))
        AndWords(*transactionResult, *selected.created, BitmapWords(transactionResult));
    }
  }
  return err;
}

// foundCreated may be null, and then no new records are delivered. An unnamed set or named
// selection and any other destination end at the selection below.
OSErr SendToQueryDestination(SInt16 table, Handle found, Handle foundCreated) {
  EngineProcessGlobals& g = GetEngineProcessGlobals();
  const SInt16 negated = SInt16(-table);
  const SInt32 created = foundCreated ? CountBitmapRecords(foundCreated, negated) : 0;
  switch (g.queryDestination) {
    case kQueryIntoSet:
    case kQueryIntoNamedSelection: {
      if (g.queryDestinationName[0] == 0) break;  // no name: the selection
      const SInt32 bits = BitmapBitsForTable(table);
      // Room is made for the counted records first, since the list is written straight into the
      // vector; it is then cut to the number really written.
      std::vector<SInt32> records(size_t(CountBitmapRecords(found, table)));
      const SInt32 n = BitmapToIndexList(*found, records.data(), bits);
      records.resize(size_t(n));
      // Starting at -1 skips the loop when there are no new records, which also keeps a null
      // foundCreated from being read.
      for (SInt32 k = created ? FindNextSelectedBit(foundCreated, 0, negated) : -1; k >= 0;
           k = FindNextSelectedBit(foundCreated, k + 1, negated))
        records.push_back(kFirstTransactionRecord + k);
      // Positive language codes (83, 84) come back as they are.
      const SInt16 mode = g.queryDestination == kQueryIntoSet ? 2 : 1;
      return CreateSetFromRecordList(table, g.queryDestinationName, mode, SInt32(records.size()),
                                     records.data());
    }
    case kQueryIntoCount: {
      // The count goes into the globals in every case; the hook is called in addition when the
      // query is not from a client and a variable was named. The return that follows leaves the
      // current selection as it was.
      g.queryFoundCount = CountBitmapRecords(found, table) + created;
      if (!(g.queryFlags & kQueryFromClient) && gCountHook && g.queryDestinationVariable)
        gCountHook(g.queryDestinationVariable, g.queryFoundCount);
      return noErr;
    }
    default: break;
  }
  // The stored records make the new selection first, and the transaction's own are then added to
  // it, so the order matters.
  OSErr err = SelectionFromBitmap(found, table);
  if (!err && created > 0) err = AddReservedRecordsToSelection(foundCreated, table);
  return err;
}

// Returns the records still locked by other processes when the wait ends; found itself is not
// changed. With waitTicks 0 the locks are looked at once, without a pause.
std::vector<SInt32> WaitForLockedRecords(SInt16 table, Handle found, SInt32 waitTicks) {
  const SInt16 self = EngineProcessNumber();
  auto lockedNow = [&](const std::vector<SInt32>& among) {
    std::vector<SInt32> out;
    for (SInt32 r : among) {
      const SInt16 owner = GetRecordLockOwner(table, r);
      // Owner 0 means no lock, and the process's own locks do not hold it up.
      if (owner != 0 && owner != self) out.push_back(r);
    }
    return out;
  };
  std::vector<SInt32> records;
  for (SInt32 b = FindNextSelectedBit(found, 0, table); b >= 0;
       b = FindNextSelectedBit(found, b + 1, table))
    records.push_back(b);
  std::vector<SInt32> locked = lockedNow(records);
  for (SInt32 waited = 0; !locked.empty() && waited < waitTicks; ++waited) {
    EngineDelayTicks(1);
    // Only the records still locked are looked at again, so the list can only shrink, and the wait
    // ends as soon as it is empty.
    locked = lockedNow(locked);
  }
  return locked;
}

OSErr QueryByCriteria(SInt16 table, bool /*showEditor*/, Handle lines, Handle extras, SInt32 count,
                      bool /*run*/, bool /*flag*/) {
  ClearEngineError();
  if (!OpenTableStructures().Structure(table)) return RaiseEngineError(kErrTableOutOfRange);
  // Without lines this is no query and no error: the destination and the current selection stay as
  // they are.
  if (count <= 0 || !lines) return noErr;
  if (count > kMaxCriterionLines) return RaiseEngineError(kErrTooManyCriteria);
  // Lines that are too short are an error, while extras that are too short are treated as if none
  // were given. The product is formed in Size, and count is already known to lie between 1 and the
  // maximum.
  if (GetHandleSize(lines) < Size(count) * kCriterionLineSize) return RaiseEngineError(paramErr);
  if (extras && GetHandleSize(extras) < Size(count) * kCriterionExtraSize) extras = nullptr;
  // The lines are copied out first: a yield during the search may let the
  // owner of the handles change them.
  std::vector<UInt8> lineBytes(reinterpret_cast<UInt8*>(*lines),
                               reinterpret_cast<UInt8*>(*lines) + count * kCriterionLineSize);
  std::vector<UInt8> extraBytes;
  if (extras)
    extraBytes.assign(reinterpret_cast<UInt8*>(*extras),
                      reinterpret_cast<UInt8*>(*extras) + count * kCriterionExtraSize);
  std::vector<CriterionLine> decoded;
  OSErr err = DecodeCriteria(table, lineBytes.data(), extras ? extraBytes.data() : nullptr, count,
                             &decoded);
  if (err) return RaiseEngineError(err);
  EngineProcessGlobals& g = GetEngineProcessGlobals();
  FoundPair found;
  // Empty handles are enough here, as FindByCriteria sizes and clears both results itself.
  found.stored = NewHandleClear(0);
  found.created = NewHandleClear(0);
  if (!found.stored || !found.created) return RaiseEngineError(memFullErr);
  err = FindByCriteria(table, decoded, (g.queryFlags & kQueryInSelection) != 0, g.queryLimit,
                       found.stored, found.created);
  // The transaction's own records are locked by nobody else.
  if (!err && g.queryLockAware)
    err = ApplyLockedSet(table, WaitForLockedRecords(table, found.stored, g.queryLockWait));
  if (!err) err = SendToQueryDestination(table, found.stored, found.created);
  return err ? RaiseEngineError(err) : OSErr(noErr);
}

// One equality search per value, all setting bits in the same bitmaps, so the values 5 and 9 find
// the records holding either. An empty list of values finds nothing, and that empty result is
// still delivered.
OSErr SelectByIndexedValue(SInt16 table, SInt16 field, const std::vector<FieldKey>& values) {
  ClearEngineError();
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s) return RaiseEngineError(kErrTableOutOfRange);
  if (field < 1 || field > s->FieldCount()) return RaiseEngineError(kErrFieldOutOfRange);
  FoundPair found;
  OSErr err = found.Make(table);
  if (err) return RaiseEngineError(err);
  // The limit applies to each value's search separately, not to the union.
  const SInt32 limit = GetEngineProcessGlobals().queryLimit;
  for (const FieldKey& v : values) {
    CriterionLine line;
    line.field = field;
    line.comparison = kCompareIsEqual;
    line.value = v;
    // The value takes the field's type whatever the caller set, since the search chooses its
    // handling of the value, such as a trailing '@' in alpha text, by that type.
    line.value.type = s->Field(field).Type();
    bool searched = false;
    err = SearchCriterionInIndex(table, line, limit, found.stored, &searched, found.created);
    // There is no pass over the records to fall back on here, so a field without a usable index is
    // an error.
    if (!err && !searched) err = kErrFieldWithoutIndex;
    if (err) break;
  }
  if (!err) err = SendToQueryDestination(table, found.stored, found.created);
  return err ? RaiseEngineError(err) : OSErr(noErr);
}

OSErr ApplyLockedSet(SInt16 table, const std::vector<SInt32>& records) {
  return SetLockedSet(table, records);
}
