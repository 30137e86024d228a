// Where a B-tree's pages live. The tree reads, changes, makes and frees
// pages only through this interface: the data file's store keeps them as
// cache blocks with a page-address directory and journals every change; the
// memory store serves the temporary trees of a build and the tests.
#pragma once

#include <memory>
#include <vector>

#include "platform/MacTypes.h"

class IndexPageStore {
 public:
  virtual ~IndexPageStore() = default;
  // The bytes of page n (kIndexPageSize of them), pinned until UnpinPage(n):
  // a pinned page neither moves nor is dropped. Errors: -9997 for a page out
  // of range, I/O errors, -108 without memory.
  [[nodiscard]] virtual OSErr PinPage(SInt32 page, UInt8** bytes) = 0;
  virtual void UnpinPage(SInt32 page) = 0;
  // Bytes offset..offset+length of pinned page n were changed; the store
  // makes the change part of the running step.
  virtual void PageChanged(SInt32 page, SInt32 offset, SInt32 length) = 0;
  // A new zero page: its number in *page. Its bytes are had by PinPage.
  [[nodiscard]] virtual OSErr NewPage(SInt32* page) = 0;
  // Page n is no longer part of the tree.
  [[nodiscard]] virtual OSErr FreePage(SInt32 page) = 0;
  // One past the highest page number handed out: a child address at or above
  // it points outside the index.
  [[nodiscard]] virtual OSErr PageLimit(SInt32* limit) = 0;
};

// Pages in memory; numbers are reused after FreePage.
class MemoryPageStore : public IndexPageStore {
 public:
  [[nodiscard]] OSErr PinPage(SInt32 page, UInt8** bytes) override;
  void UnpinPage(SInt32) override {}
  void PageChanged(SInt32, SInt32, SInt32) override {}
  [[nodiscard]] OSErr NewPage(SInt32* page) override;
  [[nodiscard]] OSErr FreePage(SInt32 page) override;
  [[nodiscard]] OSErr PageLimit(SInt32* limit) override {
    *limit = SInt32(pages_.size());
    return noErr;
  }
  // Pages in use.
  SInt32 PageCount() const { return inUse_; }

 private:
  std::vector<std::unique_ptr<UInt8[]>> pages_;
  std::vector<SInt32> free_;
  SInt32 inUse_ = 0;
};

// Pins a page for a scope.
class PinnedIndexPage {
 public:
  PinnedIndexPage() = default;
  PinnedIndexPage(const PinnedIndexPage&) = delete;
  PinnedIndexPage& operator=(const PinnedIndexPage&) = delete;
  ~PinnedIndexPage() { Release(); }
  [[nodiscard]] OSErr Pin(IndexPageStore& store, SInt32 page) {
    Release();
    OSErr err = store.PinPage(page, &bytes_);
    if (err == noErr) {
      store_ = &store;
      page_ = page;
    }
    return err;
  }
  void Release() {
    if (store_) store_->UnpinPage(page_);
    store_ = nullptr;
    bytes_ = nullptr;
  }
  UInt8* Bytes() const { return bytes_; }
  SInt32 Page() const { return page_; }

 private:
  IndexPageStore* store_ = nullptr;
  SInt32 page_ = -1;
  UInt8* bytes_ = nullptr;
};
