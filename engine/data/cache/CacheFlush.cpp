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

// Copies closer than this go out in one write, up to the batch size.
constexpr SInt64 kFlushBatchGap = 4096;
constexpr SInt64 kFlushBatchBytes = 1 << 20;

// Reads the current bytes of a span of a segment; past its end they read as
// zeros.
[[nodiscard]] OSErr ReadSpan(SInt32 segment, SInt64 position, UInt8* bytes, SInt32 count) {
  if (segment < 1 || segment > SInt32(DataFile().segments.size())) return kErrBadSegment;
  const DataSegmentDescriptor& d = DataFile().segments[std::size_t(segment - 1)];
  if (!d.openFile) return kErrBadSegment;
  OSErr err = ReadFileAtRetry(d.openFile, position, bytes, count);
  return err == eofErr ? OSErr(noErr) : err;
}

// A block as the flush took it.
struct Copy {
  Handle block;  // null for an overlay write
  UInt32 changeCount;
  SInt32 segment;
  SInt64 position;
  std::vector<UInt8> bytes;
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

// Writes the copies in address order. With the flush option set, copies
// that lie close together in one segment go out as one write: the bytes
// between them are read first and written back unchanged, within one call
// that does not yield, so no other process can change them meanwhile.
[[nodiscard]] OSErr WriteCopies(std::vector<Copy>& copies, CacheFlushReport& report) {
  std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.position < b.position;
  });
  std::vector<UInt8> batch;
  for (std::size_t i = 0; i < copies.size();) {
    std::size_t j = i + 1;
    SInt64 end = copies[i].position + SInt64(copies[i].bytes.size());
    bool gaps = false;
    if (gSettings.flushOption) {
      while (j < copies.size() && copies[j].segment == copies[i].segment &&
             copies[j].position >= end && copies[j].position - end <= kFlushBatchGap &&
             copies[j].position + SInt64(copies[j].bytes.size()) - copies[i].position <=
                 kFlushBatchBytes) {
        gaps = gaps || copies[j].position > end;
        end = copies[j].position + SInt64(copies[j].bytes.size());
        ++j;
      }
    }
    const UInt8* bytes = copies[i].bytes.data();
    const SInt64 count = end - copies[i].position;
    if (j > i + 1) {
      batch.assign(std::size_t(count), 0);
      if (gaps) {
        OSErr err = ReadSpan(copies[i].segment, copies[i].position, batch.data(), SInt32(count));
        if (err != noErr) return err;
      }
      for (std::size_t k = i; k < j; ++k)
        std::memcpy(batch.data() + (copies[k].position - copies[i].position),
                    copies[k].bytes.data(), copies[k].bytes.size());
      bytes = batch.data();
    }
    if (OSErr err = WriteAt(copies[i].segment, copies[i].position, bytes, SInt32(count)))
      return err;
    ++report.writes;
    report.bytesWritten += count;
    i = j;
    EngineYield();
  }
  return noErr;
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

  std::vector<Copy> copies;
  for (Handle h = CachePoolFirstBlock(); h; h = CachePoolNextBlock(h)) {
    if (!(GetCacheHandleFlags(h) & kCacheFlagDirty)) continue;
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
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    copies.push_back(Copy{h, GetCacheHandleChangeCount(h), SegmentOfAddress(address),
                          OffsetOfAddress(address),
                          std::vector<UInt8>(p, p + GetCacheHandleSize(h))});
  }
  const std::size_t blockCopies = copies.size();
  for (const DataFileOverlayWrite& w : PendingDataFileChanges()) {
    if (w.sequence > upTo) continue;
    copies.push_back(Copy{nullptr, 0, SegmentOfAddress(w.blockAddress),
                          OffsetOfAddress(w.blockAddress) + w.offset, w.bytes});
  }
  gState.dataWrittenMark = 0;
  const bool structuresDirect = !CacheJournalIsOpen();

  if (!copies.empty() || structuresDirect) {
    // The word goes back to what it was, unless that was an earlier flush's
    // own mark left by a failed write.
    UInt8 oldState = DataFile().header[4];
    SInt16 oldValue = SInt16(UInt16(DataFile().header[6]) << 8 | DataFile().header[7]);
    if (oldState >= 5 && oldState <= 7) oldState = 0, oldValue = 0;
    if (OSErr err = SetDataFileState(5, 0)) return Result(err);
    // Overlay writes keep their commit order among themselves: blocks go
    // first in address order, then the overlay in sequence order.
    std::vector<Copy> overlay(std::make_move_iterator(copies.begin() + SInt64(blockCopies)),
                              std::make_move_iterator(copies.end()));
    copies.resize(blockCopies);
    OSErr err = WriteCopies(copies, report);
    for (std::size_t k = 0; err == noErr && k < overlay.size(); ++k) {
      err = WriteAt(overlay[k].segment, overlay[k].position, overlay[k].bytes.data(),
                    SInt32(overlay[k].bytes.size()));
      ++report.writes;
      report.bytesWritten += SInt64(overlay[k].bytes.size());
    }
    if (err == noErr && structuresDirect) {
      err = FlushDataFileAllocation();
      const UInt8* changed = DataFile().tableHeadersChanged;
      if (err == noErr && (changed[0] || changed[1])) err = WriteDataFileTableHeaders();
    }
    if (err == noErr) err = FlushVolumes();
    // A failure leaves state 5: the opening then replays the journal.
    if (err != noErr) return Result(err);
    if ((err = SetDataFileState(oldState, oldValue)) != noErr) return Result(err);
    // A block released meanwhile has no entry to clean; a block that
    // changed meanwhile stays dirty.
    for (Copy& c : copies) NoteCacheBlockWritten(c.block, c.changeCount, upTo);
    report.blocksWritten = SInt32(copies.size());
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
