#include "engine/data/cache/CacheFlush.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheJournal.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/ProcessGlobals.h"

namespace {

CacheFlushHooks gHooks;
CacheSettingsState gSettings;
CacheFlushState gState;

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

// Neighbouring blocks go out in one write of at most this many bytes.
constexpr SInt64 kFlushBatchBytes = 1 << 20;

// A dirty block as the flush found it: its bytes are copied only when its
// batch goes out, and only when the block is still as found then.
struct Copy {
  Handle block;
  UInt32 changeCount;
  SInt32 address;
  SInt32 size;
  SInt32 segment;
  SInt64 position;
  UInt64 upTo;  // the last commit its bytes carry
  bool written = false;
};

// The segment written to, or null with the reason in *err.
DataSegmentDescriptor* WritableSegment(SInt32 segment, OSErr* err) {
  *err = noErr;
  if (segment < 1 || segment > SInt32(DataFile().segments.size()))
    return *err = kErrBadSegment, nullptr;
  DataSegmentDescriptor& d = *DataSegmentForUpdate(segment);
  if (!d.openFile) return *err = kErrBadSegment, nullptr;
  if (d.readOnly) return *err = wrPermErr, nullptr;
  return &d;
}

// `beforeRetry` takes again the file's own bytes the write carries (see
// WriteFileAtRetry).
OSErr WriteAt(SInt32 segment, SInt64 position, const UInt8* bytes, SInt32 count,
              const std::function<OSErr()>& beforeRetry = {}) {
  OSErr err = noErr;
  DataSegmentDescriptor* d = WritableSegment(segment, &err);
  if (!d) return err;
  err = beforeRetry ? WriteFileAtRetry(d->openFile, position, bytes, count, beforeRetry)
                    : WriteFileAtRetry(d->openFile, position, bytes, count);
  if (err != noErr) {
    d->errorMark = true;
    return err;
  }
  NoteCacheDataWritten(count);
  return noErr;
}

[[nodiscard]] OSErr SegmentSize(SInt32 segment, SInt64* size) {
  OSErr err = noErr;
  DataSegmentDescriptor* d = WritableSegment(segment, &err);
  return d ? FSGetForkSize(d->openFile, size) : err;
}

// The segment's bytes at [position, position + count) as the file holds them
// now; what lies past its end reads as zeros, as the file grown by a write
// there would hold.
[[nodiscard]] OSErr ReadFileBytes(SInt32 segment, SInt64 position, UInt8* buffer, SInt32 count) {
  SInt64 size = 0;
  if (OSErr err = SegmentSize(segment, &size)) return err;
  const SInt32 have = SInt32(std::clamp<SInt64>(size - position, 0, count));
  if (have > 0)
    if (OSErr err = ReadFileAtRetry(DataFile().segments[std::size_t(segment - 1)].openFile,
                                    position, buffer, have))
      return err;
  std::memset(buffer + have, 0, std::size_t(count - have));
  return noErr;
}

// The block may still be written from its bytes as they are now: same
// block at the same place and size, still dirty, no open step has changes
// in it, and either unchanged since the flush found it (change counts are
// never reused) or changed only by commits that are all durable already
// (the copy then carries them, and the journal replays them over it alike).
bool StillWritable(Copy& c) {
  Handle h = c.block;
  if (!IsCachePoolHandle(h) || !*h || !(GetCacheHandleFlags(h) & kCacheFlagDirty) ||
      GetCacheHandleAddress(h) != c.address || GetCacheHandleSize(h) != c.size ||
      CacheBlockInOpenStep(h))
    return false;
  const UInt32 now = GetCacheHandleChangeCount(h);
  if (now == c.changeCount) return true;
  if (DurableSequence() < LastCommittedSequence()) return false;
  c.changeCount = now;
  c.upTo = LastCommittedSequence();
  return true;
}

// Where the allocation a block alone owns ends: a write-behind block begins
// an allocation of its own, so the slack after it up to the segment's next
// allocation unit is its own too and may be written as zeros. Records never
// fill their last unit, so without that almost no two would follow each
// other. A block released since the flush found it owns nothing (and is not
// written).
SInt64 OwnedEnd(const Copy& c) {
  const SInt64 end = c.position + c.size;
  if (!IsCachePoolHandle(c.block) || !*c.block ||
      !(GetCacheHandleFlags(c.block) & kCacheFlagWriteBehind) ||
      c.segment > SInt32(DataFile().segments.size()))
    return end;
  const SInt64 unit = DataFile().segments[std::size_t(c.segment - 1)].blockSize;
  return (end + unit - 1) / unit * unit;
}

// Pages of the segments as the kernel caches them: a run that rewrites the
// file's bytes between its blocks rewrites whole pages, and never one that
// none of its blocks touches.
constexpr SInt64 kPageBytes = 4096;
SInt64 PageOf(SInt64 position) { return position / kPageBytes; }

// Copies the file's bytes read again at `start` into every part of the run's
// buffer that no block written in it covers.
void TakeFileBytesBetween(std::vector<UInt8>& buffer, const std::vector<UInt8>& file, SInt64 start,
                          const Copy* first, const Copy* last) {
  SInt64 at = start;
  const SInt64 end = start + SInt64(buffer.size());
  auto take = [&](SInt64 to) {
    if (to > at)
      std::memcpy(buffer.data() + (at - start), file.data() + (at - start), std::size_t(to - at));
  };
  for (const Copy* c = first; c != last; ++c) {
    if (!c->written) continue;
    take(c->position);
    at = std::max(at, c->position + c->size);
  }
  take(end);
}

// Writes the blocks in address order from one buffer used again and again.
// With the flush option set, blocks of a segment go out in runs of at most
// the batch size, one write each: blocks that follow each other (or a
// write-behind block's own slack) are joined as they are, and blocks close
// enough that the bytes between them lie in pages the run dirties anyway
// are joined over those bytes as the file holds them, read once before the
// run and whole pages at both ends. A block is copied into the buffer just
// before its run is written, with no yield in between; a block that can no
// longer be written as it is stays dirty for the next flush, and where its
// run carries no bytes of the file it splits the run.
[[nodiscard]] OSErr WriteCopies(std::vector<Copy>& copies, std::vector<UInt8>& buffer,
                                CacheFlushReport& report) {
  auto before = [](const Copy& a, const Copy& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.position < b.position;
  };
  // Blocks mostly become dirty in address order (new records): no sort then.
  if (!std::is_sorted(copies.begin(), copies.end(), before))
    std::stable_sort(copies.begin(), copies.end(), before);
  for (std::size_t i = 0; i < copies.size();) {
    const Copy& head = copies[i];
    const SInt32 segment = head.segment;
    std::size_t j = i + 1;
    SInt64 runEnd = head.position + head.size, owned = OwnedEnd(head);
    bool fileBytes = false;
    for (; gSettings.flushOption && j < copies.size(); ++j) {
      const Copy& c = copies[j];
      if (c.segment != segment || c.position < runEnd ||
          c.position + c.size - head.position > kFlushBatchBytes)
        break;
      if (c.position != runEnd && c.position != owned) {
        if (PageOf(c.position) > PageOf(runEnd - 1) + 1) break;
        fileBytes = true;
      }
      runEnd = c.position + c.size;
      owned = OwnedEnd(c);
    }
    SInt64 start = head.position, end = runEnd;
    if (fileBytes) {
      SInt64 size = 0;
      if (OSErr err = SegmentSize(segment, &size)) return err;
      start = PageOf(start) * kPageBytes;
      end = std::max(runEnd, std::min((PageOf(runEnd - 1) + 1) * kPageBytes, size));
      buffer.resize(std::size_t(end - start));
      if (OSErr err = ReadFileBytes(segment, start, buffer.data(), SInt32(end - start))) return err;
    } else {
      buffer.assign(std::size_t(end - start), 0);
    }
    // Between the read and a retry of the write other processes may write
    // to the file: the retry takes the file's bytes again.
    std::vector<UInt8> again;
    auto takeFileAgain = [&]() -> OSErr {
      again.resize(buffer.size());
      if (OSErr err = ReadFileBytes(segment, start, again.data(), SInt32(again.size()))) return err;
      TakeFileBytesBetween(buffer, again, start, &copies[i], &copies[0] + j);
      return noErr;
    };
    auto write = [&](SInt64 from, SInt64 to) -> OSErr {
      OSErr err = WriteAt(segment, from, buffer.data() + (from - start), SInt32(to - from),
                          fileBytes ? std::function<OSErr()>(takeFileAgain) : nullptr);
      if (err != noErr) return err;
      ++report.writes;
      report.bytesWritten += to - from;
      EngineYield();
      return noErr;
    };
    SInt64 pieceStart = -1, pieceEnd = 0;
    for (std::size_t k = i; k < j; ++k) {
      Copy& c = copies[k];
      if (!StillWritable(c)) {
        ++report.blocksSkipped;
        if (!fileBytes && pieceStart >= 0) {
          if (OSErr err = write(pieceStart, pieceEnd)) return err;
          pieceStart = -1;
        }
        continue;
      }
      std::memcpy(buffer.data() + (c.position - start), *c.block, std::size_t(c.size));
      c.written = true;
      if (pieceStart < 0) pieceStart = c.position;
      pieceEnd = c.position + c.size;
    }
    if (pieceStart >= 0)
      if (OSErr err = fileBytes ? write(start, end) : write(pieceStart, pieceEnd)) return err;
    i = j;
  }
  buffer.clear();
  return noErr;
}

// The flush's one write buffer, kept between flushes up to a batch's size.
std::vector<UInt8>& FlushBuffer() {
  static std::vector<UInt8> buffer;
  return buffer;
}
void ReleaseFlushBuffer(std::vector<UInt8>& buffer) {
  buffer.clear();
  // A run rounded to whole pages may pass the batch size by a page at each end.
  if (buffer.capacity() > std::size_t(kFlushBatchBytes + 2 * kPageBytes))
    std::vector<UInt8>().swap(buffer);
}

}  // namespace

CacheFlushHooks& FlushHooks() { return gHooks; }
CacheSettingsState& CacheSettings() { return gSettings; }
CacheFlushState& FlushState() { return gState; }

void NoteCacheDataWritten(SInt32 count) {
  gState.bytesWritten += count;
  gState.dataWrittenMark = 1;
}

void NoteDataChanged() {
  gState.dirty = 1;
  gState.dataModificationStamp = TickCount();
}

UInt32 CacheFlushIntervalTicks() {
  const SInt64 ticks = SInt64(gState.timing.intervalMinutes) * 3600;
  return UInt32(std::clamp<SInt64>(ticks, kMinimumFlushIntervalTicks, 0x7FFFFFFF));
}

OSErr FlushCache(CacheFlushReport* reportOut) {
  CacheFlushReport local;
  CacheFlushReport& report = reportOut ? *reportOut : local;
  report = CacheFlushReport{};
  // One flush at a time; a caller that wants its changes written waits for
  // the running one and then runs its own.
  while (gState.running || gState.held) EngineDelayTicks(1);
  return FlushCacheNow(&report);
}

OSErr FlushCacheNow(CacheFlushReport* reportOut) {
  CacheFlushReport local;
  CacheFlushReport& report = reportOut ? *reportOut : local;
  report = CacheFlushReport{};
  if (gState.running) return Result(noErr);
  if (!DataFile().open || DataFile().segments.empty() || DataFile().segments[0].readOnly)
    return Result(noErr);
  gState.running = true;
  auto& hooks = FlushHooks();
  if (hooks.setFlushInProgress) hooks.setFlushInProgress(1);
  struct Done {
    ~Done() {
      gState.dirtyBytesLeft = CachePoolDirtyBytes();
      gState.running = false;
      if (FlushHooks().setFlushInProgress) FlushHooks().setFlushInProgress(0);
    }
  } done;

  // The write rule: nothing reaches a segment before the journal holds it.
  // Without a journal the data file's own structures are written with the
  // blocks (below).
  CommitDataFileStructures();
  if (OSErr err = SyncCacheJournal()) return Result(err);
  const UInt64 upTo = LastCommittedSequence();

  // The dirty blocks go out in rounds of a bounded number, each made durable
  // and noted written before the next is taken, so the flush's memory does
  // not grow with the dirty blocks. The walk keeps its place while blocks
  // leave the list. What was committed while an earlier round yielded is
  // made durable before the next round copies the blocks that carry it.
  std::vector<Copy> copies;
  const SInt32 roundBlocks = std::max<SInt32>(1, gSettings.flushRoundBlocks);
  copies.reserve(std::size_t(std::min<SInt32>(CountDirtyCacheBlocks(), roundBlocks)));
  auto takeRound = [&]() -> OSErr {
    copies.clear();
    if (OSErr err = SyncCacheJournal()) return err;
    const UInt64 roundUpTo = LastCommittedSequence();
    for (Handle h; SInt32(copies.size()) < roundBlocks && (h = CachePoolNextInDirtyWalk());) {
      const SInt32 address = GetCacheHandleAddress(h);
      // A block with no place in the file has nothing in the journal either;
      // one inside an open step holds bytes that are not committed.
      if (address < 0) {
        ++report.blocksSkipped;
        continue;
      }
      if (CacheBlockInOpenStep(h)) {
        ++report.blocksSkipped;
        ++report.blocksInOpenSteps;
        continue;
      }
      copies.push_back(Copy{h, GetCacheHandleChangeCount(h), address, SInt32(GetCacheHandleSize(h)),
                            SegmentOfAddress(address), OffsetOfAddress(address), roundUpTo});
    }
    return noErr;
  };
  CachePoolBeginDirtyWalk();
  if (OSErr err = takeRound()) return Result(err);
  const bool overlayDue =
      std::any_of(PendingDataFileChanges().begin(), PendingDataFileChanges().end(),
                  [upTo](const DataFileOverlayWrite& w) { return w.sequence <= upTo; });
  gState.dataWrittenMark = 0;
  const bool structuresDirect = !CacheJournalIsOpen();

  if (!copies.empty() || overlayDue || structuresDirect) {
    // The word goes back to what it was, unless that was an earlier flush's
    // own mark left by a failed write.
    UInt8 oldState = DataFile().header[4];
    SInt16 oldValue = SInt16(UInt16(DataFile().header[6]) << 8 | DataFile().header[7]);
    if (oldState >= 5 && oldState <= 7) oldState = 0, oldValue = 0;
    if (OSErr err = SetDataFileState(5, 0)) return Result(err);
    // Blocks go first in address order, then the pending writes outside
    // blocks in commit order, as they stand after the blocks' yields (each
    // copied before its write, since a retry may yield while the list
    // changes).
    std::vector<UInt8>& buffer = FlushBuffer();
    OSErr err = noErr;
    // A block released meanwhile has no entry to clean; a block that
    // changed meanwhile stays dirty; a block skipped keeps what it owes.
    // A round is noted only once its blocks are durable in the segments.
    while (err == noErr && !copies.empty()) {
      err = WriteCopies(copies, buffer, report);
      if (err == noErr) err = FlushVolumes();
      if (err != noErr) break;
      for (Copy& c : copies) {
        if (!c.written) continue;
        NoteCacheBlockWritten(c.block, c.changeCount, c.upTo);
        ++report.blocksWritten;
      }
      err = takeRound();
    }
    // The walk goes on by order of arrival, so writes added or dropped in a
    // yield move no other under it.
    UInt64 next = 0;
    for (auto it = PendingDataFileChanges().Next(next);
         err == noErr && it != PendingDataFileChanges().end();
         it = PendingDataFileChanges().Next(next)) {
      next = it.At() + 1;
      const DataFileOverlayWrite& w = *it;
      if (w.sequence > upTo) continue;
      buffer.assign(w.bytes.begin(), w.bytes.end());
      // A segment table captured before the generation last moved carries
      // the older one: the file keeps the current.
      PatchDataFileGeneration(SegmentOfAddress(w.blockAddress),
                              OffsetOfAddress(w.blockAddress) + w.offset, buffer.data(),
                              SInt32(buffer.size()));
      err = WriteAt(SegmentOfAddress(w.blockAddress), OffsetOfAddress(w.blockAddress) + w.offset,
                    buffer.data(), SInt32(buffer.size()));
      ++report.writes;
      report.bytesWritten += SInt64(buffer.size());
    }
    ReleaseFlushBuffer(buffer);
    if (err == noErr && structuresDirect) {
      err = FlushDataFileAllocation();
      const UInt8* changed = DataFile().tableHeadersChanged;
      if (err == noErr && (changed[0] || changed[1])) err = WriteDataFileTableHeaders();
    }
    if (err == noErr) err = FlushVolumes();
    // A failure leaves state 5: the opening then replays the journal.
    if (err != noErr) return Result(err);
    // Every commit the checkpoint covers is durable in the segments: only
    // now may the data file say it is past the journal's generation (the
    // state word's flush makes both durable), and only after that does the
    // journal name the new one. A crash in between leaves a file one
    // generation ahead of its journal, which its replay accepts.
    if ((err = AdvanceDataFileGeneration()) != noErr) return Result(err);
    if ((err = SetDataFileState(oldState, oldValue)) != noErr) return Result(err);
    DropDataFileChangesUpTo(upTo);
  }

  // The checkpoint covers the commits whose bytes are all in the segments
  // now; the journal starts again only when that is every commit.
  const UInt64 oldest = OldestUnwrittenCommit();
  const UInt64 covered = oldest <= upTo ? oldest - 1 : upTo;
  const bool truncate = covered == upTo && LastCommittedSequence() == upTo;
  if (OSErr err = WriteJournalCheckpoint(covered, truncate)) return Result(err);
  report.journalTruncated = truncate && CacheJournalIsOpen();
  gState.timing.lastFlushTick = TickCount();
  gState.pending = 0;
  gState.dirty = CountDirtyCacheBlocks() > 0 || !PendingDataFileChanges().empty();
  return Result(noErr);
}

bool CacheFlushRunning() { return gState.running; }

OSErr RequestCacheFlush(SInt16 flag) {
  auto& hooks = FlushHooks();
  if (flag == 0) {
    gState.pending = 1;
    if (hooks.wakeFlushProcess) hooks.wakeFlushProcess();
    return Result(noErr);
  }
  // The caller counts as the flush process for the call (lock bits and
  // holds let it through).
  SInt16 saved = 0;
  const bool exchange = hooks.exchangeFlushProcessNumber && hooks.currentProcessNumber;
  if (exchange) saved = hooks.exchangeFlushProcessNumber(hooks.currentProcessNumber());
  OSErr err = FlushCache();
  if (exchange) hooks.exchangeFlushProcessNumber(saved);
  return Result(err);
}

bool CheckpointDue() {
  if (!CachePoolIsSetUp() || gState.running) return false;
  const std::size_t share = CachePoolHighLimit() / kCheckpointDirtyShareDivisor;
  return CachePoolDirtyBytes() >= gState.dirtyBytesLeft + share;
}

void CheckpointWhenDue(bool mayRunHere) {
  if (!CheckpointDue()) return;
  if (gHooks.wakeFlushProcess) {
    IgnoreError(RequestCacheFlush(0), "waking the flush process has no failure of its own");
  } else if (mayRunHere && !gState.held) {
    IgnoreError(RequestCacheFlush(1),
                "the commits are durable; blocks a checkpoint could not write stay dirty");
  }
}

OSErr CheckpointAndCloseDataFile() {
  // The quit closes the file while flushes are still held: only a running
  // flush is waited for.
  while (gState.running) EngineDelayTicks(1);
  const OSErr flushed = FlushCacheNow();
  const OSErr closed = CloseDataSegments();
  return Result(flushed != noErr ? flushed : closed);
}

void CacheFlushPass() {
  const UInt32 now = TickCount();
  // Tick arithmetic modulo 2^32: the difference is what counts.
  const bool due = UInt32(now - gState.timing.lastFlushTick) > CacheFlushIntervalTicks();
  if (gState.pending || (due && (gState.dirty || CountDirtyCacheBlocks() > 0))) {
    if (FlushCache() != noErr) gState.pending = 1;  // tried again next pass
  } else if (due) {
    gState.timing.lastFlushTick = now;
  }
  if (auto rule = FlushHooks().backupStartRule) rule();
}

void CacheFlushProcess() {
  while (!gState.stop) {
    CacheFlushPass();
    if (gState.stop) break;
    EngineDelayTicks(kCacheFlushSleepTicks);
  }
}

namespace engine_cache {
void ResetForTests() {
  FlushHooks() = CacheFlushHooks{};
  CacheSettings() = CacheSettingsState{};
  FlushState() = CacheFlushState{};
}
}  // namespace engine_cache
