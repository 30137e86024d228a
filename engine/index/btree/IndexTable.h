// The index table of the open data file: one 44-byte header per index
// (DataFile().indexHeaders, big-endian), the B-tree each header roots, and
// the access rules that let processes share them.
//
// Header layout (offsets; the fixed ones are shared with the structure code
// in engine/structure/DataFileTables.h):
//   0  int32 pages in use           4  int32 root page (-1: empty)
//   8  int32 data address of the page-address directory (-1: none)
//   12 byte  kind: the field's type; 5 an index without a field
//   13 byte  run time: the damaged mark (1 once the index is known damaged)
//   14 int32 key count              18, 22 int32 run time
//   26 byte  flags: bit 0 unique; bit 1 refused; bits 7 and 6 run time
//   27 byte  kept as read (at least 32)
//   28 int16 field (or the first subtable field of the path), 30 int16 table,
//   32 int16 path depth, 34... the fields after the first.
// A header whose table word is 0 is free and is reused by the next index.
//
// Readers take no mark. A writer (a save's upkeep, a build, a deletion)
// takes the index's in-use mark for its change and never yields inside a
// page change; other writers and BeginIndexAccess wait, yielding, while it
// is held by another process.
#pragma once

#include <memory>
#include <vector>

#include "engine/index/btree/BTree.h"
#include "engine/index/btree/IndexKey.h"
#include "platform/MacTypes.h"

enum : SInt32 {
  kIhPagesInUse = 0,
  kIhRoot = 4,
  kIhDirectory = 8,
  kIhDamaged = 13,
  kIhKeyCount = 14,
  kIhRunWord18 = 18,
  kIhRunWord22 = 22,
  kIhFlagsByte = 26,
  kIhByte27 = 27,
};
constexpr UInt8 kIndexUniqueFlag = 0x01;
// A unique build found equal keys: the header keeps its field and stays
// attached, so the opening neither deletes it nor queues it again, but it
// holds no keys and no search, sort or save uses it until it is rebuilt.
constexpr UInt8 kIndexRefusedFlag = 0x02;

// Number of index headers; the header bytes of index n (1-based), null out of range.
SInt32 IndexCount();
UInt8* IndexHeaderBytes(SInt32 index);

// A view of one header (bytes owned by the data file state).
class IndexDescriptor {
 public:
  explicit IndexDescriptor(SInt32 index) : index_(index), b_(IndexHeaderBytes(index)) {}
  bool Exists() const { return b_ != nullptr; }
  SInt32 Number() const { return index_; }
  UInt8 Kind() const { return b_[12]; }
  SInt16 Table() const;
  // The field path: subtable fields walked, then the indexed field.
  std::vector<SInt16> Path() const;
  bool IsUnique() const { return b_[kIhFlagsByte] & kIndexUniqueFlag; }
  bool IsDamaged() const { return b_[kIhDamaged] != 0; }
  bool IsRefused() const { return b_[kIhFlagsByte] & kIndexRefusedFlag; }
  bool IsFree() const { return Table() == 0; }
  SInt32 Root() const;
  SInt32 KeyCount() const;
  SInt32 PagesInUse() const;
  SInt32 Directory() const;

 private:
  SInt32 index_;
  UInt8* b_;
};

// Adds a header for the field reached by `path` in `table` (kind = the
// field's type), reusing a free header; the header table is written to new
// space before the table header block points to it. *index gets its number.
// building: the header is written under construction (see below) from its
// first write, so a crash before its build ends never leaves it attachable.
[[nodiscard]] OSErr AddIndexHeader(SInt16 table, const std::vector<SInt16>& path, UInt8 kind,
                                   bool unique, SInt32* index, bool building = false);
// While an index is being built its header's table word is the table
// number negated: a header left so by an interruption belongs to no table,
// so the opening never attaches it and queues its deletion instead.
void SetIndexUnderConstruction(SInt32 index, bool building);
bool IndexUnderConstruction(SInt32 index);
// Frees every page of the index and makes its header free. The caller holds
// the mark; the running step is committed first and the change is a step of
// its own.
[[nodiscard]] OSErr DeleteIndexStorage(SInt32 index);
// Frees every page of the index and leaves its header empty and refused (a
// unique build met equal keys), no longer under construction. The caller
// holds the mark; the change is a step of its own, as for a deletion.
[[nodiscard]] OSErr RefuseIndex(SInt32 index);
// The header that names `path` of `table` (while built or refused too), 0 none.
SInt32 FindIndexHeader(SInt16 table, const std::vector<SInt16>& path);

// The B-tree of an index (opened on first use); null with the error in *err
// for a header out of range, free, or of a kind no tree holds.
BTree* IndexTree(SInt32 index, OSErr* err = nullptr);
// The page store under an index's tree (opened with it), or null.
IndexPageStore* IndexPages(SInt32 index);
// The store of an index whose tree is open, or null (nothing of it is cached).
class DataFilePageStore;
DataFilePageStore* OpenIndexStore(SInt32 index);
// Copies the tree's root, key count, page count and directory into the
// header; when they changed, the header's bytes join the running step.
void SyncIndexHeader(SInt32 index);
// Sets or clears the damaged mark (run time).
void SetIndexDamaged(SInt32 index, bool damaged);
// Puts an index's header back to bytes taken before a change that is being
// taken back (IndexChangeUndo.h), in the running step, and points its open
// tree and store at the root and counts they name.
void RestoreIndexHeader(SInt32 index, const UInt8* bytes);
// Forgets every open tree and its cache blocks (the data file closes or
// was checkpointed and reopened). Marks and current indexes are dropped.
void ForgetIndexes();

// The running process's current index (0 none).
SInt16 CurrentIndexNumber();
// Makes the index current for the running process, waiting (yielding) while
// another process holds its in-use mark. False when the index cannot be used
// (out of range, free, damaged, refused, under construction, or its tree
// cannot be read).
bool BeginIndexAccess(SInt32 index);
// Ends the access: writes the header when it changed and releases the mark
// when this process holds it.
void EndIndexAccess();
// The writer's mark: waits (yielding) while another process holds it, then
// holds it for the running process (nested takes count).
void TakeIndexMark(SInt32 index);
void ReleaseIndexMark(SInt32 index);
// The process holding the mark, 0 none.
SInt16 IndexMarkHolder(SInt32 index);

// Walks every page of the index: noErr when sound, else the damage code
// (-10501, -10504, -9997); the damaged mark is set on failure.
[[nodiscard]] OSErr CheckIndex(SInt32 index);
