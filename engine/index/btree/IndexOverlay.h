// The transaction overlay of one index. The shared tree holds only
// validated data; a transaction keeps, per index, the entries it added (for
// the records it created or changed) and the shared entries it hides (the
// old keys of the records it changed or deleted). Lookups inside the
// transaction merge the two; validation applies the overlay to the shared
// tree in the same journal step as the records; cancellation just drops it.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "engine/index/btree/BTree.h"
#include "engine/index/btree/IndexKey.h"

class IndexOverlay {
 public:
  explicit IndexOverlay(UInt8 keyType)
      : type_(keyType), added_(Less{keyType}), hidden_(Less{keyType}) {}

  UInt8 KeyType() const { return type_; }
  bool Empty() const { return added_.empty() && hidden_.empty(); }
  // A record of the transaction now has this key.
  void Add(const UInt8* key, SInt32 record);
  // A record no longer has this key: an added entry goes, a shared one is hidden.
  void Remove(const UInt8* key, SInt32 record);
  bool Hides(const UInt8* key, SInt32 record) const;

  // The shared tree seen through the overlay, ascending from (low, lowRecord)
  // (low null: from the start).
  [[nodiscard]] OSErr WalkAscending(const BTree& shared, const UInt8* low, SInt32 lowRecord,
                                    const BTree::Visitor& visit) const;
  // The first record equal to key through the overlay, or -1.
  [[nodiscard]] OSErr FindFirst(const BTree& shared, const UInt8* key, SInt32* record,
                                UInt8* storedKey = nullptr) const;
  // Validation: hidden entries leave the shared tree, added ones join it.
  // A unique index refuses (-9998) before anything changes when an added key
  // is already held by another record.
  // The unique check of Apply alone: -9998 when an added key is held by
  // another record of the shared tree (not hidden) or of the overlay.
  [[nodiscard]] OSErr CheckUnique(const BTree& shared,
                                  const std::function<SInt32(SInt32)>& renumber = nullptr) const;
  // renumber maps the transaction's own record numbers to the numbers the
  // validation gave them (null: kept).
  [[nodiscard]] OSErr Apply(BTree& shared, bool unique,
                            const std::function<SInt32(SInt32)>& renumber = nullptr) const;

 private:
  struct Entry {
    std::vector<UInt8> key;
    SInt32 record;
  };
  struct Less {
    UInt8 type;
    bool operator()(const Entry& a, const Entry& b) const {
      if (int c = CompareIndexKeys(type, a.key.data(), b.key.data())) return c < 0;
      return a.record < b.record;
    }
  };
  Entry Make(const UInt8* key, SInt32 record) const;

  UInt8 type_;
  std::set<Entry, Less> added_;
  std::set<Entry, Less> hidden_;
};
