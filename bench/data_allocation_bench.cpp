// Space allocation in the data file, our side alone: one million pairs of
// "take space for a block of a mixed size, give back a random live one" over
// a working set of 10,000 live blocks, as the record layer does it, with the
// data file's journal on. Each pair is one engine step (the victim's space
// freed at the step's commit, the new space taken and, in the run with
// data, the block's bytes placed as a write-behind change); every 1,000
// pairs the journal's group commit makes them durable with one sync of the
// journal, a checkpoint (the dirty blocks written to the data file and
// synced) runs whenever the bytes written since the last one reach a
// quarter of the cache (the budget the engine's own checkpoints keep), and
// a last one ends the run.
//
// There is no SQLite side: SQLite has no allocator call of its own, and the
// rows it would store instead go through its whole SQL layer, so the two
// would not do the same work. The like-for-like comparison of storing and
// deleting records is record_bench's (our record layer against SQLite's
// INSERT and DELETE). This figure follows the allocator's own cost.
//
// Usage: data_allocation_bench [pairs] [--pairs=N] [--cache-mb=M]
// (environment: Q7_BENCH_PAIRS, Q7_BENCH_CACHE_MB; defaults 1,000,000 pairs
// and 512 MB). Prints the wall and process CPU time of the pairs with the
// blocks' bytes and without them (the bitmaps only).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "platform/Files.h"

namespace {

using bench::Check;
using bench::CheckErr;

constexpr int kLive = 10000;
constexpr int kBatch = 1000;

struct Work {
  std::vector<SInt32> sizes;    // one per allocation (kLive initial + pairs)
  std::vector<SInt32> victims;  // index into the live set, one per pair
};

Work Generate(long pairs) {
  std::mt19937 rng(42);
  Work w;
  auto size = [&rng]() -> SInt32 {
    unsigned r = rng() % 100;
    if (r < 70) return SInt32(64 + rng() % 448);    // small records
    if (r < 95) return SInt32(512 + rng() % 7680);  // larger records, index pages
    return SInt32(8192 + rng() % 57344);            // texts, pictures, BLOBs
  };
  for (long i = 0; i < kLive + pairs; ++i) w.sizes.push_back(size());
  for (long i = 0; i < pairs; ++i) w.victims.push_back(SInt32(rng() % kLive));
  return w;
}

bench::Span RunOurs(const Work& w, long pairs, const std::string& dir, size_t cacheBytes,
                    bool writeData) {
  bench::UseServerCacheMemory(cacheBytes, true);
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  CheckErr(FormatNewDataFile({{ref, 0}}, 0, 1), "format");
  CheckErr(OpenCacheJournal(ref), "journal");
  std::vector<UInt8> bytes(65536, 0x5A);
  std::vector<std::pair<SInt32, SInt32>> live;
  SInt64 sinceCheckpoint = 0;
  auto take = [&](SInt32 size) {
    SInt32 a = AllocateDataFileSpace(size);
    Check(a != kNoDataAddress, "allocate");
    if (writeData) {
      WriteDataBehind(a, bytes.data(), size, kCacheKindRecordImage);
      sinceCheckpoint += size;
    }
    return std::make_pair(a, size);
  };
  auto durable = [&] {
    CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
    if (sinceCheckpoint >= SInt64(cacheBytes / kCheckpointDirtyShareDivisor)) {
      CheckErr(FlushCache(), "checkpoint");
      sinceCheckpoint = 0;
    }
  };
  for (int i = 0; i < kLive; ++i) {
    EngineStep step;
    live.push_back(take(w.sizes[i]));
  }
  durable();
  CheckErr(FlushCache(), "checkpoint");
  sinceCheckpoint = 0;
  const SInt64 syncsBefore = JournalSyncCount();
  const bench::Stopwatch clock;
  for (long i = 0; i < pairs; ++i) {
    {
      EngineStep step;
      auto& victim = live[w.victims[i]];
      FreeDataFileSpaceAtCommit(victim.first, victim.second);
      victim = take(w.sizes[kLive + i]);
    }
    if ((i + 1) % kBatch == 0) durable();
  }
  durable();
  CheckErr(FlushCache(), "checkpoint");
  const bench::Span t = clock.Elapsed();
  std::printf(
      "  ours (%s): logical end %.1f MB, %lld bitmap pages written, %lld journal syncs\n",
      writeData ? "with data" : "bitmaps only", DataFile().segments[0].logicalEnd / 1048576.0,
      (long long)AllocationStatistics.pagesWritten, (long long)(JournalSyncCount() - syncsBefore));
  bench::CheckpointAndCloseJournal();
  CheckErr(CloseDataSegments(), "CloseDataSegments");
  bench::FreeServerCacheMemory();
  CheckErr(FSDeleteObject(ref), "FSDeleteObject");
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Run([&] {
    const bench::Options options(argc, argv, {"pairs", "cache-mb"});
    const long pairs = options.Size("pairs", 1000000);
    const long cacheMegabytes = options.Number("cache-mb", bench::kDefaultCacheMegabytes);
    const size_t cacheBytes = size_t(cacheMegabytes) << 20;
    bench::LoadBenchTemplates();
    bench::ScratchFolder dir;
    Work w = Generate(pairs);
    std::printf(
        "%ld allocate/free pairs of mixed sizes, %d live, durable every %d, journal on, "
        "%ld MB cache\n",
        pairs, kLive, kBatch, cacheMegabytes);
    const bench::Span bitmaps = RunOurs(w, pairs, dir.Path(), cacheBytes, false);
    const bench::Span ours = RunOurs(w, pairs, dir.Path(), cacheBytes, true);
    bench::CheckNothingLeft(dir, "our side");
    bench::PrintOurCase("allocate/free pairs, bitmaps only", bitmaps);
    bench::PrintOurCase("allocate/free pairs with the blocks' bytes", ours);
    std::printf("  %.0f pairs/s with the bytes, %.0f bitmaps only\n", double(pairs) / ours.wall,
                double(pairs) / bitmaps.wall);
    return 0;
  });
}
