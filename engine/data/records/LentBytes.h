// A byte vector lent for one call and given back when it ends, so that a
// path run for every record saved reuses one allocation instead of making
// and dropping a vector each time. A call that runs while another holds the
// vector (a trigger or a hook saving a record inside a save, or another
// process's fiber) finds none lent and starts an empty one; the give-back
// keeps the roomier of the two, and none larger than kLentBytesKept (a
// record with a large picture does not keep its room for ever).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/MacTypes.h"

inline constexpr std::size_t kLentBytesKept = 256 * 1024;

class LentBytes {
 public:
  explicit LentBytes(std::vector<UInt8>& spare) : spare_(spare) {
    bytes_.swap(spare);
    bytes_.clear();
  }
  ~LentBytes() {
    if (bytes_.capacity() > spare_.capacity() && bytes_.capacity() <= kLentBytesKept) {
      bytes_.clear();
      spare_.swap(bytes_);
    }
  }
  LentBytes(const LentBytes&) = delete;
  LentBytes& operator=(const LentBytes&) = delete;

  std::vector<UInt8>& operator*() { return bytes_; }
  std::vector<UInt8>* operator->() { return &bytes_; }

 private:
  std::vector<UInt8>& spare_;
  std::vector<UInt8> bytes_;
};
