// RecordSorter: orders record numbers by a tuple of keys, one per sort level,
// each level ascending or descending, records with equal tuples keeping the
// order in which they were added (the sort is stable, as a multi-level sort
// by the user's levels must be).
//
// Entries are packed one after the other in one buffer: each level's key in
// a fixed slot (8 bytes for numbers, a length byte and the text for alpha
// and text), then the record number. When the order in force has a byte
// form, a text slot holds the text's key bytes, so comparing two entries
// needs no collation call. While the buffer stays under the
// memory limit everything is sorted in memory (std::stable_sort over entry
// positions). Past the limit each full buffer is sorted and written to a
// temporary run file, and the runs are merged at the end: a heap over the
// runs' heads, ties taken from the earlier run, which keeps the order
// stable across runs. Run files are deleted when the sorter goes.
//
// Nothing here touches a selection: the caller writes the result where it
// belongs in one step, so no yield ever sees a half-sorted selection.
#pragma once

#include <memory>
#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// One level of a sort.
struct SortColumn {
  UInt8 type = 0;  // a key field type (IsKeyFieldType)
  bool descending = false;
  // Characters kept of alpha and text keys (1..80): an alpha field's
  // declared length keeps entries small.
  SInt16 textLength = kKeyTextLength;
};

// The bytes the sorter may hold before it spills to run files (default
// 128 MB), and the folder run files go to (default the system's temporary
// folder). Program-wide settings.
void SetSortMemoryLimit(SInt64 bytes);
SInt64 SortMemoryLimit();
void SetSortWorkFolder(const FSRef& folder);
FSRef SortWorkFolder();

class RecordSorter {
 public:
  explicit RecordSorter(std::vector<SortColumn> columns);
  ~RecordSorter();
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;

  // Makes room for `count` more entries at once (up to the memory limit),
  // sparing the buffer its regrowths.
  void Reserve(size_t count);
  // Adds a record with one key per column (keys[i] of columns[i]'s type).
  // A spill that fails answers its file error; the sorter is then unusable.
  [[nodiscard]] OSErr Add(SInt32 record, const FieldKey* keys);
  // The record numbers in order, replacing *ordered. Yields while it merges.
  [[nodiscard]] OSErr Finish(std::vector<SInt32>* ordered);

  // Run files written so far (tests see the external path taken).
  SInt32 RunCount() const { return SInt32(runs_.size()); }

 private:
  struct Run;
  SInt32 CompareEntries(const UInt8* a, const UInt8* b) const;
  // The first level's key of an entry as an integer in the sort's order
  // (0 for every entry when it has no such form); text keys from byte skip.
  UInt64 Prefix(const UInt8* entry, SInt32 skip) const;
  void SortBuffer(std::vector<UInt32>* order) const;
  [[nodiscard]] OSErr Spill();

  std::vector<SortColumn> columns_;
  bool textBytes_ = false;       // text slots hold key bytes (TextKeyBytes), compared by memcmp
  std::vector<SInt32> offsets_;  // of each column's slot in an entry
  SInt32 entrySize_ = 0;
  std::vector<UInt8> buffer_;
  std::vector<std::unique_ptr<Run>> runs_;
  OSErr failed_ = noErr;
};
