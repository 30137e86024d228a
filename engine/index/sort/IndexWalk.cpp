#include "engine/index/sort/IndexWalk.h"

#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;

void FieldKeyFromIndexKey(UInt8 type, const UInt8* bytes, FieldKey* key) {
  *key = FieldKey();
  key->type = type;
  switch (type) {
    case kFieldAlpha: {
      const UInt8 n = std::min<UInt8>(bytes[0], kKeyTextLength);
      key->text[0] = n;
      std::memcpy(key->text + 1, bytes + 1, n);
      break;
    }
    case kFieldReal: {
      extended80 x;
      std::memcpy(x.bytes, bytes, 10);
      key->real = platform::X80ToDouble(x);
      break;
    }
    case kFieldDate:
      key->number = (SInt64(SInt16(ReadBE16(bytes + 4))) << 32) |
                    (SInt64(ReadBE16(bytes + 2)) << 16) | SInt64(ReadBE16(bytes));
      break;
    case kFieldBoolean:
    case kFieldInteger: key->number = SInt16(ReadBE16(bytes)); break;
    case kFieldLongint:
    case kFieldTime: key->number = SInt32(ReadBE32(bytes)); break;
    case kFieldInteger64: key->number = SInt64(ReadBE64(bytes)); break;
    default: break;
  }
}

bool IndexKeyFromFieldKey(const FieldKey& key, IndexKey* out) {
  switch (key.type) {
    case kFieldAlpha:
      *out = IndexKey::Alpha(
          std::string_view(reinterpret_cast<const char*>(key.text + 1), key.text[0]));
      return true;
    case kFieldReal: *out = IndexKey::Real(key.real); return true;
    case kFieldDate:
      *out = IndexKey::Date(SInt16(key.number & 0xFFFF), SInt16((key.number >> 16) & 0xFFFF),
                            SInt16(key.number >> 32));
      return true;
    case kFieldBoolean: *out = IndexKey::Boolean(key.number != 0); return true;
    case kFieldInteger: *out = IndexKey::Integer(SInt16(key.number)); return true;
    case kFieldLongint: *out = IndexKey::Longint(SInt32(key.number)); return true;
    case kFieldTime: *out = IndexKey::Time(SInt32(key.number)); return true;
    case kFieldInteger64: *out = IndexKey::Integer64(key.number); return true;
    default: return false;
  }
}

SInt16 UsableFieldIndex(SInt16 table, SInt16 field) {
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s) return -1;
  const SInt32 index = GetFieldIndexNumber(*s, field);
  if (index <= 0) return -1;
  IndexDescriptor d(index);
  if (!d.Exists() || d.IsFree() || d.IsDamaged() || d.Table() != table) return -1;
  const std::vector<SInt16> path = d.Path();
  if (path.size() != 1 || path[0] != field) return -1;
  return SInt16(index);
}

bool IndexedField(SInt16 index, SInt16* table, SInt16* field) {
  IndexDescriptor d(index);
  if (!d.Exists() || d.IsFree()) return false;
  const std::vector<SInt16> path = d.Path();
  if (path.size() != 1) return false;
  *table = d.Table();
  *field = path[0];
  return true;
}

OSErr WalkFieldIndex(SInt16 table, SInt16 field, bool ascending, Handle records,
                     const IndexEntryVisitor& visit, const FieldKey* start) {
  const SInt16 index = UsableFieldIndex(table, field);
  if (index < 0) return kErrNoUsableIndex;
  if (!BeginIndexAccess(index)) return kErrNoUsableIndex;
  OSErr err = noErr;
  BTree* tree = IndexTree(index, &err);
  if (!tree) {
    EndIndexAccess();
    return err ? err : OSErr(kErrNoUsableIndex);
  }
  const UInt8 type = tree->KeyType();
  IndexKey from;
  const bool haveFrom = start && IndexKeyFromFieldKey(*start, &from);
  FieldKey key;
  auto each = [&](const UInt8* k, SInt32 record) {
    if (records && (record < 0 || !TestBitmapBit(records, record))) return true;
    FieldKeyFromIndexKey(type, k, &key);
    return visit(key, record);
  };
  // The index layer's chunked walks yield between chunks and resume by key
  // and record, so the tree may change meanwhile.
  if (ascending) {
    err = WalkIndexAscending(
        [&](const UInt8* low, SInt32 lowRecord, const BTree::Visitor& v) {
          return tree->WalkAscending(low, lowRecord, v);
        },
        type, haveFrom ? from.bytes : nullptr, kLowestRecord, each);
  } else {
    err = WalkIndexDescending(*tree, haveFrom ? from.bytes : nullptr, kHighestRecord, each);
  }
  EndIndexAccess();
  return err;
}
