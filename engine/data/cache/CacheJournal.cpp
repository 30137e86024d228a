#include "engine/data/cache/CacheJournal.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/Crc32c.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"

namespace {

using platform::WriteBE16;
using platform::WriteBE32;
using platform::WriteBE64;

struct Range {
  Handle block;  // null for a change outside the cache
  SInt32 offset;
  SInt32 length;
  std::vector<UInt8> bytes;  // the bytes of a change outside the cache
  SInt32 address;            // its block address
};

struct Step {
  std::vector<Range> ranges;
};

struct Journal {
  bool open = false;
  FSRef ref;
  SInt16 file = 0;
  SInt64 fileEnd = 0;         // bytes written to the file
  std::vector<UInt8> buffer;  // records not yet written
  UInt64 nextSequence = 1;
  UInt64 bufferedUpTo = 0;  // last sequence in the buffer or the file
  UInt64 durableUpTo = 0;
  SInt64 syncs = 0;
  UInt64 epoch = 0;             // seeds every record's CRC: records of an earlier epoch fail it
  UInt32 seed = 0;              // the CRC of the epoch
  SInt64 reserved = 0;          // the file's size: room set aside for records
  bool needFullSync = false;    // the size changed since the last sync
  std::map<void*, Step> steps;  // by process context
  std::vector<DataFileOverlayWrite> overlay;
  std::vector<FSRef> recordedSegments;  // as the last segments record names them
};

Journal gJournal;
// The step that captured writes go to; null means the running process's.
void* gStepKeyOverride = nullptr;
JournalPreSyncHook gPreSync = nullptr;

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

void* RunningProcessKey() {
  return gStepKeyOverride ? gStepKeyOverride : platform::gProcessGlobals.processContext;
}

OSErr InterceptWrite(SInt32 address, const void* data, SInt32 count) {
  NoteDataFileChange(address, 0, data, count);
  return noErr;
}

// The data file's own structures that change beside the blocks (allocation
// bitmaps, page tables, the segment table, the table headers) join the step
// as changes outside the cache instead of being written at once.
void CaptureDataFileStructures() {
  if (!gDataFile.open) return;
  SetDataWriteInterceptor(InterceptWrite);
  FlushDataFileAllocation();
  if (gDataFile.tableHeadersChanged[0] || gDataFile.tableHeadersChanged[1])
    WriteDataFileTableHeaders();
  SetDataWriteInterceptor(nullptr);
}

// Appends one record to the buffer.
void AppendRecord(SInt16 type, UInt64 sequence, const std::vector<UInt8>& payload) {
  std::vector<UInt8>& b = gJournal.buffer;
  const std::size_t start = b.size();
  const std::size_t length = kJournalRecordOverhead + payload.size();
  b.resize(start + length);
  UInt8* r = b.data() + start;
  WriteBE32(r, UInt32(length));
  WriteBE16(r + 4, UInt16(type));
  WriteBE16(r + 6, 0);
  WriteBE64(r + 8, sequence);
  if (!payload.empty()) std::memcpy(r + 16, payload.data(), payload.size());
  WriteBE32(r + length - 4, Crc32c(r, length - 4, gJournal.seed));
}

std::vector<UInt8> SegmentPayload() {
  gJournal.recordedSegments.clear();
  for (const DataSegmentDescriptor& d : gDataFile.segments)
    gJournal.recordedSegments.push_back(d.file);
  std::vector<UInt8> p(4);
  WriteBE32(p.data(), UInt32(gDataFile.segments.size()));
  for (const DataSegmentDescriptor& d : gDataFile.segments) {
    const std::string path = FSRefGetColonPath(d.file);
    const std::size_t at = p.size();
    p.resize(at + 2 + path.size());
    WriteBE16(p.data() + at, UInt16(path.size()));
    std::memcpy(p.data() + at + 2, path.data(), path.size());
  }
  return p;
}

void SetEpoch(UInt64 epoch) {
  gJournal.epoch = epoch;
  gJournal.seed = JournalEpochSeed(epoch);
}

OSErr WriteHead(UInt64 checkpointSequence) {
  UInt8 head[kJournalHeadSize] = {};
  WriteBE32(head, kJournalMagic);
  WriteBE16(head + 4, UInt16(kJournalVersion));
  WriteBE64(head + 8, checkpointSequence);
  WriteBE64(head + 16, gJournal.epoch);
  WriteBE32(head + 28, Crc32c(head, 28));
  SInt32 actual = 0;
  return FSWriteFork(gJournal.file, fsFromStart, 0, kJournalHeadSize, head, &actual);
}

// Writes the buffer at the end of the records, followed by a zero length
// word that marks their end; the durable mark moves only on sync. The file
// grows by whole steps of room so that most syncs need no size change.
OSErr WriteBuffer() {
  Journal& j = gJournal;
  if (j.buffer.empty()) return noErr;
  const std::size_t records = j.buffer.size();
  const SInt64 end = j.fileEnd + SInt64(records) + 4;
  if (end > j.reserved) {
    const SInt64 room = (end + kJournalRoomStep - 1) / kJournalRoomStep * kJournalRoomStep;
    if (OSErr err = FSSetForkSize(j.file, fsFromStart, room)) return err;
    j.reserved = room;
    j.needFullSync = true;
  }
  j.buffer.insert(j.buffer.end(), 4, 0);
  SInt32 actual = 0;
  OSErr err = FSWriteFork(j.file, fsFromStart, j.fileEnd, SInt32(j.buffer.size()), j.buffer.data(),
                          &actual);
  j.buffer.resize(records);
  // On failure what was cut off is written whole at the same place next
  // time: a partial record is never followed by a good one.
  if (err != noErr) return err;
  j.fileEnd += SInt64(records);
  j.buffer.clear();
  return noErr;
}

OSErr SyncFile() {
  Journal& j = gJournal;
  OSErr err = j.needFullSync ? FSFlushFork(j.file) : FSFlushForkData(j.file);
  if (err == noErr) {
    j.needFullSync = false;
    ++j.syncs;
  }
  return err;
}

// Starts the file afresh: head, segment list, and a checkpoint record when
// sequence is not 0. Durable when it returns.
// The file keeps its room; a new epoch makes whatever follows the new
// records unreadable.
OSErr ResetFile(UInt64 checkpointSequence) {
  Journal& j = gJournal;
  j.buffer.clear();
  SetEpoch(j.epoch + 1);
  if (OSErr err = WriteHead(checkpointSequence)) return err;
  j.fileEnd = kJournalHeadSize;
  AppendRecord(kJournalSegments, checkpointSequence, SegmentPayload());
  if (checkpointSequence) AppendRecord(kJournalCheckpoint, checkpointSequence, {});
  if (OSErr err = WriteBuffer()) return err;
  return SyncFile();
}

}  // namespace

OSErr JournalFileFor(const FSRef& dataFile, FSRef* journal) {
  std::string name = FSRefGetName(dataFile);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  name += ".Q7W";
  FSRef parent;
  if (OSErr err = FSGetParentRef(dataFile, &parent)) return err;
  return FSMakeChildRef(parent, name, journal);
}

OSErr OpenCacheJournal(const FSRef& dataFile) {
  if (gJournal.open) CloseCacheJournal(false);
  Journal& j = gJournal;
  FSRef ref;
  if (OSErr err = JournalFileFor(dataFile, &ref)) return Result(err);
  if (FSRefExists(ref) != noErr)
    if (OSErr err = FSCreateFile(ref, 'Q706', kJournalFileType)) return Result(err);
  SInt16 file = 0;
  if (OSErr err = FSOpenFork(ref, fsRdWrPerm, &file)) return Result(err);
  // The next epoch follows the file's own, or the clock when it has none,
  // so records left in the file never pass for new ones.
  UInt8 head[kJournalHeadSize] = {};
  SInt32 got = 0;
  SInt64 size = 0;
  FSGetForkSize(file, &size);
  UInt64 epoch = 0;
  if (FSReadFork(file, fsFromStart, 0, kJournalHeadSize, head, &got) == noErr &&
      platform::ReadBE32(head) == UInt32(kJournalMagic) &&
      platform::ReadBE32(head + 28) == Crc32c(head, 28))
    epoch = platform::ReadBE64(head + 16);
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  j = Journal{};
  j.ref = ref;
  j.file = file;
  j.open = true;
  j.reserved = size;
  j.needFullSync = true;
  SetEpoch(std::max(epoch, UInt64(seconds) << 20));
  SetDataFileCloseHook([] { CloseCacheJournal(false); });
  // When clean memory runs out, the allocating process checkpoints itself.
  // A flush that needs memory itself must not wait for itself.
  SetCacheCheckpointCall(
      [] { return CacheFlushRunning() ? OSErr(memFullErr) : RequestCacheFlush(1); });
  if (OSErr err = ResetFile(0)) {
    FSCloseFork(file);
    j = Journal{};
    return Result(err);
  }
  return Result(noErr);
}

OSErr CloseCacheJournal(bool remove) {
  Journal& j = gJournal;
  if (!j.open) return Result(noErr);
  SetDataFileCloseHook(nullptr);
  SetCacheCheckpointCall(nullptr);
  OSErr err = FSCloseFork(j.file);
  if (remove && err == noErr) err = FSDeleteObject(j.ref);
  // Steps and the overlay belong to the journal's data file.
  j = Journal{};
  return Result(err);
}

bool CacheJournalIsOpen() { return gJournal.open; }

OSErr NoteJournalSegmentsChanged() {
  if (!gJournal.open) return Result(noErr);
  AppendRecord(kJournalSegments, gJournal.bufferedUpTo, SegmentPayload());
  return Result(SyncCacheJournal());
}

void NoteCacheChange(Handle h, SInt32 offset, SInt32 length) {
  if (!h || length <= 0 || offset < 0) return;
  MarkCacheHandleDirty(h);
  Step& step = gJournal.steps[RunningProcessKey()];
  // Neighbouring or overlapping notes of one block make one range.
  for (Range& r : step.ranges) {
    if (r.block != h) continue;
    if (offset <= r.offset + r.length && r.offset <= offset + length) {
      const SInt32 end = std::max(r.offset + r.length, offset + length);
      r.offset = std::min(r.offset, offset);
      r.length = end - r.offset;
      return;
    }
  }
  step.ranges.push_back(Range{h, offset, length, {}, -1});
}

void NoteDataFileChange(SInt32 blockAddress, SInt32 offset, const void* data, SInt32 length) {
  if (length <= 0) return;
  const UInt8* p = static_cast<const UInt8*>(data);
  gJournal.steps[RunningProcessKey()].ranges.push_back(
      Range{nullptr, offset, length, std::vector<UInt8>(p, p + length), blockAddress});
}

UInt64 CommitEngineStep() {
  Journal& j = gJournal;
  if (j.open) CaptureDataFileStructures();
  auto it = j.steps.find(RunningProcessKey());
  if (it == j.steps.end()) return 0;
  Step step = std::move(it->second);
  j.steps.erase(it);
  const UInt64 sequence = j.nextSequence++;
  std::vector<UInt8> payload(4);
  SInt32 count = 0;
  for (Range& r : step.ranges) {
    const UInt8* bytes = r.bytes.data();
    SInt32 address = r.address;
    SInt32 length = r.length;
    if (r.block) {
      // The block may have shrunk or been released since the note.
      if (!*r.block) continue;
      const SInt32 size = SInt32(GetCacheHandleSize(r.block));
      if (r.offset >= size) continue;
      length = std::min(length, size - r.offset);
      bytes = reinterpret_cast<const UInt8*>(*r.block) + r.offset;
      address = GetCacheHandleAddress(r.block);
      if (address < 0) continue;  // not placed in the file yet: nothing to replay
    } else {
      j.overlay.push_back(DataFileOverlayWrite{r.address, r.offset, r.bytes, sequence});
    }
    const std::size_t at = payload.size();
    payload.resize(at + 12 + std::size_t(length));
    WriteBE32(payload.data() + at, UInt32(address));
    WriteBE32(payload.data() + at + 4, UInt32(r.offset));
    WriteBE32(payload.data() + at + 8, UInt32(length));
    std::memcpy(payload.data() + at + 12, bytes, std::size_t(length));
    ++count;
  }
  WriteBE32(payload.data(), UInt32(count));
  if (count > 0) NoteDataChanged();
  if (j.open && count > 0) {
    // A segment added or removed since the last segments record: recovery
    // must know the new list before it meets addresses in it.
    bool same = j.recordedSegments.size() == gDataFile.segments.size();
    for (std::size_t i = 0; same && i < gDataFile.segments.size(); ++i)
      same = j.recordedSegments[i] == gDataFile.segments[i].file;
    if (!same) AppendRecord(kJournalSegments, j.bufferedUpTo, SegmentPayload());
    AppendRecord(kJournalCommit, sequence, payload);
    j.bufferedUpTo = sequence;
  } else if (!j.open) {
    // Without a journal, durability comes only from the flush.
    j.bufferedUpTo = j.durableUpTo = sequence;
  }
  return sequence;
}

UInt64 CommitDataFileStructures() {
  if (!gJournal.open) return 0;
  gStepKeyOverride = &gJournal;
  const UInt64 sequence = CommitEngineStep();
  gStepKeyOverride = nullptr;
  return sequence;
}

void AbandonEngineStep() { gJournal.steps.erase(RunningProcessKey()); }

bool CacheBlockInOpenStep(Handle h) {
  for (const auto& [key, step] : gJournal.steps)
    for (const Range& r : step.ranges)
      if (r.block == h) return true;
  return false;
}

OSErr SyncCacheJournal() {
  Journal& j = gJournal;
  if (!j.open || (j.durableUpTo >= j.bufferedUpTo && j.buffer.empty())) return noErr;
  const UInt64 upTo = j.bufferedUpTo;
  if (gPreSync)
    if (OSErr err = gPreSync()) return Result(err);
  if (OSErr err = WriteBuffer()) return Result(err);
  if (OSErr err = SyncFile()) return Result(err);
  j.durableUpTo = std::max(j.durableUpTo, upTo);
  return noErr;
}

void SetJournalPreSyncHook(JournalPreSyncHook hook) { gPreSync = hook; }

OSErr WaitForDurableCommit(UInt64 sequence) {
  if (sequence <= gJournal.durableUpTo) return noErr;
  return SyncCacheJournal();
}

UInt64 LastCommittedSequence() { return gJournal.nextSequence - 1; }
UInt64 DurableSequence() { return gJournal.durableUpTo; }
SInt64 JournalSyncCount() { return gJournal.syncs; }

const std::vector<DataFileOverlayWrite>& PendingDataFileChanges() { return gJournal.overlay; }

void DropDataFileChangesUpTo(UInt64 sequence) {
  auto& o = gJournal.overlay;
  o.erase(
      std::remove_if(o.begin(), o.end(),
                     [sequence](const DataFileOverlayWrite& w) { return w.sequence <= sequence; }),
      o.end());
}

OSErr WriteJournalCheckpoint(UInt64 sequence, bool truncate) {
  Journal& j = gJournal;
  if (!j.open) return noErr;
  if (truncate && j.bufferedUpTo <= sequence && j.buffer.empty())
    return Result(ResetFile(sequence));
  AppendRecord(kJournalCheckpoint, sequence, {});
  j.bufferedUpTo = std::max(j.bufferedUpTo, sequence);
  if (OSErr err = WriteBuffer()) return Result(err);
  if (OSErr err = SyncFile()) return Result(err);
  j.durableUpTo = std::max(j.durableUpTo, j.bufferedUpTo);
  return noErr;
}

SInt64 JournalFileSize() { return gJournal.fileEnd; }

UInt32 JournalEpochSeed(UInt64 epoch) {
  UInt8 bytes[8];
  WriteBE64(bytes, epoch);
  return Crc32c(bytes, 8);
}
