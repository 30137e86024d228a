#include "engine/index/relations/RelationKeys.h"

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

// Records read between two yields.
constexpr SInt32 kRecordsPerYield = 256;

}  // namespace

bool RelationKey::operator<(const RelationKey& o) const {
  if (kind != o.kind) {
    // An integer and a real compare by value.
    if (kind != 0 && o.kind != 0) {
      const double a = kind == 1 ? double(integer) : real;
      const double b = o.kind == 1 ? double(o.integer) : o.real;
      return a < b;
    }
    return kind < o.kind;
  }
  if (kind == 0) return text < o.text;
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
  OSErr err = ReadRecordIntoBuffer(*structure, &buffer, record, table, false, false);
  if (err == noErr && !KeyOfField(*structure, *buffer, field, key)) err = kErrFieldTypeMismatch;
  DisposeRecordBuffer(buffer);
  return err;
}

OSErr CollectSelectionKeys(SInt16 table, SInt16 field, std::set<RelationKey>* keys) {
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  SInt32 n = 0;
  for (SInt32 record : records) {
    if (++n % kRecordsPerYield == 0) EngineYield();
    if (record < 0 || record >= kFirstTransactionRecord) continue;
    RelationKey key;
    if (OSErr err = KeyOfRecord(table, record, field, &key)) return err;
    keys->insert(std::move(key));
  }
  return noErr;
}

OSErr FindRecordsWithKeys(SInt16 table, SInt16 field, const std::set<RelationKey>& keys,
                          std::vector<SInt32>* records, SInt32 limit) {
  records->clear();
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (!structure) return kErrTableOutOfRange;
  if (keys.empty()) return noErr;
  const SInt32 slots = RecordSlotCount(table);
  for (SInt32 record = 0; record < slots; ++record) {
    if ((record + 1) % kRecordsPerYield == 0) EngineYield();
    RecordSlot slot;
    if (OSErr err = GetRecordSlot(table, record, &slot)) return err;
    if (slot.address <= 0) continue;
    RelationKey key;
    if (OSErr err = KeyOfRecord(table, record, field, &key)) return err;
    if (keys.count(key)) {
      records->push_back(record);
      if (limit > 0 && SInt32(records->size()) >= limit) break;
    }
  }
  return noErr;
}
