// A source of ascending (longint key, record) pairs for the index builds of
// the benchmarks.
#pragma once

#include <utility>
#include <vector>

#include "engine/index/btree/BTree.h"
#include "platform/Endian.h"

namespace bench {

class PairSource : public IndexEntrySource {
 public:
  explicit PairSource(const std::vector<std::pair<SInt32, SInt32>>& p) : p_(p) {}
  OSErr Next(UInt8* key, SInt32* record, bool* more) override {
    *more = at_ < p_.size();
    if (*more) {
      platform::WriteBE32(key, UInt32(p_[at_].first));
      *record = p_[at_].second;
      ++at_;
    }
    return noErr;
  }

 private:
  const std::vector<std::pair<SInt32, SInt32>>& p_;
  size_t at_ = 0;
};

}  // namespace bench
