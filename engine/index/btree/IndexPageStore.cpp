/*
 * Keeps each page as its own heap block in a vector indexed by page number. A null slot is a freed
 * page, whose number waits in free_ until NewPage hands it out again.
 */
#include "engine/index/btree/IndexPageStore.h"

#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/btree/IndexPage.h"

OSErr MemoryPageStore::PinPage(SInt32 page, UInt8** bytes) {
  if (page < 0 || size_t(page) >= pages_.size() || !pages_[size_t(page)])
    return kErrIndexPageOutOfRange;
  *bytes = pages_[size_t(page)].get();
  return noErr;
}

OSErr MemoryPageStore::NewPage(SInt32* page) {
  // Allocated before a number is taken, so memFullErr leaves the store unchanged; the trailing ()
  // zeroes the block.
  std::unique_ptr<UInt8[]> bytes(new (std::nothrow) UInt8[kIndexPageSize]());
  if (!bytes) return memFullErr;
  if (!free_.empty()) {
    *page = free_.back();
    free_.pop_back();
    pages_[size_t(*page)] = std::move(bytes);
  } else {
    *page = SInt32(pages_.size());
    pages_.push_back(std::move(bytes));
  }
  ++inUse_;
  return noErr;
}

OSErr MemoryPageStore::FreePage(SInt32 page) {
  if (page < 0 || size_t(page) >= pages_.size() || !pages_[size_t(page)])
    return kErrIndexPageOutOfRange;
  pages_[size_t(page)].reset();
  free_.push_back(page);
  --inUse_;
  return noErr;
}
