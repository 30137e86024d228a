/*
 * Turns key ranges into walks over ordered entries and hands each matching record to a sink. A
 * range search strips a final wildcard from its bounds, starts the walk at the low one and lets
 * the visitor end it at the first key past the high one. Searches for one value or over one tree
 * are special cases of SearchWalkRange, and every walk here runs through ChunkedWalk. The two
 * bitmap helpers at the end stand apart from the searches.
 */
#include "engine/index/btree/IndexSearch.h"

#include <cstring>

#include "engine/data/base/EngineYield.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/SortOrder.h"

namespace {

// A bound with its wildcard taken off.
struct Bound {
  IndexKey key;
  bool prefix = false;
};

// An alpha key is a length byte followed by its text. For "martin@" the length 7 locates the
// wildcard, so that byte is zeroed first and the length then drops to 6. A lone wildcard becomes
// an empty prefix, which every key has.
Bound MakeBound(const IndexKey& k) {
  Bound b{k, false};
  if (IsWildcardPrefix(k)) {
    b.prefix = true;
    b.key.bytes[b.key.bytes[0]] = 0;
    --b.key.bytes[0];
  }
  return b;
}

// Long walks go in chunks: between two chunks nothing is pinned and other
// processes run; the walk resumes at the first entry it has not visited,
// found again by its key and record, so changes made meanwhile are simply
// seen or not, never followed through a stale page.
template <typename Walk>
[[nodiscard]] OSErr ChunkedWalk(const Walk& walk, SInt16 width, const UInt8* from,
                                SInt32 fromRecord, const BTree::Visitor& visit) {
  // A copy of the key to resume at, because the visitor's pointer need not stay valid once the
  // walk has returned.
  UInt8 resume[kMaxIndexKeyWidth];
  for (;;) {
    SInt32 seen = 0;
    bool stopped = false, more = false;
    OSErr err = walk(from, fromRecord, [&](const UInt8* key, SInt32 record) {
      // Entry 4097 is recorded but not visited: the next walk starts at it, so nothing is visited
      // twice. An index that ends exactly at the chunk's last entry never gets here and causes no
      // extra yield.
      if (seen == kIndexWalkChunk) {
        std::memcpy(resume, key, size_t(width));
        fromRecord = record;
        more = true;
        return false;
      }
      ++seen;
      if (!visit(key, record)) {
        stopped = true;
        return false;
      }
      return true;
    });
    if (err || stopped || !more) return err;
    from = resume;
    EngineYield();
  }
}

}  // namespace

OSErr WalkIndexAscending(const AscendingWalk& walk, UInt8 keyType, const UInt8* low,
                         SInt32 lowRecord, const BTree::Visitor& visit) {
  return ChunkedWalk(walk, IndexKeyWidth(keyType), low, lowRecord, visit);
}

OSErr WalkIndexDescending(const BTree& tree, const UInt8* high, SInt32 highRecord,
                          const BTree::Visitor& visit) {
  return ChunkedWalk(
      [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& v) {
        return tree.WalkDescending(from, fromRecord, v);
      },
      tree.KeyWidth(), high, highRecord, visit);
}

bool IsWildcardPrefix(const IndexKey& key) {
  return key.type == kFieldAlpha && key.bytes[0] > 0 && key.bytes[key.bytes[0]] == kWildcardChar;
}

OSErr SearchWalkRange(const AscendingWalk& walk, UInt8 type, const IndexKey* low,
                      const IndexKey* high, SInt32 limit, const RecordSink& sink,
                      IndexSearchResult* result) {
  IndexSearchResult local;
  IndexSearchResult& r = result ? *result : local;
  // Cleared before the type check, so a refused call also leaves found at 0.
  r = IndexSearchResult{};
  if ((low && low->type != type) || (high && high->type != type)) return paramErr;
  Bound lo, hi;
  if (low) lo = MakeBound(*low);
  if (high) hi = MakeBound(*high);
  auto visit = [&](const UInt8* key, SInt32 record) {
    // Keys that extend a prefix sort above the bare prefix. With the high bound "martin@",
    // "martinez" is above "martin" but has the prefix, so the walk goes on; "Marx" has not, and
    // ends it. Ending here does not set limited.
    if (high && CompareIndexKeys(type, key, hi.key.bytes) > 0 &&
        !(hi.prefix && AlphaKeyHasPrefix(key, hi.key.bytes + 1, hi.key.bytes[0])))
      return false;
    ++r.found;
    // The sink gets the record before the limit is tested: with a limit of 3 the third record is
    // delivered and then the walk stops. limited is set even if no further entry existed.
    if (!sink(record) || (limit > 0 && r.found >= limit)) {
      r.limited = true;
      return false;
    }
    return true;
  };
  return WalkIndexAscending(walk, type, low ? lo.key.bytes : nullptr, kLowestRecord, visit);
}

OSErr SearchTreeRange(const BTree& tree, const IndexKey* low, const IndexKey* high, SInt32 limit,
                      const RecordSink& sink, IndexSearchResult* result) {
  return SearchWalkRange(
      [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& visit) {
        return tree.WalkAscending(from, fromRecord, visit);
      },
      tree.KeyType(), low, high, limit, sink, result);
}

OSErr SearchTreeValue(const BTree& tree, const IndexKey& value, SInt32 limit,
                      const RecordSink& sink, IndexSearchResult* result) {
  return SearchTreeRange(tree, &value, &value, limit, sink, result);
}

OSErr WalkTreeInOrder(const BTree& tree, bool descending, SInt32 limit, const RecordSink& sink,
                      IndexSearchResult* result) {
  IndexSearchResult local;
  IndexSearchResult& r = result ? *result : local;
  r = IndexSearchResult{};
  auto visit = [&](const UInt8*, SInt32 record) {
    ++r.found;
    if (!sink(record) || (limit > 0 && r.found >= limit)) {
      r.limited = true;
      return false;
    }
    return true;
  };
  if (descending) return WalkIndexDescending(tree, nullptr, 0, visit);
  return WalkIndexAscending(
      [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& v) {
        return tree.WalkAscending(from, fromRecord, v);
      },
      tree.KeyType(), nullptr, kLowestRecord, visit);
}

void MarkRecordInBitmap(std::vector<UInt8>* bitmap, SInt32 record) {
  if (record < 0) return;
  const size_t byte = size_t(record) / 8;
  // Record 17 is bit 1 of byte 2, so the bitmap must have at least 3 bytes; bytes added on the way
  // are zero.
  if (bitmap->size() <= byte) bitmap->resize(byte + 1, 0);
  (*bitmap)[byte] = UInt8((*bitmap)[byte] | (1u << (record % 8)));
}

bool RecordInBitmap(const std::vector<UInt8>& bitmap, SInt32 record) {
  if (record < 0 || size_t(record) / 8 >= bitmap.size()) return false;
  return (bitmap[size_t(record) / 8] >> (record % 8)) & 1;
}
