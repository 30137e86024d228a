// Taking back index changes that a failure left half made. A tree change
// that fails deep inside (a page the disk cannot give, a cache block the
// pool cannot make) may already have split pages, moved entries up or taken
// pages off the free chain; a caller that must leave the indexes as they were
// (a save whose log write failed, a validation that cannot finish) opens a
// scope first.
//
// While a scope of the running process is open, every block of an index's
// store is copied before its first change in the scope (pages as they are
// pinned, the page-address directory and blocks before they are written),
// every block the store makes is noted, and so is each index's header when
// its writer's mark is taken. Restore puts the copies back, frees the blocks
// made and reopens the trees from their old headers. It needs neither memory
// from the cache nor a read: the blocks it writes are dirty, so still in the
// cache, and its copies were taken beforehand. The bytes put back join the
// running engine step, which then commits them as they stand, like the
// record layer's own undo.
//
// Scopes nest: an inner Restore takes back the changes made since it opened;
// an inner scope that ends without one leaves its notes to the outer scope.
// Nothing may yield between the first change kept and the Restore: another
// process's change to the same pages would be taken back with it.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

class IndexChangeUndo {
 public:
  IndexChangeUndo();
  // Ends the scope; the changes stay unless Restore ran.
  ~IndexChangeUndo();
  IndexChangeUndo(const IndexChangeUndo&) = delete;
  IndexChangeUndo& operator=(const IndexChangeUndo&) = delete;
  // Puts every index back as it was when the scope opened.
  void Restore();

 private:
  bool open_ = true;
};

// The same scope as two calls, for the record layer's hooks: begin opens a
// scope of the running process, end closes the innermost one, restoring it
// first when `restore` is set.
void BeginKeepingIndexChanges();
void EndKeepingIndexChanges(bool restore);

// For the page store and the index table.
// True while the running process has a scope open.
bool KeepingIndexChanges();
// The kinds of store blocks the scope tells apart.
enum class IndexBlockKind : UInt8 { kPage, kDirectory, kAddressBlock };
// What a Restore puts a store's notes back into: the index's page store
// (DataFilePageStore), which takes the notes of its own blocks.
class IndexBlockUndoTarget {
 public:
  // A block's bytes as they were when first noted.
  virtual void PutBackBlock(IndexBlockKind kind, SInt32 number,
                            const std::vector<UInt8>& bytes) = 0;
  // A block made since the note goes, its space freed.
  virtual void DropNewBlock(IndexBlockKind kind, SInt32 number, SInt32 address, SInt32 size) = 0;

 protected:
  ~IndexBlockUndoTarget() = default;
};
// Copies a block's bytes before its first change in the innermost scope.
void KeepIndexBlockBytes(IndexBlockUndoTarget* store, IndexBlockKind kind, SInt32 number,
                         const UInt8* bytes, SInt32 size);
// Notes a block the store made at address (of size bytes) in the scope.
void KeepNewIndexBlock(IndexBlockUndoTarget* store, IndexBlockKind kind, SInt32 number,
                       SInt32 address, SInt32 size);
// Copies an index's header (its kIndexHeaderSize bytes at `header`) before
// its first change in the innermost scope; a Restore hands the copy to
// putBack, the index table's RestoreIndexHeader.
using IndexHeaderPutBack = void (*)(SInt32 index, const UInt8* bytes);
void KeepIndexHeader(SInt32 index, const UInt8* header, IndexHeaderPutBack putBack);
