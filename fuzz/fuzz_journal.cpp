// The journal's recovery at opening, over a fresh data file. A sound seed (a
// journal of a few commits) is written into an empty corpus folder.
//
// The journal still names its segments by path: a fuzzed record whose CRC
// holds could name any file. Run it as a user who owns nothing that matters.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"

namespace {

std::vector<uint8_t> gData;  // the data file as formatted

void Prepare() {
  FSRef templates;
  if (FSMakeRefFromColonPath(
          platform::ColonPathFromPosix(std::string(Q7_SOURCE_DIR) + "/resources/ByteSwap.txt"),
          &templates) ||
      LoadByteSwapTemplates(templates))
    std::abort();
  if (SetCachePoolLimits(1 << 20) || FormatNewDataFile({{fuzz::ScratchRef("Base.Q7D"), 0}}, 2, 1))
    std::abort();
  if (CloseDataSegments()) std::abort();
  gData = fuzz::ReadFile("Base.Q7D");
}

std::vector<uint8_t> SoundJournal() {
  if (AttachDataFile(fuzz::ScratchRef("Base.Q7D"), false) ||
      OpenCacheJournal(fuzz::ScratchRef("Base.Q7D")))
    std::abort();
  const SInt32 address = AllocateDataFileSpace(256);
  Handle h = NewCacheHandle(256, kCacheKindRecord);
  std::memset(*h, 0, 256);
  SetCacheHandleAddress(h, address);
  for (int i = 0; i < 3; ++i) {
    std::memcpy(*h + 16 * i, "change", 6);
    NoteCacheChange(h, 16 * i, 6);
    CommitEngineStep();
  }
  IgnoreError(SyncCacheJournal(), "the seed is only a start");
  std::vector<uint8_t> journal = fuzz::ReadFile("Base.Q7W");
  // The records and their end mark, without the room set aside after them.
  journal.resize(std::min(journal.size(), size_t(JournalFileSize()) + 4));
  DiscardDataFileCache();
  IgnoreError(CloseDataSegments(), "the seed is only a start");
  fuzz::PutFile("Base.Q7D", gData.data(), gData.size());
  return journal;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Prepare();
  fuzz::SeedCorpus(argc, argv, SoundJournal());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PutFile("Base.Q7D", gData.data(), gData.size());
  fuzz::PutFile("Base.Q7W", data, size);
  JournalRecoveryReport report;
  IgnoreError(RecoverDataFileJournal(fuzz::ScratchRef("Base.Q7D"), &report),
              "a refused journal is an answer");
  return 0;
}
