// The data chain of a folder pack archive: the filters stacked on the
// cutter, from the bottom a VInterlacingStream (factor F, when F is not 0),
// a VRedundancyStream (group size N, when N is not 0) and a VCompressStream
// (when compression is on). The writer and the reader build it the same
// way, so the two can never disagree on the order.
//
// The chain owns its filters and deletes them top first; the cutter belongs
// to the caller and must outlive the chain.
#pragma once

#include <memory>
#include <vector>

#include "backup/archive/VArchiveFilterStream.h"
#include "framework/system/VFileError.h"
#include "platform/MacTypes.h"

class VFileStreamCutter;

class ArchiveDataChain {
 public:
  // compressMethod: -1 for no compress stream, else the codec method of the
  // compress stream (its blocks' own methods replace it when reading).
  // storeEveryBlock makes the compress stream store every block as it is.
  // streamOrder (VStream::kBigEndian or kLittleEndian) is the byte order
  // every filter writes in; readers switch on their own when they meet a
  // reversed tag, so they are made with the big-endian default.
  ArchiveDataChain(VFileStreamCutter* cutter, SInt32 interlacing, SInt32 redundancy,
                   SInt32 compressMethod, bool storeEveryBlock,
                   SInt16 streamOrder = VStream::kBigEndian);
  ~ArchiveDataChain();
  ArchiveDataChain(const ArchiveDataChain&) = delete;
  ArchiveDataChain& operator=(const ArchiveDataChain&) = delete;

  // The stream data is put into and got from: the top filter, or the
  // cutter itself when no filter is on it.
  VArchiveFilterStream* Top() const;
  // Copies the newest error met in the chain (the topmost filter that
  // holds one) onto errors; nothing when none holds one.
  void CopyNewestError(VFileErrorStack* errors) const;

 private:
  VFileStreamCutter* fCutter;
  std::vector<std::unique_ptr<VArchiveFilterStream>> fFilters;  // bottom first
};
