/*
 * Converts keys between the index's page form and FieldKey, finds the index that serves a field,
 * and walks its entries for a visitor. WalkFieldIndex holds the index access from start to end,
 * filters entries by record bitmap before converting their keys, and picks one of three routes:
 * ascending, descending on the tree, or descending through a transaction's overlay. The last
 * gathers its entries before it visits them.
 */
#include "engine/index/sort/IndexWalk.h"

#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;

// The whole key is reset first, so a type without a page form, such as text, comes back empty. The
// bytes must hold a full key of the given type.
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
      // Pages hold day, month, year in that order. The packing must equal the one used for keys
      // read from records, or dates from the two sources would not compare.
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

// The reverse conversion; numbers are narrowed to the width of the key's type, so they must have
// been read as that type. For text, out is left alone.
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
  // The path must be this one field. A longer path's index is not ordered by the field's own value
  // alone.
  if (path.size() != 1 || path[0] != field) return -1;
  return SInt16(index);
}

// Looks only at existence and path, so a damaged index is still named here while UsableFieldIndex
// turns it down. The outputs are set only on true.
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
                     const IndexEntryVisitor& visit, const FieldKey* start,
                     Handle transactionRecords) {
  const SInt16 index = UsableFieldIndex(table, field);
  if (index < 0) return kErrNoUsableIndex;
  // From here on every way out has to pass EndIndexAccess, including the one where the tree cannot
  // be had.
  if (!BeginIndexAccess(index)) return kErrNoUsableIndex;
  OSErr err = noErr;
  BTree* tree = IndexTree(index, &err);
  if (!tree) {
    EndIndexAccess();
    // A missing tree without an error code still reports a failure, so the caller cannot take it
    // for an empty index.
    return err ? err : OSErr(kErrNoUsableIndex);
  }
  const UInt8 type = tree->KeyType();
  IndexKey from;
  // A start key with no index form is ignored, and the walk covers the whole index.
  const bool haveFrom = start && IndexKeyFromFieldKey(*start, &from);
  FieldKey key;
  // Without records every entry passes, the transaction's included. Otherwise record 18,000,003 is
  // looked up as bit 3 of transactionRecords, and is left out when that is null.
  auto wanted = [&](SInt32 record) {
    if (!records) return true;
    if (record >= kFirstTransactionRecord)
      return transactionRecords &&
             TestBitmapBit(transactionRecords, record - kFirstTransactionRecord);
    return record >= 0 && TestBitmapBit(records, record);
  };
  // True for an unwanted entry means go on; only the visitor can stop the walk. The same key
  // object is refilled for each entry, so a visitor must copy what it wants to keep.
  auto each = [&](const UInt8* k, SInt32 record) {
    if (!wanted(record)) return true;
    FieldKeyFromIndexKey(type, k, &key);
    return visit(key, record);
  };
  // Inside a transaction the process sees the tree through its overlay: its
  // own records' keys added, the old keys of what it changed or deleted hidden.
  // The overlay is looked up again for every chunk, as the walks yield.
  const bool throughOverlay =
      InIndexTransaction() && TransactionIndexOverlay(index, false) != nullptr;
  auto ascendingWalk = [&](const UInt8* low, SInt32 lowRecord, const BTree::Visitor& v) {
    const IndexOverlay* overlay =
        InIndexTransaction() ? TransactionIndexOverlay(index, false) : nullptr;
    return overlay ? overlay->WalkAscending(*tree, low, lowRecord, v)
                   : tree->WalkAscending(low, lowRecord, v);
  };
  // The index layer's chunked walks yield between chunks and resume by key
  // and record, so the tree may change meanwhile.
  if (ascending) {
    // Starting at the lowest record number takes in every entry whose key equals the start key.
    err = WalkIndexAscending(ascendingWalk, type, haveFrom ? from.bytes : nullptr, kLowestRecord,
                             each);
  } else if (!throughOverlay) {
    // Going down, the highest record number does the same for entries equal to the start key.
    err = WalkIndexDescending(*tree, haveFrom ? from.bytes : nullptr, kHighestRecord, each);
  } else {
    // The overlay merges in one direction only: the wanted entries up to the
    // start are gathered ascending, then visited from the last.
    struct Entry {
      UInt8 key[kMaxIndexKeyWidth];
      SInt32 record;
    };
    std::vector<Entry> entries;
    const SInt16 width = IndexKeyWidth(type);
    err = WalkIndexAscending(ascendingWalk, type, nullptr, kLowestRecord,
                             [&](const UInt8* k, SInt32 record) {
                               // Ends the gathering at the first key above the start; equal keys
                               // stay in. With keys 1, 3, 5, 7 and start 5, it gathers 1, 3, 5 and
                               // the visitor gets 5, 3, 1.
                               if (haveFrom && CompareIndexKeys(type, k, from.bytes) > 0)
                                 return false;
                               // Filtering before the copy keeps the list to the records asked
                               // for.
                               if (!wanted(record)) return true;
                               Entry e{};
                               std::memcpy(e.key, k, size_t(width));
                               e.record = record;
                               entries.push_back(e);
                               return true;
                             });
    // The test lowers i before the body uses it, so the unsigned index runs from the last entry
    // down to 0. An error while gathering skips the visits altogether.
    for (size_t i = entries.size(); i-- > 0 && !err;) {
      // One yield per chunk of visits. The entries are copies, so changes to the index during
      // these yields do not reach the visitor.
      if ((entries.size() - i) % kIndexWalkChunk == 0) EngineYield();
      FieldKeyFromIndexKey(type, entries[i].key, &key);
      if (!visit(key, entries[i].record)) break;
    }
  }
  EndIndexAccess();
  return err;
}
