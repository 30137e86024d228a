/*
 * Turns field values into keys that compare equal across field types, and matches the records of
 * two related tables by them. CollectRecordKeys gathers the distinct keys of one side's records
 * into a set, and FindRecordsWithKeys answers the other side's records whose field holds one of
 * them. It tries the index when the keys are few against the records, and scans the visible
 * records when they are many or no usable index exists. Both scans read through KeyOfRecord and
 * KeyOfField, while the index path turns each key back into the field's own type with AsFieldKey.
 */
#include "engine/index/relations/RelationKeys.h"

#include <algorithm>
#include <cstring>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sort/FieldKey.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

// Records read between two yields.
constexpr SInt32 kRecordsPerYield = 256;

// A record that is not there for the running process (deleted, by its own
// transaction or before, or an empty slot) holds no key.
bool IsAbsent(OSErr err) { return err == kErrRecordDeleted || err == kErrNoSuchRecord; }

// The relation key as a key of the field type `type`, for an index search.
// False when no value of that type can equal it.
bool AsFieldKey(const RelationKey& k, UInt8 type, FieldKey* out) {
  *out = FieldKey();
  out->type = type;
  if (type == kFieldAlpha) {
    if (k.kind != 0) return false;
    const size_t n = std::min<size_t>(k.text.size(), kKeyTextLength);
    out->text[0] = UInt8(n);
    std::memcpy(out->text + 1, k.text.data(), n);
    return true;
  }
  if (k.kind == 0) return false;
  if (type == kFieldReal) {
    out->real = k.kind == 1 ? double(k.integer) : k.real;
    return true;
  }
  SInt64 n = k.integer;
  if (k.kind == 2) {
    // NaN fails the range test, which has to come before the cast because a cast out of range is
    // undefined. A real with a fraction equals no integer: 2.5 is cut to 2 and no longer compares
    // equal.
    if (!(k.real >= -9.2e18 && k.real <= 9.2e18) || double(SInt64(k.real)) != k.real) return false;
    n = SInt64(k.real);
  }
  switch (type) {
    case kFieldDate: {
      // year * 10000 + month * 100 + day, as KeyOfField makes it.
      const SInt64 year = n / 10000, month = n / 100 % 100, day = n % 100;
      if (n < 0 || year > 32767) return false;
      // 20240315 splits into 2024, 3 and 15, packed so that number order stays date order.
      out->number = (year << 32) | (month << 16) | day;
      return true;
    }
    case kFieldBoolean:
    case kFieldInteger:
      // A number the field can't hold isn't an error; the caller just has nothing to look up for
      // it.
      if (n < -32768 || n > 32767) return false;
      break;
    case kFieldLongint:
    case kFieldTime:
      if (n < -2147483647LL - 1 || n > 2147483647LL) return false;
      break;
    case kFieldInteger64: break;
    default: return false;
  }
  out->number = n;
  return true;
}

// The index path: each key looked up in the field's index (the process's
// own transaction changes included). kErrNoUsableIndex when there is none.
[[nodiscard]] OSErr FindKeysInIndex(SInt16 table, SInt16 field, UInt8 type,
                                    const std::set<RelationKey>& keys,
                                    std::vector<SInt32>* records) {
  for (const RelationKey& k : keys) {
    FieldKey value;
    if (!AsFieldKey(k, type, &value)) continue;
    // Starts the walk at the key itself and ends it at the first entry that differs, so other
    // keys' entries aren't collected.
    OSErr err = WalkFieldIndex(
        table, field, true, nullptr,
        [&](const FieldKey& key, SInt32 record) {
          if (CompareFieldKeys(key, value) != 0) return false;
          if (IsVisibleRecordNumber(table, record)) records->push_back(record);
          return true;
        },
        &value);
    if (err) return err;
  }
  // Hits arrive key by key, but the result has to be in record order. Two long texts cut to the
  // same kKeyTextLength bytes find the same records, hence the removal of doubles.
  std::sort(records->begin(), records->end());
  records->erase(std::unique(records->begin(), records->end()), records->end());
  return noErr;
}

}  // namespace

bool RelationWalkProgress::Step() {
  if (scope == nullptr) return true;
  // The record is reported before the stop is asked for, so a stop at the first record still shows
  // a count of 1.
  scope->Update(++done, total);
  return !scope->StopRequested();
}

bool RelationKey::operator<(const RelationKey& o) const {
  if (kind != o.kind) {
    // An integer and a real compare by value.
    if (kind != 0 && o.kind != 0) {
      // Makes integer 3 and real 3.0 one key in a set, so a longint field can match a real one.
      const double a = kind == 1 ? double(integer) : real;
      const double b = o.kind == 1 ? double(o.integer) : o.real;
      return a < b;
    }
    return kind < o.kind;
  }
  // Alpha values match as the indexes and sorts order them: texts that
  // differ only by case or marks are one value.
  if (kind == 0)
    return CompareKeyText(reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()),
                          reinterpret_cast<const UInt8*>(o.text.data()), SInt32(o.text.size())) < 0;
  if (kind == 1) return integer < o.integer;
  return real < o.real;
}

bool KeyOfField(const TableStructure& structure, const RecordBuffer& buffer, SInt16 field,
                RelationKey* key) {
  if (field < 1 || field > structure.FieldCount()) return false;
  const UInt8 type = structure.Field(field).Type();
  FieldValue v;
  if (GetRecordFieldValue(structure, buffer, field, &v) != noErr) return false;
  *key = RelationKey{};
  switch (type) {
    case kFieldAlpha:
      key->text.assign(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
      return true;
    case kFieldReal:
      key->kind = 2;
      key->real = v.real;
      return true;
    case kFieldDate:
      key->kind = 1;
      // 15 March 2024 becomes 20240315, which AsFieldKey takes apart again for the index.
      key->integer = SInt64(v.year) * 10000 + v.month * 100 + v.day;
      return true;
    case kFieldBoolean:
    case kFieldInteger:
      key->kind = 1;
      key->integer = v.word;
      return true;
    case kFieldLongint:
    case kFieldTime:
      key->kind = 1;
      key->integer = v.longValue;
      return true;
    case kFieldInteger64:
      key->kind = 1;
      key->integer = v.wide;
      return true;
    default: return false;
  }
}

OSErr KeyOfRecord(SInt16 table, SInt32 record, SInt16 field, RelationKey* key) {
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (!structure) return kErrTableOutOfRange;
  RecordBuffer* buffer = nullptr;
  // Reads into a buffer made for this call, not into the one of the table's current record.
  OSErr err = ReadRecordIntoBuffer(*structure, &buffer, record, table, false, false);
  if (err == noErr && !KeyOfField(*structure, *buffer, field, key)) err = kErrFieldTypeMismatch;
  DisposeRecordBuffer(buffer);
  return err;
}

OSErr CollectRecordKeys(SInt16 table, SInt16 field, const std::vector<SInt32>& records,
                        std::set<RelationKey>* keys, RelationWalkProgress* progress) {
  SInt32 n = 0;
  for (SInt32 record : records) {
    if (++n % kRecordsPerYield == 0) EngineYield();
    // Stepped before the visibility test, so records that are then skipped count towards the total
    // too.
    if (progress != nullptr && !progress->Step()) return kErrOperationStopped;
    if (!IsVisibleRecordNumber(table, record)) continue;
    RelationKey key;
    OSErr err = KeyOfRecord(table, record, field, &key);
    if (IsAbsent(err)) continue;
    if (err) return err;
    keys->insert(std::move(key));
  }
  return noErr;
}

OSErr FindRecordsWithKeys(SInt16 table, SInt16 field, const std::set<RelationKey>& keys,
                          std::vector<SInt32>* records, SInt32 limit,
                          RelationWalkProgress* progress) {
  records->clear();
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (!structure) return kErrTableOutOfRange;
  if (field < 1 || field > structure->FieldCount()) return kErrFieldOutOfRange;
  if (keys.empty()) return noErr;
  const VisibleRecordRange range = VisibleRecordsOf(table);
  // A lookup per key beats reading every record unless the keys are about
  // as many as the records.
  if (SInt64(keys.size()) * 4 <= SInt64(range.Count()) + 64) {
    // With 1000 visible records the bound is 1064 / 4, so 266 keys are looked up and 267 go to the
    // scan. The 64 keeps up to 16 keys on the index path however small the table is.
    OSErr err = FindKeysInIndex(table, field, structure->Field(field).Type(), keys, records);
    if (err != kErrNoUsableIndex) {
      // The index path gathers all hits before cutting: only once they are sorted are the first
      // ones the lowest record numbers, where the scan can stop early.
      if (!err && limit > 0 && SInt32(records->size()) > limit) records->resize(size_t(limit));
      if (err) records->clear();
      return err;
    }
    records->clear();
  }
  for (SInt32 k = 0; k < range.Count(); ++k) {
    if ((k + 1) % kRecordsPerYield == 0) EngineYield();
    if (progress != nullptr && !progress->Step()) {
      // A stopped walk answers no records instead of part of them.
      records->clear();
      return kErrOperationStopped;
    }
    const SInt32 record = range.At(k);
    RelationKey key;
    OSErr err = KeyOfRecord(table, record, field, &key);
    if (IsAbsent(err)) continue;
    if (err) return err;
    if (keys.count(key)) {
      records->push_back(record);
      if (limit > 0 && SInt32(records->size()) >= limit) break;
    }
  }
  return noErr;
}
