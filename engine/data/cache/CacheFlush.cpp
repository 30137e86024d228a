#include "engine/data/cache/CacheFlush.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheJournal.h"
#include "platform/Clock.h"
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

OSErr WriteAt(SInt32 segment, SInt64 position, const UInt8* bytes, SInt32 count) {
  if (segment < 1 || segment > SInt32(DataFile().segments.size())) return kErrBadSegment;
  DataSegmentDescriptor& d = *DataSegmentForUpdate(segment);
  if (!d.openFile) return kErrBadSegment;
  if (d.readOnly) return wrPermErr;
  OSErr err = WriteFileAtRetry(d.openFile, position, bytes, count);
  if (err != noErr) {
    d.errorMark = true;
    return err;
  }
  NoteCacheDataWritten(count);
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

// Writes the blocks in address order from one buffer used again and again.
// With the flush option set, blocks that follow each other in a segment go
// out as one write, up to the batch size. A block is copied into the buffer
// just before its batch is written, with no yield in between; a block that
// can no longer be written as it is stays dirty for the next flush.
[[nodiscard]] OSErr WriteCopies(std::vector<Copy>& copies, std::vector<UInt8>& buffer,
                                CacheFlushReport& report) {
  auto before = [](const Copy& a, const Copy& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.position < b.position;
  };
  // Blocks mostly become dirty in address order (new records): no sort then.
  if (!std::is_sorted(copies.begin(), copies.end(), before))
    std::stable_sort(copies.begin(), copies.end(), before);
  buffer.clear();
  SInt32 segment = 0;
  SInt64 start = 0;
  auto writeBatch = [&]() -> OSErr {
    if (buffer.empty()) return noErr;
    if (OSErr err = WriteAt(segment, start, buffer.data(), SInt32(buffer.size()))) return err;
    ++report.writes;
    report.bytesWritten += SInt64(buffer.size());
    buffer.clear();
    EngineYield();
    return noErr;
  };
  // Where the last block in the buffer ends, and where the allocation it
  // alone owns ends: a write-behind block begins an allocation of its own,
  // so the slack after it up to the segment's next allocation unit is its
  // own too, and a block that starts right there joins the batch with the
  // slack written as zeros. Records never fill their last unit, so without
  // that almost no two would share a write.
  SInt64 ownedEnd = 0;
  for (Copy& c : copies) {
    const SInt64 end = start + SInt64(buffer.size());
    const bool follows = c.position == end || (c.position == ownedEnd && c.position > end);
    if (!buffer.empty() && (!gSettings.flushOption || c.segment != segment || !follows ||
                            c.position - start + c.size > kFlushBatchBytes))
      if (OSErr err = writeBatch()) return err;
    if (!StillWritable(c)) {
      ++report.blocksSkipped;
      continue;
    }
    if (buffer.empty()) segment = c.segment, start = c.position;
    buffer.resize(std::size_t(c.position - start));  // the slack before it, zeros
    const UInt8* p = reinterpret_cast<const UInt8*>(*c.block);
    buffer.insert(buffer.end(), p, p + c.size);
    c.written = true;
    ownedEnd = c.position + c.size;
    if ((GetCacheHandleFlags(c.block) & kCacheFlagWriteBehind) &&
        c.segment <= SInt32(DataFile().segments.size())) {
      const SInt64 unit = DataFile().segments[std::size_t(c.segment - 1)].blockSize;
      ownedEnd = (ownedEnd + unit - 1) / unit * unit;
    }
  }
  return writeBatch();
}

// The flush's one write buffer, kept between flushes up to a batch's size.
std::vector<UInt8>& FlushBuffer() {
  static std::vector<UInt8> buffer;
  return buffer;
}
void ReleaseFlushBuffer(std::vector<UInt8>& buffer) {
  buffer.clear();
  if (buffer.capacity() > std::size_t(kFlushBatchBytes)) std::vector<UInt8>().swap(buffer);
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
