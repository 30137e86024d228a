// Run-time state per index lives beside the stored headers: the page store
// and tree (opened on first use), the in-use mark and its holder. It is
// dropped with ForgetIndexes whenever the data file's state goes away.
#include "engine/index/btree/IndexTable.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/index/btree/DataFilePageStore.h"
#include "engine/index/btree/IndexChangeUndo.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/DataFileTables.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

namespace {

// Byte offsets in the table header block: the address of the index header table, then the number
// of headers in it.
constexpr SInt32 kThIndexTableAddress = 2;
constexpr SInt32 kThIndexCount = 6;
constexpr SInt16 kIndexHeaderTemplate = 49;

// What is kept for one index while the data file is open. The tree works through a reference to
// the store, so the store is declared first and destroyed last.
struct IndexRuntime {
  std::unique_ptr<DataFilePageStore> store;
  std::unique_ptr<BTree> tree;
  // The process that holds the mark, 0 when it is free; markDepth counts how often that process
  // has taken it.
  SInt16 markHolder = 0;
  SInt32 markDepth = 0;
};

struct IndexTableState {
  std::vector<IndexRuntime> runtime;      // [index - 1]
  std::map<SInt16, SInt16> currentIndex;  // process -> index
};
IndexTableState gIndexes;

// Index numbers start at 1. The vector is brought up to the header count on demand, which can move
// its elements, so a pointer from here must be fetched again after anything that may add an index.
IndexRuntime* Runtime(SInt32 index) {
  if (index < 1 || index > IndexCount()) return nullptr;
  if (gIndexes.runtime.size() < size_t(IndexCount())) gIndexes.runtime.resize(size_t(IndexCount()));
  return &gIndexes.runtime[size_t(index - 1)];
}

SInt32 IndexTableAddress() {
  if (DataFile().tableHeaders.size() < size_t(kTableHeaderHeadSize)) return -1;
  return SInt32(ReadBE32(DataFile().tableHeaders.data() + kThIndexTableAddress));
}

// The header's bytes in the file's order.
std::vector<UInt8> StoredForm(const UInt8* h, SInt32 count) {
  // Headers in memory are big-endian. The swap works on this copy, so the header the program goes
  // on reading keeps its order.
  std::vector<UInt8> out(h, h + size_t(count) * kIndexHeaderSize);
  if (!DataFile().nativeOrder)
    for (SInt32 i = 0; i < count; ++i)
      IgnoreError(SwapToFileOrder(kIndexHeaderTemplate, out.data() + i * kIndexHeaderSize, 1,
                                  nullptr, kIndexHeaderSize),
                  "the templates are loaded at startup, which ends the program without them");
  return out;
}

}  // namespace

SInt32 IndexCount() { return SInt32(DataFile().indexHeaders.size() / kIndexHeaderSize); }

UInt8* IndexHeaderBytes(SInt32 index) { return DataFileIndexHeaderForUpdate(index); }

SInt16 IndexDescriptor::Table() const { return SInt16(ReadBE16(b_ + kIhTable)); }
SInt32 IndexDescriptor::Root() const { return SInt32(ReadBE32(b_ + kIhRoot)); }
SInt32 IndexDescriptor::KeyCount() const { return SInt32(ReadBE32(b_ + kIhKeyCount)); }
SInt32 IndexDescriptor::PagesInUse() const { return SInt32(ReadBE32(b_ + kIhPagesInUse)); }
SInt32 IndexDescriptor::Directory() const { return SInt32(ReadBE32(b_ + kIhDirectory)); }

std::vector<SInt16> IndexDescriptor::Path() const {
  std::vector<SInt16> path{SInt16(ReadBE16(b_ + kIhField))};
  // The first field has a word of its own and the depth counts only those after it: a path of
  // three fields is stored with depth 2. The loop also stops at the end of the header, whatever
  // depth is stored.
  const SInt16 depth = SInt16(ReadBE16(b_ + kIhDepth));
  for (SInt16 i = 0; i < depth && kIhPath + 2 * i + 2 <= kIndexHeaderSize; ++i)
    path.push_back(SInt16(ReadBE16(b_ + kIhPath + 2 * i)));
  return path;
}

// Builds the complete header in a buffer, then puts it in a free slot or at the end of an enlarged
// table. index stays 0 on failure. With building set, the table number is stored negated, which is
// what IndexUnderConstruction looks for.
OSErr AddIndexHeader(SInt16 table, const std::vector<SInt16>& path, UInt8 kind, bool unique,
                     SInt32* index, bool building) {
  *index = 0;
  if (path.empty() || kIhPath + 2 * SInt32(path.size() - 1) > kIndexHeaderSize) return paramErr;
  if (DataFile().tableHeaders.size() < size_t(kTableHeaderHeadSize)) return paramErr;
  std::vector<UInt8> header(kIndexHeaderSize, 0);
  // No root and no directory: the index starts without pages.
  WriteBE32(header.data() + kIhRoot, UInt32(kNoIndexPage));
  WriteBE32(header.data() + kIhDirectory, UInt32(kNoIndexPage));
  header[kIhKind] = kind;
  header[kIhFlagsByte] = unique ? kIndexUniqueFlag : 0;
  header[kIhByte27] = 32;
  WriteBE16(header.data() + kIhField, UInt16(path[0]));
  WriteBE16(header.data() + kIhTable, UInt16(building ? -table : table));
  WriteBE16(header.data() + kIhDepth, UInt16(path.size() - 1));
  for (size_t i = 1; i < path.size(); ++i)
    WriteBE16(header.data() + kIhPath + 2 * (i - 1), UInt16(path[i]));

  // A free header takes it in place: one journalled change of 44 bytes.
  for (SInt32 i = 1; i <= IndexCount(); ++i) {
    UInt8* h = IndexHeaderBytes(i);
    if (IndexDescriptor(i).IsFree() && h[kIhKind] != kIndexKindWithoutField) {
      std::memcpy(h, header.data(), kIndexHeaderSize);
      // Drops what was open for the slot's former index, so that IndexTree opens a new tree from
      // the new header.
      if (IndexRuntime* r = Runtime(i)) *r = IndexRuntime{};
      const std::vector<UInt8> stored = StoredForm(h, 1);
      NoteDataFileChange(IndexTableAddress(), (i - 1) * kIndexHeaderSize, stored.data(),
                         kIndexHeaderSize);
      *index = i;
      return noErr;
    }
  }
  // Otherwise the table grows into new space. The new table, the table
  // header block pointing to it and the allocation bitmaps commit as one
  // step, and the old space is freed with that commit: a crash leaves the
  // old table or the new one, never a table in space the bitmap calls free.
  const SInt32 count = IndexCount() + 1;
  // The count is stored as a signed 16-bit word, so 0x7FFF is the highest it can hold.
  if (count > 0x7FFF) return kErrNoUsableIndex;
  // The enlarged table is a copy; if no space can be allocated, the one in use is still as it was.
  std::vector<UInt8> table2 = DataFile().indexHeaders;
  table2.insert(table2.end(), header.begin(), header.end());
  const SInt32 size = count * kIndexHeaderSize;
  EngineStep step;
  const SInt32 address = AllocateDataFileSpaceGrow(size);
  if (address < 0) return LastFileError() ? LastFileError() : OSErr(dskFulErr);
  const std::vector<UInt8> stored = StoredForm(table2.data(), count);
  NoteDataFileChange(address, 0, stored.data(), size);
  // Old address and size have to be read before the table header is repointed and the headers
  // replaced, since both are derived from those.
  const SInt32 oldAddress = IndexTableAddress();
  const SInt32 oldSize = IndexCount() * kIndexHeaderSize;
  SetDataFileTableHeadLong(kThIndexTableAddress, address);
  SetDataFileTableHeadWord(kThIndexCount, SInt16(count));
  MarkDataTableHeadersChanged();
  if (oldAddress > 0 && oldSize > 0) FreeDataFileSpaceAtCommit(oldAddress, oldSize);
  ReplaceDataFileIndexHeaders(std::move(table2));
  gIndexes.runtime.resize(size_t(count));
  *index = count;
  return noErr;
}

// Opens the store and tree from the header on first use and returns the same tree afterwards. From
// then on the tree's root and key count are the current ones, and the header lags behind until
// SyncIndexHeader. Null means no usable index, with the reason in err when it is given.
BTree* IndexTree(SInt32 index, OSErr* err) {
  OSErr local;
  OSErr& e = err ? *err : local;
  e = noErr;
  IndexRuntime* r = Runtime(index);
  IndexDescriptor d(index);
  if (!r || d.IsFree()) {
    e = kErrNoUsableIndex;
    return nullptr;
  }
  if (!IsIndexKeyType(d.Kind())) {
    e = kErrNoUsableIndex;
    return nullptr;
  }
  if (!r->tree) {
    r->store = std::make_unique<DataFilePageStore>(d.Directory(), d.PagesInUse());
    r->tree = std::make_unique<BTree>(*r->store, d.Kind(), d.Root(), d.KeyCount());
  }
  return r->tree.get();
}

IndexPageStore* IndexPages(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  // IndexTree runs first because it creates the store; OpenIndexStore below opens nothing and
  // gives null for an index not yet used.
  return r && IndexTree(index) ? r->store.get() : nullptr;
}

DataFilePageStore* OpenIndexStore(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  return r ? r->store.get() : nullptr;
}

// Copies root, key count, page count and directory from the open tree and store into the header.
// An index that has not been opened has nothing newer than its header.
void SyncIndexHeader(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  UInt8* h = IndexHeaderBytes(index);
  if (!r || !h || !r->tree) return;
  UInt8 before[kIndexHeaderSize];
  std::memcpy(before, h, kIndexHeaderSize);
  WriteBE32(h + kIhRoot, UInt32(r->tree->Root()));
  WriteBE32(h + kIhKeyCount, UInt32(r->tree->KeyCount()));
  WriteBE32(h + kIhPagesInUse, UInt32(r->store->PagesInUse()));
  WriteBE32(h + kIhDirectory, UInt32(r->store->DirectoryAddress()));
  // An unchanged header is not journalled, so calling this after mere reading costs no write.
  if (std::memcmp(before, h, kIndexHeaderSize) == 0) return;
  const std::vector<UInt8> stored = StoredForm(h, 1);
  NoteDataFileChange(IndexTableAddress(), (index - 1) * kIndexHeaderSize, stored.data(),
                     kIndexHeaderSize);
}

void SetIndexUnderConstruction(SInt32 index, bool building) {
  UInt8* h = IndexHeaderBytes(index);
  if (!h) return;
  const SInt16 table = SInt16(ReadBE16(h + kIhTable));
  // The sign of the table number carries the state: table 5 is stored as -5 while its index is
  // built. Going through abs makes a repeated call harmless.
  const SInt16 want = SInt16(building ? -std::abs(table) : std::abs(table));
  if (want == table) return;
  WriteBE16(h + kIhTable, UInt16(want));
  const std::vector<UInt8> stored = StoredForm(h, 1);
  NoteDataFileChange(IndexTableAddress(), (index - 1) * kIndexHeaderSize, stored.data(),
                     kIndexHeaderSize);
}

bool IndexUnderConstruction(SInt32 index) {
  const UInt8* h = IndexHeaderBytes(index);
  return h && SInt16(ReadBE16(h + kIhTable)) < 0;
}

void SetIndexDamaged(SInt32 index, bool damaged) {
  // No change is journalled here; a later write of the whole header takes this byte along.
  if (UInt8* h = IndexHeaderBytes(index)) h[kIhDamaged] = damaged ? 1 : 0;
}

// Puts back a header saved earlier, as TakeIndexMark arranges for an undo. An open store and tree
// must go back with it, or the next SyncIndexHeader would write their newer root and counts over
// the restored ones.
void RestoreIndexHeader(SInt32 index, const UInt8* bytes) {
  IndexRuntime* r = Runtime(index);
  UInt8* h = IndexHeaderBytes(index);
  if (!r || !h) return;
  if (std::memcmp(h, bytes, kIndexHeaderSize) != 0) {
    std::memcpy(h, bytes, kIndexHeaderSize);
    const std::vector<UInt8> stored = StoredForm(h, 1);
    NoteDataFileChange(IndexTableAddress(), (index - 1) * kIndexHeaderSize, stored.data(),
                       kIndexHeaderSize);
  }
  if (!r->tree) return;
  const IndexDescriptor d(index);
  r->store->ResetCounts(d.Directory(), d.PagesInUse());
  r->tree->Reopen(d.Root(), d.KeyCount());
}

namespace {

// Frees the pages of an index and rewrites its header from `keep` (the bytes
// that stay) with an empty tree; a step of its own.
[[nodiscard]] OSErr ReleaseIndexPages(SInt32 index, const UInt8* keep) {
  IndexRuntime* r = Runtime(index);
  UInt8* h = IndexHeaderBytes(index);
  if (!r || !h) return kErrNoUsableIndex;
  if (h[kIhKind] == kIndexKindWithoutField) return noErr;
  // No open step may name the blocks released below.
  CommitEngineStep();
  // The store is opened directly and not through IndexTree, because freeing pages needs no tree
  // and so works for a header IndexTree would turn down.
  if (!r->store)
    r->store = std::make_unique<DataFilePageStore>(IndexDescriptor(index).Directory(),
                                                   IndexDescriptor(index).PagesInUse());
  // The tree goes before the store it refers to.
  r->tree.reset();
  const OSErr result = r->store->FreeEverything();
  r->store.reset();
  // The header is emptied even when freeing failed; that error is still returned at the end.
  std::memcpy(h, keep, kIndexHeaderSize);
  const std::vector<UInt8> stored = StoredForm(h, 1);
  NoteDataFileChange(IndexTableAddress(), (index - 1) * kIndexHeaderSize, stored.data(),
                     kIndexHeaderSize);
  CommitEngineStep();
  return result;
}

// The same empty state a new header has: no root or directory page, no pages in use, no keys.
void EmptyTreeWords(UInt8* h) {
  WriteBE32(h + kIhPagesInUse, 0);
  WriteBE32(h + kIhRoot, UInt32(kNoIndexPage));
  WriteBE32(h + kIhDirectory, UInt32(kNoIndexPage));
  WriteBE32(h + kIhKeyCount, 0);
}

}  // namespace

// Apart from the empty-tree words and byte 27 the new header is zero, so the table number, kind
// and path of the old index are gone.
OSErr DeleteIndexStorage(SInt32 index) {
  UInt8 keep[kIndexHeaderSize] = {};
  EmptyTreeWords(keep);
  keep[kIhByte27] = 32;
  return ReleaseIndexPages(index, keep);
}

// Frees the pages but keeps table, kind and path, so FindIndexHeader still finds the index while
// the refused flag makes BeginIndexAccess turn it away.
OSErr RefuseIndex(SInt32 index) {
  const UInt8* h = IndexHeaderBytes(index);
  if (!h) return kErrNoUsableIndex;
  UInt8 keep[kIndexHeaderSize];
  std::memcpy(keep, h, kIndexHeaderSize);
  EmptyTreeWords(keep);
  keep[kIhFlagsByte] |= kIndexRefusedFlag;
  // A refused index is no longer being built, so its table number becomes positive again.
  WriteBE16(keep + kIhTable, UInt16(std::abs(SInt16(ReadBE16(keep + kIhTable)))));
  return ReleaseIndexPages(index, keep);
}

SInt32 FindIndexHeader(SInt16 table, const std::vector<SInt16>& path) {
  for (SInt32 i = 1; i <= IndexCount(); ++i) {
    const IndexDescriptor d(i);
    if (d.IsFree() || d.Kind() == kIndexKindWithoutField) continue;
    // abs lets an index still under construction match too. The whole path must be equal; the
    // lowest matching number wins, and 0 means none.
    if (std::abs(d.Table()) == table && d.Path() == path) return i;
  }
  return 0;
}

// Every open tree and store is destroyed here, so pointers got from IndexTree or IndexPages must
// not be used afterwards. Marks and current indexes go too.
void ForgetIndexes() { gIndexes = IndexTableState{}; }

SInt16 CurrentIndexNumber() {
  auto it = gIndexes.currentIndex.find(EngineProcessNumber());
  return it == gIndexes.currentIndex.end() ? 0 : it->second;
}

// Waits until no other process holds the mark, then takes it. The holder may take it again without
// waiting; each take adds to the depth and needs its own ReleaseIndexMark.
void TakeIndexMark(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  if (!r) return;
  const SInt16 me = EngineProcessNumber();
  while (r->markHolder != 0 && r->markHolder != me) {
    EngineDelayTicks(1);  // a wait gives the holder its turn, slice or not
    r = Runtime(index);   // the table may have grown meanwhile
    if (!r) return;
  }
  r->markHolder = me;
  ++r->markDepth;
  // The writer is about to change the tree: its header as it stands, for an undo.
  KeepIndexHeader(index, IndexHeaderBytes(index), RestoreIndexHeader);
}

void ReleaseIndexMark(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  // A call from a process that does not hold the mark changes nothing.
  if (!r || r->markHolder != EngineProcessNumber()) return;
  if (--r->markDepth <= 0) {
    r->markDepth = 0;
    r->markHolder = 0;
  }
}

SInt16 IndexMarkHolder(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  return r ? r->markHolder : 0;
}

// Waits for a writer to finish, then makes the index current for this process. The state is tested
// only after the wait, since the writer may have changed it. False means the index cannot be used
// and leaves the current one as it was.
bool BeginIndexAccess(SInt32 index) {
  IndexRuntime* r = Runtime(index);
  if (!r) return false;
  const SInt16 me = EngineProcessNumber();
  while (r->markHolder != 0 && r->markHolder != me) {
    EngineDelayTicks(1);
    if (!(r = Runtime(index))) return false;
  }
  IndexDescriptor d(index);
  if (d.IsFree() || d.IsDamaged() || d.IsRefused() || IndexUnderConstruction(index)) return false;
  OSErr err = noErr;
  if (!IndexTree(index, &err)) return false;
  // One entry per process: beginning on another index replaces it, and EndIndexAccess then ends
  // the later one.
  gIndexes.currentIndex[me] = SInt16(index);
  return true;
}

// Brings the header up to date before giving up the mark, so that a waiting process finds them in
// agreement. The mark is dropped whatever its depth; without a current index nothing happens.
void EndIndexAccess() {
  const SInt16 me = EngineProcessNumber();
  auto it = gIndexes.currentIndex.find(me);
  if (it == gIndexes.currentIndex.end()) return;
  const SInt32 index = it->second;
  gIndexes.currentIndex.erase(it);
  SyncIndexHeader(index);
  if (IndexRuntime* r = Runtime(index))
    if (r->markHolder == me) {
      r->markHolder = 0;
      r->markDepth = 0;
    }
}

OSErr CheckIndex(SInt32 index) {
  OSErr err = noErr;
  BTree* tree = IndexTree(index, &err);
  if (!tree) return err;
  SInt32 pages = 0;
  err = tree->Check(&pages);
  // The header can lag behind the open store, so a page count that agrees with either is accepted.
  // With 5 in the header and 6 in the store, 6 pages found pass and 7 give kErrDamagedIndex.
  if (err == noErr && pages != IndexDescriptor(index).PagesInUse() &&
      pages != Runtime(index)->store->PagesInUse())
    err = kErrDamagedIndex;
  // Once marked, the index is turned away by BeginIndexAccess.
  if (err) SetIndexDamaged(index, true);
  return err;
}

namespace engine_btree {
void ResetForTests() {
  ForgetIndexes();
  ResetIndexAccessForTests();
  ResetIndexChangeUndoForTests();
}
}  // namespace engine_btree
