// The data file's opening (header, segment table, table and index headers)
// read-only, then every index's pages walked and checked. A sound seed (a
// fresh data file with an index of a few hundred keys) is written into an
// empty corpus folder.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/index/btree/BTree.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/FieldDescriptor.h"

namespace {

// The engine builds the file itself, and the bytes are read back from disk only after the commit,
// the flush and the closing of the segments. The teardown also leaves no index or cached page for
// the first input to meet.
std::vector<uint8_t> SoundFile() {
  FSRef templates;
  if (FSMakeRefFromColonPath(
          platform::ColonPathFromPosix(std::string(Q7_SOURCE_DIR) + "/resources/ByteSwap.txt"),
          &templates) ||
      LoadByteSwapTemplates(templates))
    std::abort();
  if (SetCachePoolLimits(8 << 20) || FormatNewDataFile({{fuzz::ScratchRef("Base.Q7D"), 0}}, 2, 1))
    std::abort();
  SInt32 index = 0;
  if (AddIndexHeader(1, {2}, kFieldLongint, false, &index) == noErr) {
    // 7 and 1000 share no factor, so the 400 keys are distinct, yet they arrive in wrapping runs:
    // record 142 gets key 994 and record 143 gets key 1, which puts later keys between earlier
    // ones.
    if (BTree* tree = IndexTree(index))
      for (SInt32 r = 0; r < 400; ++r)
        IgnoreError(tree->Insert(IndexKey::Longint(r * 7 % 1000).bytes, r), "the seed is a start");
    SyncIndexHeader(index);
  }
  CommitEngineStep();
  IgnoreError(FlushCache(), "the seed is only a start");
  ForgetIndexes();
  IgnoreError(CloseDataSegments(), "the seed is only a start");
  DiscardDataFileCache();
  return fuzz::ReadFile("Base.Q7D");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The argument is evaluated at every start, even when the corpus folder is already filled, and
  // this call is also what loads the byte-swap templates and sets the cache limits.
  fuzz::SeedCorpus(argc, argv, SoundFile());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::PutFile("Base.Q7D", data, size);
  if (AttachDataFile(fuzz::ScratchRef("Base.Q7D"), true) == noErr) {
    for (SInt32 index = 1; index <= IndexCount(); ++index) {
      if (BTree* tree = IndexTree(index)) {
        // The callback returns false at the 100000th key, so page links that form a loop cannot
        // keep the walk going forever.
        SInt32 seen = 0;
        IgnoreError(
            tree->WalkAscending(nullptr, 0, [&](const UInt8*, SInt32) { return ++seen < 100000; }),
            "a damaged index is an answer");
        IgnoreError(CheckIndex(index), "a damaged index is an answer");
      }
    }
    ForgetIndexes();
  }
  // This cleanup also runs after a refused attach, because the engine's state outlives one input.
  AbandonEngineStep();
  IgnoreError(CloseDataSegments(), "read-only: nothing to write");
  DiscardDataFileCache();
  return 0;
}
