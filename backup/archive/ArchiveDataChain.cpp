/*
 * Stacks the optional archive filters on a cutter, each filter built with a pointer to the stream
 * just below it. Data goes in or comes out at the top, while errors are searched from the top down
 * to the cutter.
 */
#include "backup/archive/ArchiveDataChain.h"

#include "backup/archive/VCompressStream.h"
#include "backup/archive/VFileStreamCutter.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"

ArchiveDataChain::ArchiveDataChain(VFileStreamCutter* cutter, SInt32 interlacing, SInt32 redundancy,
                                   SInt32 compressMethod, bool storeEveryBlock, SInt16 streamOrder)
    : fCutter(cutter) {
  VStream* lower = cutter;
  if (interlacing != 0) {
    fFilters.push_back(std::make_unique<VInterlacingStream>(lower, interlacing));
    lower = fFilters.back().get();
  }
  if (redundancy != 0) {
    fFilters.push_back(std::make_unique<VRedundancyStream>(lower, redundancy));
    lower = fFilters.back().get();
  }
  // Unlike the two factors above, 0 is a real codec method here; only a negative value leaves the
  // stream out.
  if (compressMethod >= 0) {
    auto compress = std::make_unique<VCompressStream>(lower, compressMethod);
    compress->SetStoreEveryBlock(storeEveryBlock);
    fFilters.push_back(std::move(compress));
  }
  for (auto& filter : fFilters) filter->SetByteOrder(streamOrder, -3);
}

ArchiveDataChain::~ArchiveDataChain() {
  while (!fFilters.empty()) fFilters.pop_back();
}

VArchiveFilterStream* ArchiveDataChain::Top() const {
  return fFilters.empty() ? fCutter : fFilters.back().get();
}

void ArchiveDataChain::CopyNewestError(VFileErrorStack* errors) const {
  for (auto filter = fFilters.rbegin(); filter != fFilters.rend(); ++filter) {
    if (const VFileError* newest = (*filter)->GetErrorStack().GetLast()) {
      errors->PushCopy(*newest);
      return;
    }
  }
  if (const VFileError* newest = fCutter->GetErrorStack().GetLast()) errors->PushCopy(*newest);
}
