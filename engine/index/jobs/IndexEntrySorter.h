// Sorting the (key, record) pairs of an index build. Pairs collect in memory
// up to a byte budget; beyond it each full batch is sorted and written as a
// run to a temporary file beside the data file, and Finish merges the runs
// (a heap over one read buffer per run). So a build of any size needs only
// its budget of memory, and a build that fits sorts in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/index/btree/BTree.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

class IndexEntrySorter {
 public:
  // Keys of keyType; runs go to a new file named `tempName` in `folder`.
  IndexEntrySorter(UInt8 keyType, SInt64 memoryBudget, const FSRef& folder,
                   const std::string& tempName);
  ~IndexEntrySorter();  // the temporary file is deleted
  IndexEntrySorter(const IndexEntrySorter&) = delete;
  IndexEntrySorter& operator=(const IndexEntrySorter&) = delete;

  [[nodiscard]] OSErr Add(const UInt8* key, SInt32 record);
  // Ends the input; the pairs in (key, record) order come from Source().
  [[nodiscard]] OSErr Finish();
  IndexEntrySource& Source();
  SInt64 Count() const { return count_; }
  SInt32 RunCount() const { return SInt32(runs_.size()); }

 private:
  struct Run {
    SInt64 offset;
    SInt64 count;
  };
  class MergeSource;
  [[nodiscard]] OSErr SortBatch();
  [[nodiscard]] OSErr SpillBatch();

  UInt8 type_;
  SInt32 entrySize_;
  SInt64 budget_;
  FSRef folder_;
  std::string tempName_;
  FSRef tempRef_;
  SInt16 tempFile_ = 0;
  SInt64 tempEnd_ = 0;
  std::vector<UInt8> batch_;   // entries: key, then int32 record (big-endian)
  std::vector<SInt32> order_;  // sorted entry numbers of the batch
  std::vector<Run> runs_;
  SInt64 count_ = 0;
  std::unique_ptr<IndexEntrySource> source_;
};
