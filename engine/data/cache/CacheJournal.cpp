#include "engine/data/cache/CacheJournal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory_resource>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/Crc32c.h"
#include "platform/Assert.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/PausePoints.h"
#include "platform/ProcessGlobals.h"
#include "platform/SyncWorker.h"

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
  UInt64 floor = 0;          // oldest earlier commit these bytes carry (0 none)
  // The part of `bytes` the journal record needs (the rest is unchanged
  // since the last capture); the whole of them when length is -1.
  SInt32 changedFrom = 0;
  SInt32 changedLength = -1;
  // A captured structure's changed span: `bytes` holds only that span, and
  // the structure's pending write takes it (`length` is the structure's).
  bool span = false;
};

struct PendingFree {
  SInt32 address;
  SInt32 size;
};

struct Step {
  std::vector<Range> ranges;
  std::vector<PendingFree> frees;
};

// The open steps by process context. There are a handful at a time and one
// opens and commits for every saved record: a flat list, and a finished
// step's vectors are kept for the next one.
class StepList {
 public:
  using Entry = std::pair<void*, Step>;
  Step* Find(void* key) {
    for (Entry& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  Step& operator[](void* key) {
    if (Step* step = Find(key)) return *step;
    Step fresh;
    if (!spare_.empty()) {
      fresh = std::move(spare_.back());
      spare_.pop_back();
    }
    return entries_.emplace_back(key, std::move(fresh)).second;
  }
  // Removes the key's step and hands it over (empty when there is none).
  Step Take(void* key) {
    for (Entry& e : entries_)
      if (e.first == key) {
        Step step = std::move(e.second);
        e = std::move(entries_.back());
        entries_.pop_back();
        return step;
      }
    return Step{};
  }
  // A step that was taken and is done with: its vectors are kept.
  void Recycle(Step&& step) {
    step.ranges.clear();
    step.frees.clear();
    if (spare_.size() < 4) spare_.push_back(std::move(step));
  }
  void Erase(void* key) { Recycle(Take(key)); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::vector<Step> spare_;
};

// The nodes of the placed blocks that came out of address order.
std::pmr::unsynchronized_pool_resource& PlacedNodes() {
  static std::pmr::unsynchronized_pool_resource nodes;
  return nodes;
}

// The dirty blocks placed in the file, by PlaceKey. New records are placed
// at rising addresses: those go to the end of a sorted list, 16 bytes each
// and no node, and a block taken out leaves its key with no block until the
// list is compacted; the others go to a map. A key is in one or the other.
class PlacedBlocks {
 public:
  bool Empty() const { return removed_ == run_.size() && others_.empty(); }
  // The slot that holds the block placed at key (null there when the
  // block was taken out), or null when the key has none.
  Handle* Find(SInt64 key) {
    if (!run_.empty() && key <= run_.back().key) {
      // The entry asked for last, or the one after it: a step notes the
      // same address page for record after record, and a checkpoint takes
      // blocks out in address order and lets each go just after.
      for (std::size_t at = hint_; at < std::min(hint_ + 2, run_.size()); ++at)
        if (run_[at].key == key) {
          hint_ = at;
          return &run_[at].block;
        }
      auto it = std::lower_bound(run_.begin(), run_.end(), key,
                                 [](const Entry& e, SInt64 k) { return e.key < k; });
      if (it != run_.end() && it->key == key) {
        hint_ = std::size_t(it - run_.begin());
        return &it->block;
      }
    }
    if (others_.empty()) return nullptr;
    auto it = others_.find(key);
    return it == others_.end() ? nullptr : &it->second;
  }
  // Places h at a key that has no slot.
  void Add(SInt64 key, Handle h) {
    if (run_.empty() || run_.back().key < key)
      run_.push_back(Entry{key, h});
    else
      others_.emplace(key, h);
  }
  // Puts h in a slot that Find answered.
  void Fill(Handle* slot, Handle h) {
    if (!*slot) {
      // Only entries of the list are ever empty.
      --removed_;
      const std::size_t at = std::size_t(reinterpret_cast<const char*>(slot) -
                                         reinterpret_cast<const char*>(run_.data())) /
                             sizeof(Entry);
      front_ = std::min(front_, at);
    }
    *slot = h;
  }
  // Takes h out of its key (nothing when another block holds it). A
  // checkpoint takes blocks out in address order: the first one still in
  // the list is tried before a search.
  void Remove(SInt64 key, Handle h) {
    Handle* slot = nullptr;
    if (front_ < run_.size() && run_[front_].key == key) {
      hint_ = front_;  // the block's release looks it up again next
      slot = &run_[front_].block;
    } else {
      slot = Find(key);
    }
    if (!slot || *slot != h) return;
    if (InRun(slot)) {
      *slot = nullptr;
      ++removed_;
      while (front_ < run_.size() && !run_[front_].block) ++front_;
    } else {
      others_.erase(key);
    }
    if (Empty()) {
      Clear();
    } else if (removed_ > run_.size() / 2 && run_.size() >= 4096) {
      std::erase_if(run_, [](const Entry& e) { return e.block == nullptr; });
      removed_ = front_ = hint_ = 0;
    }
  }
  // Calls f(key, block) for the keys in [from, to) that hold a block.
  template <typename F>
  void ForEachIn(SInt64 from, SInt64 to, F f) const {
    for (auto it = std::lower_bound(run_.begin(), run_.end(), from,
                                    [](const Entry&e, SInt64 k) { return e.key < k; });
         it != run_.end() && it->key < to; ++it)
      if (it->block) f(it->key, it->block);
    for (auto it = others_.lower_bound(from); it != others_.end() && it->first < to; ++it)
      f(it->first, it->second);
  }
  // Forgets every block. The list keeps its room and the map's nodes stay
  // in their pool: a checkpoint empties them every time, and the inserts
  // after it would otherwise grow them again from nothing (and fault their
  // pages in again). Both are bounded by the pool's blocks.
  void Clear() {
    run_.clear();
    removed_ = front_ = hint_ = 0;
    others_.clear();
  }

 private:
  struct Entry {
    SInt64 key;
    Handle block;
  };
  bool InRun(const Handle* slot) const {
    return !run_.empty() && slot >= &run_.front().block && slot <= &run_.back().block;
  }
  std::vector<Entry> run_;
  std::size_t removed_ = 0;  // entries of run_ with no block
  std::size_t front_ = 0;    // every entry before it has no block
  std::size_t hint_ = 0;     // the entry Find answered last (any index: it is checked)
  std::pmr::map<SInt64, Handle> others_{&PlacedNodes()};
};

// The journal file.
struct Journal {
  bool open = false;
  FSRef ref;
  SInt16 file = 0;
  SInt64 fileEnd = 0;         // bytes written to the file
  std::vector<UInt8> buffer;  // records not yet written
  UInt64 bufferedUpTo = 0;    // last sequence in the buffer or the file
  UInt64 durableUpTo = 0;
  SInt64 syncs = 0;
  UInt64 epoch = 0;           // seeds every record's CRC: records of an earlier epoch fail it
  UInt32 seed = 0;            // the CRC of the epoch
  SInt64 reserved = 0;        // the file's size: room set aside for records
  bool needFullSync = false;  // the size changed since the last sync
  UInt32 sizeChanges = 0;     // times needFullSync was set
  std::vector<FSRef> recordedSegments;  // as the last segments record names them
  // The data file's segmentListStamp when the list was last found to be
  // recordedSegments (0: never).
  UInt64 recordedStamp = 0;
  // What was written since the last sync that succeeded, kept so that a
  // failed sync is followed by the same bytes written again: after a failed
  // fsync the kernel may have dropped them while marking them clean, and a
  // second fsync would answer noErr without writing them.
  std::vector<UInt8> unsynced;                 // the records from unsyncedFrom on
  SInt64 unsyncedFrom = -1;                    // -1: no record written since the last sync
  bool headUnsynced = false;                   // the head too
  UInt64 headSequence = 0;                     // the checkpoint sequence the head holds
  bool syncFailed = false;                     // the next sync writes everything above first
  UInt8 identity[kDataFileIdentitySize] = {};  // the data file's, in the head
  // The data file's generation as the journal names it durably (its head or
  // last checkpoint record), and as the head last written names it.
  UInt32 generation = 0;
  UInt32 headGeneration = 0;
  bool ofOpenDataFile = false;  // opened for the open data file (its segment 1)
  // The sync running on the platform's sync thread (0: none) and what it
  // covers: the commits up to flightUpTo, the file's bytes up to flightEnd.
  // Meanwhile commits go on being buffered and written after them.
  ForkSyncTicket flight = 0;
  UInt64 flightUpTo = 0;
  SInt64 flightEnd = 0;
  UInt32 flightSizeChanges = 0;
  // A wait took the result of the last sync before the end of the main
  // loop's pass (WaitForDurableCommit): the next one is started by the
  // pass's end (PollCacheJournalSync), with every commit of the pass.
  bool gatherUntilPoll = false;
};

// What the cache owes the open data file, with or without a journal.
struct Owed {
  UInt64 nextSequence = 1;
  StepList steps;                            // by process context
  std::vector<std::pair<void*, int>> depth;  // open EngineStep scopes by process context
  std::map<void*, UInt64> lastCommit;
  DataFileOverlay overlay;
  // Dirty blocks placed in the file, by segment and position; entries are
  // checked against the block before use. (Each dirty block keeps the
  // oldest commit of it not yet in its segment beside it in the pool.)
  PlacedBlocks placed;
  SInt32 largestPlaced = 0;
  UInt32 generation = 0;  // of the pool whose handles these are
  // The data file structures as last captured, by address: a capture
  // journals only the bytes that differ.
  std::map<SInt32, std::vector<UInt8>> captured;
  SInt32 largestCaptured = 0;  // the longest captured structure
  // The images captured last (a commit captures the same two or three
  // again): forgotten whenever an image is dropped.
  struct RecentImage {
    SInt32 address = -1;
    std::vector<UInt8>* image = nullptr;
  };
  RecentImage recent[4];
  std::size_t nextRecent = 0;
  std::vector<UInt8>& CapturedImage(SInt32 address) {
    for (const RecentImage& r : recent)
      if (r.image && r.address == address) return *r.image;
    std::vector<UInt8>& image = captured[address];
    recent[nextRecent] = RecentImage{address, &image};
    nextRecent = (nextRecent + 1) % std::size(recent);
    return image;
  }
  void ForgetRecentImages() {
    for (RecentImage& r : recent) r = RecentImage{};
  }
};

Journal gJournal;
Owed gOwed;

// Byte vectors of captured structures whose pending write was replaced by a
// newer one, kept for the next capture: every commit captures the same few
// structures (allocation pages, table headers) again, and would otherwise
// make and drop a vector for each.
class SpareBytes {
 public:
  std::vector<UInt8> Take() {
    std::vector<UInt8> bytes;
    if (!spare_.empty()) {
      bytes.swap(spare_.back());
      spare_.pop_back();
    }
    return bytes;
  }
  std::vector<UInt8> Copy(const std::vector<UInt8>& from) {
    std::vector<UInt8> bytes = Take();
    bytes.assign(from.begin(), from.end());
    return bytes;
  }
  void GiveBack(std::vector<UInt8>&& bytes) {
    if (bytes.capacity() == 0 || bytes.capacity() > kLargest || spare_.size() >= kKept) return;
    spare_.push_back(std::move(bytes));
  }

 private:
  static constexpr std::size_t kKept = 16;
  static constexpr std::size_t kLargest = 64 * 1024;
  std::vector<std::vector<UInt8>> spare_;
};
SpareBytes gSpareBytes;
// The log whose writes the journal carries (CarryLogInJournal).
struct CarriedLog {
  bool active = false;
  FSRef ref;
};
CarriedLog gCarriedLog;
// The step that captured writes go to; null means the running process's.
void* gStepKeyOverride = nullptr;
CacheJournalHooks gHooks;

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

SInt64 PlaceKey(SInt32 segment, SInt64 position) {
  return DataFileOverlay::Place(segment, position);
}
SInt64 AddressKey(SInt32 address) {
  return PlaceKey(SegmentOfAddress(address), OffsetOfAddress(address));
}

// Handles of an earlier pool are meaningless: forget them.
Owed& O() {
  if (gOwed.generation != CachePoolGeneration()) {
    gOwed.generation = CachePoolGeneration();
    gOwed.placed.Clear();
    gOwed.largestPlaced = 0;
    for (auto& [key, step] : gOwed.steps)
      std::erase_if(step.ranges, [](const Range& r) { return r.block != nullptr; });
  }
  return gOwed;
}

void* RunningProcessKey() {
  return gStepKeyOverride ? gStepKeyOverride : platform::gProcessGlobals.processContext;
}

bool IsDirty(Handle h) { return GetCacheHandleFlags(h) & kCacheFlagDirty; }

// A placed entry that still describes its block.
bool StillPlaced(SInt64 key, Handle h) {
  return IsCachePoolHandle(h) && *h && IsDirty(h) && GetCacheHandleAddress(h) >= 0 &&
         AddressKey(GetCacheHandleAddress(h)) == key;
}

void Unplace(Handle h) {
  Owed& o = O();
  const SInt32 address = GetCacheHandleAddress(h);
  if (address >= 0) {
    o.placed.Remove(AddressKey(address), h);
    // Nothing placed: reads look back no further than the blocks placed
    // from now on.
    if (o.placed.Empty()) {
      o.largestPlaced = 0;
    }
  }
  SetCacheHandleOldestUnwritten(h, 0);
}

// A structure written while captured: unchanged bytes are not noted again;
// the changed span joins the step, for the journal and to be patched into
// the structure's pending write (the whole of it, for the checkpoint, only
// when it has none). A write that names its changed span (an allocation
// page) is taken at its word; the others are compared with the last image,
// which the capture keeps up to date either way.
[[nodiscard]] OSErr InterceptWrite(SInt32 address, const void* data, SInt32 count) {
  if (count <= 0) return noErr;
  const UInt8* p = static_cast<const UInt8*>(data);
  Owed& o = O();
  std::vector<UInt8>& last = o.CapturedImage(address);
  SInt32 from = 0, to = count;
  if (SInt32(last.size()) == count) {
    UInt8* q = last.data();
    if (SInt32 spanFrom = 0, spanTo = 0; DataWriteChangedSpan(&spanFrom, &spanTo)) {
      // Outside the span the bytes are the image's (the allocation marks
      // every change it makes). The span is narrowed in locals, a word at a
      // time where it can be: a span marked wide may have changed little.
      Q7_ASSERT(std::memcmp(p, q, std::size_t(spanFrom)) == 0 &&
                std::memcmp(p + spanTo, q + spanTo, std::size_t(count - spanTo)) == 0);
      while (spanFrom + 8 <= spanTo && std::memcmp(p + spanFrom, q + spanFrom, 8) == 0)
        spanFrom += 8;
      while (spanFrom < spanTo && p[spanFrom] == q[spanFrom]) ++spanFrom;
      while (spanTo - 8 >= spanFrom && std::memcmp(p + spanTo - 8, q + spanTo - 8, 8) == 0)
        spanTo -= 8;
      while (spanTo > spanFrom && p[spanTo - 1] == q[spanTo - 1]) --spanTo;
      from = spanFrom;
      to = spanTo;
    } else {
      // Most rewrites change a few bytes of a large structure: skip equal
      // stretches 32 bytes, then a word at a time.
      while (from + 32 <= count && std::memcmp(p + from, q + from, 32) == 0) from += 32;
      while (from + 8 <= count && std::memcmp(p + from, q + from, 8) == 0) from += 8;
      while (from < count && p[from] == q[from]) ++from;
      if (from < count) {
        while (to - 32 >= from && std::memcmp(p + to - 32, q + to - 32, 32) == 0) to -= 32;
        while (to - 8 >= from && std::memcmp(p + to - 8, q + to - 8, 8) == 0) to -= 8;
        while (p[to - 1] == q[to - 1]) --to;
      } else {
        to = from;
      }
    }
    if (from == to) return noErr;
    std::memcpy(q + from, p + from, std::size_t(to - from));
  } else {
    last.assign(p, p + count);
  }
  o.largestCaptured = std::max(o.largestCaptured, count);
  Range r{nullptr, 0, count, gSpareBytes.Take(), address, 0, from, to - from};
  r.bytes.assign(p + from, p + to);
  r.span = true;
  o.steps[RunningProcessKey()].ranges.push_back(std::move(r));
  return noErr;
}

// The data file's own structures that change beside the blocks (allocation
// bitmaps, page tables, the segment table, the table headers) join the step
// as changes outside the cache instead of being written at once.
void CaptureDataFileStructures() {
  if (!DataFile().open) return;
  DataFileIOHooks().interceptWrite = InterceptWrite;
  IgnoreError(FlushDataFileAllocation(),
              "the capture returns nothing; what is not written stays marked for the next one");
  if (DataFile().tableHeadersChanged[0] || DataFile().tableHeadersChanged[1])
    IgnoreError(WriteDataFileTableHeaders(),
                "the capture returns nothing; headers not written stay marked for the next one");
  DataFileIOHooks().interceptWrite = nullptr;
}

// Adds a pending write in sequence order; an older one of the same range is
// replaced (only the newest bytes reach the segment), handing on its floor.
// Answers the bytes of the write replaced (empty when none was), for reuse.
std::vector<UInt8> AddOverlay(DataFileOverlayWrite w) { return O().overlay.Add(std::move(w)); }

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

// The segments by number, each with its path as the segment table stores it
// (none for segment 1: it is the data file being opened), so that recovery
// finds them the way the opening does, relative to wherever the data file is.
std::vector<UInt8> SegmentPayload() {
  gJournal.recordedSegments.clear();
  gJournal.recordedStamp = DataFile().segmentListStamp;
  for (const DataSegmentDescriptor& d : DataFile().segments)
    gJournal.recordedSegments.push_back(d.file);
  std::vector<UInt8> p(4);
  WriteBE32(p.data(), UInt32(DataFile().segments.size()));
  SInt16 number = 0;
  for (const DataSegmentDescriptor& d : DataFile().segments) {
    const std::string path = ++number == 1 ? std::string() : d.path;
    const std::size_t at = p.size();
    p.resize(at + 4 + path.size());
    WriteBE16(p.data() + at, UInt16(number));
    WriteBE16(p.data() + at + 2, UInt16(path.size()));
    std::memcpy(p.data() + at + 4, path.data(), path.size());
  }
  return p;
}

// A segment added or removed since the last segments record: recovery must
// know the new list before it meets addresses in it.
// Every commit asks; the paths are compared only when the list's stamp
// moved since they were last found the same.
void RecordSegmentsWhenChanged() {
  Journal& j = gJournal;
  const UInt64 stamp = DataFile().segmentListStamp;
  if (stamp != 0 && stamp == j.recordedStamp &&
      j.recordedSegments.size() == DataFile().segments.size())
    return;
  bool same = j.recordedSegments.size() == DataFile().segments.size();
  for (std::size_t i = 0; same && i < DataFile().segments.size(); ++i)
    same = j.recordedSegments[i] == DataFile().segments[i].file;
  if (!same)
    AppendRecord(kJournalSegments, j.bufferedUpTo, SegmentPayload());
  else
    j.recordedStamp = stamp;
}

// The carried log as a log-file record names it: 0 and its name when it
// lies beside the journal (so a copied folder recovers into its own log),
// else 1 and its full colon path; empty when no log is carried.
std::vector<UInt8> LogNamePayload() {
  std::vector<UInt8> p;
  if (!gCarriedLog.active) return p;
  FSRef logFolder, journalFolder;
  const bool beside = FSGetParentRef(gCarriedLog.ref, &logFolder) == noErr &&
                      FSGetParentRef(gJournal.ref, &journalFolder) == noErr &&
                      logFolder == journalFolder;
  const std::string name =
      beside ? FSRefGetName(gCarriedLog.ref) : FSRefGetColonPath(gCarriedLog.ref);
  p.push_back(beside ? 0 : 1);
  p.insert(p.end(), name.begin(), name.end());
  return p;
}

void AppendRange(std::vector<UInt8>& payload, SInt32 address, SInt32 offset, const UInt8* bytes,
                 SInt32 length) {
  // Appended as copied, not zeroed first: every commit appends its ranges.
  UInt8 head[12];
  WriteBE32(head, UInt32(address));
  WriteBE32(head + 4, UInt32(offset));
  WriteBE32(head + 8, UInt32(length));
  payload.insert(payload.end(), head, head + 12);
  payload.insert(payload.end(), bytes, bytes + length);
}

// The generation of the open data file when the journal is its own (0
// otherwise: a journal opened for a file that is not open names none).
UInt32 OpenDataFileGeneration() {
  const DataFileState& f = DataFile();
  return f.open && gJournal.open && gJournal.ofOpenDataFile ? f.generation : 0;
}

// A checkpoint record's payload: the generation the data file holds every
// commit up to it in, and where the segment table that holds it is then
// (a commit after the checkpoint may move the table, and a power cut in the
// middle of the next checkpoint may keep the header that points to the new
// place without the table written there).
std::vector<UInt8> GenerationPayload(UInt32 generation) {
  std::vector<UInt8> p(8);
  WriteBE32(p.data(), generation);
  WriteBE32(p.data() + 4, generation && DataFile().open
                              ? platform::ReadBE32(DataFile().header + kHdrSegmentTable)
                              : UInt32(kNoDataAddress));
  return p;
}

void SetEpoch(UInt64 epoch) {
  gJournal.epoch = epoch;
  gJournal.seed = JournalEpochSeed(epoch);
}

[[nodiscard]] OSErr WriteHead(UInt64 checkpointSequence) {
  UInt8 head[kJournalHeadSize] = {};
  WriteBE32(head, kJournalMagic);
  WriteBE16(head + 4, UInt16(kJournalVersion));
  WriteBE64(head + 8, checkpointSequence);
  WriteBE64(head + 16, gJournal.epoch);
  std::memcpy(head + 24, gJournal.identity, kDataFileIdentitySize);
  WriteBE32(head + 32, gJournal.headGeneration);
  WriteBE32(head + 36, Crc32c(head, 36));
  gJournal.headSequence = checkpointSequence;
  gJournal.headUnsynced = true;
  SInt32 actual = 0;
  return FSWriteFork(gJournal.file, fsFromStart, 0, kJournalHeadSize, head, &actual);
}

// Writes the buffer at the end of the records, followed by a zero length
// word that marks their end; the durable mark moves only on sync. The file
// grows by whole steps of room, a quarter of its size at a time (up to 64
// steps), so that most syncs need no size change even when much is written
// between checkpoints.
// Makes the file hold at least `end` bytes with their space taken on the
// volume. On a disk too full for the whole step of room, just what is
// asked for, so the last room left still takes records.
[[nodiscard]] OSErr ReserveRoomUpTo(SInt64 end) {
  Journal& j = gJournal;
  if (end <= j.reserved) return noErr;
  const SInt64 ahead = std::clamp(j.reserved / 4, SInt64(0), 64 * kJournalRoomStep);
  const SInt64 want = std::max(end, j.reserved + ahead);
  SInt64 room = (want + kJournalRoomStep - 1) / kJournalRoomStep * kJournalRoomStep;
  OSErr err = FSExtendFork(j.file, room);
  if (err == dskFulErr && room > end) err = FSExtendFork(j.file, room = end);
  if (err != noErr) return err;
  j.reserved = room;
  j.needFullSync = true;
  ++j.sizeChanges;
  return noErr;
}

[[nodiscard]] OSErr WriteBuffer() {
  Journal& j = gJournal;
  if (j.buffer.empty()) return noErr;
  const std::size_t records = j.buffer.size();
  if (OSErr err = ReserveRoomUpTo(j.fileEnd + SInt64(records) + 4)) return err;
  j.buffer.insert(j.buffer.end(), 4, 0);
  SInt32 actual = 0;
  OSErr err = FSWriteFork(j.file, fsFromStart, j.fileEnd, SInt32(j.buffer.size()), j.buffer.data(),
                          &actual);
  j.buffer.resize(records);
  // On failure what was cut off is written whole at the same place next
  // time: a partial record is never followed by a good one.
  if (err != noErr) return err;
  if (j.unsyncedFrom < 0) j.unsyncedFrom = j.fileEnd;
  j.fileEnd += SInt64(records);
  if (j.unsynced.empty()) {
    j.unsynced.swap(j.buffer);
  } else {
    j.unsynced.insert(j.unsynced.end(), j.buffer.begin(), j.buffer.end());
  }
  j.buffer.clear();
  return noErr;
}

// After a failed sync: the head and the records written since the last sync
// that succeeded go out again from the copy, with the end mark after them.
[[nodiscard]] OSErr RewriteUnsynced() {
  Journal& j = gJournal;
  if (j.headUnsynced)
    if (OSErr err = WriteHead(j.headSequence)) return err;
  if (j.unsyncedFrom < 0) return noErr;
  const std::size_t records = j.unsynced.size();
  j.unsynced.insert(j.unsynced.end(), 4, 0);
  SInt32 actual = 0;
  OSErr err = FSWriteFork(j.file, fsFromStart, j.unsyncedFrom, SInt32(j.unsynced.size()),
                          j.unsynced.data(), &actual);
  j.unsynced.resize(records);
  return err;
}

// The processes waiting in WaitForDurableCommit, each until `waiting` is
// cleared with its answer in `result`.
struct DurableWaiter {
  UInt64 sequence = 0;
  SInt16 waiting = 1;
  OSErr result = noErr;
};
std::vector<DurableWaiter*> gDurableWaiters;

// Answers every waiter whose commit is now durable and, after a failure
// `err` of a sync that was to cover the commits up to `failedUpTo`, those
// it covered: a commit is never acknowledged on a sync that failed.
void AnswerDurableWaiters(OSErr err, UInt64 failedUpTo) {
  for (DurableWaiter* w : gDurableWaiters) {
    if (!w->waiting) continue;
    if (w->sequence <= gJournal.durableUpTo) {
      w->result = noErr;
      w->waiting = 0;
    } else if (err != noErr && w->sequence <= failedUpTo) {
      w->result = err;
      w->waiting = 0;
    }
  }
}

// Writes what is buffered and hands its sync to the platform's thread.
[[nodiscard]] OSErr StartFlight() {
  Journal& j = gJournal;
  Q7_ASSERT(j.flight == 0);
  if (j.syncFailed)
    if (OSErr err = RewriteUnsynced()) return err;
  if (gHooks.preSync)
    if (OSErr err = gHooks.preSync()) return err;
  if (OSErr err = WriteBuffer()) return err;
  j.flightUpTo = j.bufferedUpTo;
  j.flightEnd = j.fileEnd;
  j.flightSizeChanges = j.sizeChanges;
  // Written, the sync about to start: with "journal-synced" below, where a
  // test takes one sync from its start to its end.
  platform::PauseAt("journal-sync");
  return FSStartForkSync(j.file, j.needFullSync, &j.flight);
}

// Takes the result of the sync that ran on the platform's thread. What was
// written after it started stays unsynced, kept for a rewrite.
void EndFlight(OSErr err) {
  // The sync ended, its commits not yet taken for durable: where a test
  // looks at what was told of them before.
  platform::PauseAt("journal-synced");
  Journal& j = gJournal;
  j.flight = 0;
  if (err == noErr) {
    if (j.sizeChanges == j.flightSizeChanges) j.needFullSync = false;
    j.syncFailed = j.headUnsynced = false;
    if (j.unsyncedFrom >= 0 && j.flightEnd > j.unsyncedFrom) {
      const SInt64 covered =
          std::min<SInt64>(j.flightEnd - j.unsyncedFrom, SInt64(j.unsynced.size()));
      j.unsynced.erase(j.unsynced.begin(), j.unsynced.begin() + covered);
      j.unsyncedFrom = j.unsynced.empty() ? -1 : j.unsyncedFrom + covered;
    }
    ++j.syncs;
    j.durableUpTo = std::max(j.durableUpTo, j.flightUpTo);
  } else {
    j.syncFailed = true;
  }
  AnswerDurableWaiters(err, j.flightUpTo);
}

// Waits for the sync on the platform's thread, when one runs, and takes its
// result: the journal's own writes and syncs go in order after it.
OSErr DrainFlight() {
  if (!gJournal.flight) return noErr;
  const OSErr err = FSFinishForkSync(gJournal.flight);
  EndFlight(err);
  return err;
}

[[nodiscard]] OSErr SyncFile() {
  Journal& j = gJournal;
  IgnoreError(DrainFlight(), "a failed sync leaves syncFailed set: the records go out again");
  if (j.syncFailed)
    if (OSErr err = RewriteUnsynced()) return err;
  OSErr err = j.needFullSync ? FSFlushFork(j.file) : FSFlushForkData(j.file);
  if (err == noErr) {
    j.needFullSync = false;
    j.syncFailed = j.headUnsynced = false;
    j.unsynced.clear();
    j.unsyncedFrom = -1;
    ++j.syncs;
  } else {
    j.syncFailed = true;
  }
  return err;
}

// Starts the file afresh: head, segment list, and a checkpoint record when
// sequence is not 0. Durable when it returns.
// The file keeps its room; a new epoch makes whatever follows the new
// records unreadable.
[[nodiscard]] OSErr ResetFile(UInt64 checkpointSequence) {
  Journal& j = gJournal;
  IgnoreError(DrainFlight(), "the records it covered are dropped below anyway");
  // The log's writes the journal carried go with its records: the log must
  // hold them itself first.
  if (gHooks.preCheckpoint)
    if (OSErr err = gHooks.preCheckpoint()) return err;
  j.buffer.clear();
  SetEpoch(j.epoch + 1);
  // The records of the earlier epoch need not reach the disk any more: the
  // checkpoint that starts the file again has them in the segments.
  j.unsynced.clear();
  j.unsyncedFrom = -1;
  const UInt32 generation = OpenDataFileGeneration();
  j.headGeneration = generation;
  if (OSErr err = WriteHead(checkpointSequence)) return err;
  j.fileEnd = kJournalHeadSize;
  AppendRecord(kJournalSegments, checkpointSequence, SegmentPayload());
  // Also at sequence 0, when the data file has a generation: the record
  // says where it is.
  if (checkpointSequence || generation)
    AppendRecord(kJournalCheckpoint, checkpointSequence, GenerationPayload(generation));
  if (gCarriedLog.active) AppendRecord(kJournalLogFile, checkpointSequence, LogNamePayload());
  if (OSErr err = WriteBuffer()) return err;
  if (OSErr err = SyncFile()) return err;
  j.generation = generation;
  return noErr;
}

// Copies what the cache owes at [position, position + count) of a segment
// over bytes read from it: placed dirty blocks, pending writes in sequence
// order, then the open steps' changes outside blocks.
void PatchRead(SInt32 segment, SInt64 position, UInt8* buffer, SInt32 count) {
  Owed& o = O();
  const SInt64 end = position + count;
  auto copy = [&](SInt64 at, const UInt8* bytes, SInt64 length) {
    const SInt64 from = std::max(at, position), to = std::min(at + length, end);
    if (from < to)
      std::memcpy(buffer + (from - position), bytes + (from - at), std::size_t(to - from));
  };
  if (!o.placed.Empty()) {
    const SInt64 first = PlaceKey(segment, std::max<SInt64>(0, position - o.largestPlaced));
    o.placed.ForEachIn(first, PlaceKey(segment, end), [&](SInt64 key, Handle h) {
      if (StillPlaced(key, h))
        copy(key & 0xFFFFFFFF, reinterpret_cast<const UInt8*>(*h), GetCacheHandleSize(h));
    });
  }
  auto outside = [&](SInt32 address, SInt32 offset, const std::vector<UInt8>& bytes) {
    if (SegmentOfAddress(address) == segment)
      copy(OffsetOfAddress(address) + offset, bytes.data(), SInt64(bytes.size()));
  };
  // The pending writes go in commit order, a later one over an earlier.
  o.overlay.ForEachReaching(segment, position, end, [&](const DataFileOverlayWrite& w) {
    outside(w.blockAddress, w.offset, w.bytes);
  });
  for (const auto& [key, step] : o.steps)
    for (const Range& r : step.ranges)
      if (!r.block) outside(r.address, r.offset, r.bytes);
}

// A pool block goes away. What a dirty block placed in the file still owes
// it is kept: changes of open steps become changes outside the cache of
// those steps, committed changes a pending write.
void BlockReleased(Handle h) {
  Owed& o = O();
  // A clean block is in no open step (notes make blocks dirty, and the flush
  // leaves blocks of open steps dirty); a write-behind one may have been
  // cleaned by a free.
  const CacheHandleFacts facts = GetCacheHandleFacts(h);
  if (!(facts.flags & (kCacheFlagDirty | kCacheFlagWriteBehind))) return;
  const SInt32 address = facts.address;
  const bool owes = *h && (facts.flags & kCacheFlagDirty) && address >= 0;
  const UInt64 floor = facts.oldestUnwritten;
  std::vector<UInt8> bytes;
  if (owes) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    bytes.assign(p, p + facts.size);
  }
  bool inStep = false;
  for (auto& [key, step] : o.steps) {
    const std::size_t before = step.ranges.size();
    std::erase_if(step.ranges, [h](const Range& r) { return r.block == h; });
    if (step.ranges.size() != before && owes) {
      step.ranges.push_back(Range{nullptr, 0, SInt32(bytes.size()), bytes, address, floor});
      inStep = true;
    }
  }
  if (owes && !inStep && floor != 0) {
    const UInt64 last = o.nextSequence - 1;
    gSpareBytes.GiveBack(
        AddOverlay(DataFileOverlayWrite{address, 0, std::move(bytes), last, floor}));
  }
  Unplace(h);
}

// Space was freed: nothing still to be written there belongs to anyone.
void SpaceFreed(SInt32 address, SInt32 size) {
  Owed& o = O();
  const SInt32 segment = SegmentOfAddress(address);
  const SInt64 from = OffsetOfAddress(address), to = from + size;
  auto inside = [&](SInt32 a, SInt32 offset, SInt64 length) {
    const SInt64 at = OffsetOfAddress(a) + offset;
    return SegmentOfAddress(a) == segment && at >= from && at + length <= to;
  };
  o.overlay.EraseInside(segment, from, to);
  // Captured structures are keyed by address, which orders them by offset
  // within a segment: only those starting in the range are looked at.
  for (auto it = o.captured.lower_bound(MakeDataAddress(segment, from));
       it != o.captured.end() && OffsetOfAddress(it->first) < to;) {
    if (inside(it->first, 0, SInt64(it->second.size()))) {
      o.ForgetRecentImages();
      it = o.captured.erase(it);
    } else
      ++it;
  }
  for (auto& [key, step] : o.steps)
    std::erase_if(step.ranges, [&](const Range& r) {
      return !r.block &&
             inside(r.address, r.offset, r.span ? SInt64(r.length) : SInt64(r.bytes.size()));
    });
  std::vector<Handle> stale;
  o.placed.ForEachIn(PlaceKey(segment, from), PlaceKey(segment, to), [&](SInt64 key, Handle h) {
    if (StillPlaced(key, h) && inside(GetCacheHandleAddress(h), 0, GetCacheHandleSize(h)))
      stale.push_back(h);
  });
  for (Handle h : stale) {
    Unplace(h);
    MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
    if (GetCacheHandleFlags(h) & kCacheFlagWriteBehind) {
      ReleaseCacheHandle(h);
    } else {
      SetCacheHandleAddress(h, -1);  // its owner must place it again to write it
    }
  }
}

// A direct write to a segment while a journal is open: the bytes become a
// durable commit first, and pending writes it covers are superseded.
[[nodiscard]] OSErr DirectWrite(SInt32 address, SInt32 offset, const void* data, SInt32 count) {
  Journal& j = gJournal;
  if (!j.open || count <= 0) return noErr;
  Owed& o = O();
  const SInt32 segment = SegmentOfAddress(address);
  const SInt64 from = OffsetOfAddress(address) + offset, to = from + count;
  o.overlay.EraseInside(segment, from, to);
  // Captured structures are ordered by offset: only those starting less than
  // the longest one before the write can reach into it.
  const SInt64 reach = std::max<SInt64>(0, from - o.largestCaptured) & ~SInt64(63);
  for (auto it = o.captured.lower_bound(MakeDataAddress(1, reach));
       it != o.captured.end() && OffsetOfAddress(it->first) < to;) {
    const SInt64 at = OffsetOfAddress(it->first);
    if (SegmentOfAddress(it->first) == segment && at + SInt64(it->second.size()) > from) {
      o.ForgetRecentImages();
      it = o.captured.erase(it);
    } else
      ++it;
  }
  const UInt64 sequence = o.nextSequence++;
  std::vector<UInt8> payload(4);
  WriteBE32(payload.data(), 1);
  AppendRange(payload, address, offset, static_cast<const UInt8*>(data), count);
  RecordSegmentsWhenChanged();
  AppendRecord(kJournalCommit, sequence, payload);
  Q7_ASSERT(sequence > j.bufferedUpTo);
  j.bufferedUpTo = sequence;
  return SyncCacheJournal();
}

[[nodiscard]] OSErr CheckpointBeforeClose() {
  // Nothing owed: the file is left exactly as it is (a state word a caller
  // set stays).
  if (CacheFlushRunning() || (CountDirtyCacheBlocks() == 0 && O().overlay.empty())) return noErr;
  return FlushCacheNow();
}

// The identity TakeIdentityWhenNone named (identity 0: none).
struct NamedIdentity {
  FSRef dataFile;
  UInt64 identity = 0;
};
NamedIdentity gNamedIdentity;

// The data file closes: the journal closes with it, and whatever is still
// owed (after a failed checkpoint) is dropped: it must never reach the next
// file opened. The journal left beside the file holds it.
void DataFileClosed() {
  gNamedIdentity = NamedIdentity{};
  DiscardDataFileCache();
}

// An identity no other data file is likely to have: random bits mixed with
// the clock, never all zero.
void MakeIdentity(UInt8* identity) {
  std::random_device device;
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  const UInt64 value = (UInt64(device()) << 32 ^ device()) ^ (UInt64(seconds) << 16) ^
                       UInt64(reinterpret_cast<std::uintptr_t>(&device));
  WriteBE64(identity, value ? value : 1);
}

// The identity of the open data file when it is dataFile, made and written
// to its header when it has none yet; durable before any journal names it,
// so a journal never names an identity its data file lacks. Zero when
// dataFile is not the open data file.
[[nodiscard]] OSErr TakeDataFileIdentity(const FSRef& dataFile, UInt8* identity) {
  std::memset(identity, 0, kDataFileIdentitySize);
  const DataFileState& f = DataFile();
  if (!f.open || f.segments.empty() || !(f.segments[0].file == dataFile)) return noErr;
  std::memcpy(identity, f.header + kHdrIdentity, kDataFileIdentitySize);
  if (std::any_of(identity, identity + kDataFileIdentitySize, [](UInt8 b) { return b != 0; }))
    return noErr;
  if (gNamedIdentity.identity != 0 && gNamedIdentity.dataFile == dataFile)
    WriteBE64(identity, gNamedIdentity.identity);
  else
    MakeIdentity(identity);
  gNamedIdentity = NamedIdentity{};
  SetDataFileHeaderBytes(kHdrIdentity, identity, kDataFileIdentitySize);
  if (OSErr err =
          WriteDataWithin(MakeDataAddress(1, 0), kHdrIdentity, identity, kDataFileIdentitySize))
    return err;
  return FSFlushFork(f.segments[0].openFile);
}

// A new generation for the open data file when it is dataFile, written and
// made durable before any journal names it: a number drawn afresh at every
// opening (so two copies of one file opened apart do not count the same
// numbers), never 0 and never the one it had.
[[nodiscard]] OSErr TakeNewDataFileGeneration(const FSRef& dataFile) {
  const DataFileState& f = DataFile();
  if (!f.open || f.segments.empty() || !(f.segments[0].file == dataFile) || f.segments[0].readOnly)
    return noErr;
  UInt8 bytes[8];
  MakeIdentity(bytes);
  UInt32 generation = platform::ReadBE32(bytes) ^ platform::ReadBE32(bytes + 4);
  if (generation == 0 || generation == f.generation)
    generation = NextDataFileGeneration(generation);
  if (generation == f.generation) generation = NextDataFileGeneration(generation);
  if (OSErr err = WriteDataFileGeneration(generation)) return err;
  return FSFlushFork(f.segments[0].openFile);
}

}  // namespace

void DiscardDataFileCache() {
  if (gJournal.open)
    IgnoreError(CloseCacheJournal(false), "the journal being replaced goes anyway");
  Owed& o = O();
  std::vector<Handle> placed;
  for (Handle h = CachePoolFirstBlock(); h; h = CachePoolNextBlock(h)) {
    SetCacheHandleOldestUnwritten(h, 0);
    if (GetCacheHandleAddress(h) >= 0) placed.push_back(h);
  }
  const UInt64 next = o.nextSequence;
  gOwed = Owed{};
  // The data file is gone: the placed blocks' nodes go back too.
  PlacedNodes().release();
  DataFileOverlay::ReleaseNodes();
  gOwed.nextSequence = next;
  gOwed.generation = CachePoolGeneration();
  for (Handle h : placed) {
    MarkCacheHandleClean(h, GetCacheHandleChangeCount(h));
    if (GetCacheHandleFlags(h) & kCacheFlagWriteBehind) {
      ReleaseCacheHandle(h);
    } else {
      SetCacheHandleAddress(h, -1);
    }
  }
}

void AttachCacheToDataFile() {
  // Once: the data file's hooks tell whether it was done.
  DataFileHooks& hooks = DataFileIOHooks();
  if (hooks.closed == DataFileClosed) return;
  hooks.checkpoint = CheckpointBeforeClose;
  hooks.closed = DataFileClosed;
  hooks.patchRead = PatchRead;
  hooks.directWrite = DirectWrite;
  AllocationHooks().spaceFreed = SpaceFreed;
  SetCacheReleaseObserver(BlockReleased);
  // When clean memory runs out, the allocating process checkpoints itself.
  // A flush that needs memory itself must not wait for itself.
  SetCacheCheckpointCall(
      [] { return CacheFlushRunning() ? OSErr(memFullErr) : RequestCacheFlush(1); });
}

void TakeIdentityWhenNone(const FSRef& dataFile, UInt64 identity) {
  gNamedIdentity = {dataFile, identity};
}

OSErr JournalFileFor(const FSRef& dataFile, FSRef* journal) {
  const FSRef itself = DataFileItself(dataFile);
  std::string name = FSRefGetName(itself);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  name += ".Q7W";
  FSRef parent;
  if (OSErr err = FSGetParentRef(itself, &parent)) return err;
  return FSMakeChildRef(parent, name, journal);
}

OSErr OpenCacheJournal(const FSRef& dataFile) {
  AttachCacheToDataFile();
  if (gJournal.open)
    IgnoreError(CloseCacheJournal(false), "the journal being replaced goes anyway");
  Journal& j = gJournal;
  // Structures written while no journal captured them may differ from
  // their last images: the next capture takes them whole.
  O().captured.clear();
  O().ForgetRecentImages();
  UInt8 identity[kDataFileIdentitySize];
  if (OSErr err = TakeDataFileIdentity(dataFile, identity)) return Result(err);
  if (OSErr err = TakeNewDataFileGeneration(dataFile)) return Result(err);
  FSRef ref;
  if (OSErr err = JournalFileFor(dataFile, &ref)) return Result(err);
  const bool created = FSRefExists(ref) != noErr;
  if (created)
    if (OSErr err = FSCreateFile(ref, 'Q706', kJournalFileType)) return Result(err);
  SInt16 file = 0;
  if (OSErr err = FSOpenFork(ref, fsRdWrPerm, &file)) return Result(err);
  // The next epoch follows the file's own, or the clock when it has none,
  // so records left in the file never pass for new ones.
  UInt8 head[kJournalHeadSize] = {};
  SInt32 got = 0;
  SInt64 size = 0;
  IgnoreError(FSGetForkSize(file, &size),
              "a size that cannot be read stays 0, as for an empty journal");
  UInt64 epoch = 0;
  JournalHead old;
  IgnoreError(FSReadFork(file, fsFromStart, 0, kJournalHeadSize, head, &got),
              "a head that cannot be read fails the check below, as none at all");
  if (ReadJournalHead(head, got, &old)) epoch = old.epoch;
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  j = Journal{};
  j.ref = ref;
  j.file = file;
  j.open = true;
  j.ofOpenDataFile =
      DataFile().open && !DataFile().segments.empty() && DataFile().segments[0].file == dataFile;
  std::memcpy(j.identity, identity, kDataFileIdentitySize);
  j.reserved = size;
  j.needFullSync = true;
  // Commits made before the journal opened are not in it.
  j.bufferedUpTo = j.durableUpTo = O().nextSequence - 1;
  SetEpoch(std::max(epoch, UInt64(seconds) << 20));
  OSErr err = ResetFile(0);
  // A journal whose name a power cut could take back would take the
  // commits it holds with it.
  if (err == noErr && created) err = FSSyncParentFolder(ref);
  if (err != noErr) {
    IgnoreError(FSCloseFork(file), "cleaning up after a failure the caller hears");
    j = Journal{};
    return Result(err);
  }
  return Result(noErr);
}

OSErr CloseCacheJournal(bool remove) {
  Journal& j = gJournal;
  if (!j.open) return Result(noErr);
  // Nobody is left waiting on a journal that goes: the commits it still
  // owes are made durable (or refused) now.
  if (!gDurableWaiters.empty()) {
    const UInt64 upTo = j.bufferedUpTo;
    IgnoreError(DrainFlight(), "a failed sync leaves syncFailed set: the records go out again");
    OSErr err = WriteBuffer();
    if (err == noErr) err = SyncFile();
    if (err == noErr) j.durableUpTo = std::max(j.durableUpTo, upTo);
    AnswerDurableWaiters(err, upTo);
  } else {
    IgnoreError(DrainFlight(), "the file closes; a failure was the waiters' to hear");
  }
  // A journal removed takes the log's writes it carried with it.
  if (remove && gHooks.preCheckpoint)
    if (OSErr err = gHooks.preCheckpoint()) return Result(err);
  OSErr err = FSCloseFork(j.file);
  if (remove && err == noErr) err = FSDeleteObject(j.ref);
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
  AttachCacheToDataFile();
  Owed& o = O();
  MarkCacheHandleDirty(h);
  const CacheHandleFacts facts = GetCacheHandleFacts(h);
  const SInt32 address = facts.address;
  if (address >= 0 && facts.inPool) {
    const SInt64 key = AddressKey(address);
    if (Handle* slot = o.placed.Find(key)) {
      // An empty slot, or a stale one of a block that left this place.
      if (*slot != h && (!*slot || !StillPlaced(key, *slot))) o.placed.Fill(slot, h);
    } else {
      o.placed.Add(key, h);
    }
    const SInt32 size = SInt32(facts.size);
    o.largestPlaced = std::max(o.largestPlaced, size);
    // Pending writes inside the block are in its bytes now (it was read
    // through them): the block takes over their obligation.
    const SInt32 segment = SegmentOfAddress(address);
    const SInt64 from = OffsetOfAddress(address), to = from + size;
    o.overlay.EraseInside(segment, from, to, [&](const DataFileOverlayWrite& w) {
      const UInt64 first = GetCacheHandleOldestUnwritten(h);
      SetCacheHandleOldestUnwritten(h, first ? std::min(first, w.floor) : w.floor);
    });
  }
  Step& step = o.steps[RunningProcessKey()];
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
  AttachCacheToDataFile();
  const UInt8* p = static_cast<const UInt8*>(data);
  O().steps[RunningProcessKey()].ranges.push_back(
      Range{nullptr, offset, length, std::vector<UInt8>(p, p + length), blockAddress});
}

UInt64 CommitEngineStep() {
  Journal& j = gJournal;
  Owed& o = O();
  void* const key = RunningProcessKey();
  // Space the step freed is free from now on (this may drop blocks and
  // writes of the step itself that lay there).
  if (Step* open = o.steps.Find(key); open && !open->frees.empty()) {
    // The list is taken out (freeing may note changes in the step) and the
    // step keeps an empty one with room, so neither is made anew.
    static std::vector<PendingFree> spare;
    std::vector<PendingFree> frees = std::move(spare);
    frees.clear();
    frees.swap(open->frees);
    for (const PendingFree& f : frees)
      IgnoreError(FreeDataFileSpace(f.address, f.size),
                  "space that cannot be freed stays in use; the step commits what it wrote");
    frees.clear();
    spare = std::move(frees);
  }
  if (j.open) CaptureDataFileStructures();
  if (!o.steps.Find(key)) return 0;
  Step step = o.steps.Take(key);
  const UInt64 sequence = o.nextSequence++;
  // The commit record is built in place at the end of the journal's buffer
  // (after a segments record when the segments changed), and taken back
  // when no range is left.
  std::vector<UInt8>& record = j.buffer;
  std::size_t at = 0;
  if (j.open) {
    RecordSegmentsWhenChanged();
    at = record.size();
    record.resize(at + 16 + 4);
  }
  SInt32 count = 0;
  for (Range& r : step.ranges) {
    if (!r.block && r.span) {
      if (j.open) AppendRange(record, r.address, r.changedFrom, r.bytes.data(), r.changedLength);
      ++count;
      if (!o.overlay.Rewrite(r.address, 0, r.length, r.changedFrom, r.bytes.data(), r.changedLength,
                             sequence)) {
        // No write of the structure is pending (a checkpoint wrote it): the
        // whole of its image goes.
        auto image = o.captured.find(r.address);
        Q7_ASSERT(image != o.captured.end() && SInt32(image->second.size()) == r.length);
        if (image != o.captured.end() && SInt32(image->second.size()) == r.length)
          gSpareBytes.GiveBack(AddOverlay(DataFileOverlayWrite{
              r.address, 0, gSpareBytes.Copy(image->second), sequence, sequence}));
      }
      gSpareBytes.GiveBack(std::move(r.bytes));
      continue;
    }
    if (!r.block) {
      if (j.open) {
        const bool part = r.changedLength >= 0;
        AppendRange(record, r.address, r.offset + (part ? r.changedFrom : 0),
                    r.bytes.data() + (part ? r.changedFrom : 0), part ? r.changedLength : r.length);
      }
      ++count;
      const UInt64 floor = r.floor ? std::min(r.floor, sequence) : sequence;
      gSpareBytes.GiveBack(AddOverlay(
          DataFileOverlayWrite{r.address, r.offset, std::move(r.bytes), sequence, floor}));
      continue;
    }
    // The block may have shrunk or been released since the note.
    const CacheHandleFacts facts = GetCacheHandleFacts(r.block);
    if (!facts.inPool || !*r.block) continue;
    const SInt32 size = SInt32(facts.size);
    if (r.offset >= size) continue;
    const SInt32 address = facts.address;
    if (address < 0) continue;  // not placed in the file yet: nothing to replay
    if (!facts.oldestUnwritten) SetCacheHandleOldestUnwritten(r.block, sequence);
    if (j.open)
      AppendRange(record, address, r.offset, reinterpret_cast<const UInt8*>(*r.block) + r.offset,
                  std::min(r.length, size - r.offset));
    ++count;
  }
  if (count > 0) {
    NoteDataChanged();
    o.lastCommit[key] = sequence;
  }
  if (j.open && count > 0) {
    const std::size_t length = record.size() - at + 4;
    record.resize(at + length);
    UInt8* r = record.data() + at;
    WriteBE32(r, UInt32(length));
    WriteBE16(r + 4, UInt16(kJournalCommit));
    WriteBE16(r + 6, 0);
    WriteBE64(r + 8, sequence);
    WriteBE32(r + 16, UInt32(count));
    WriteBE32(r + length - 4, Crc32c(r, length - 4, j.seed));
    Q7_ASSERT(sequence > j.bufferedUpTo);
    j.bufferedUpTo = sequence;
  } else if (j.open) {
    record.resize(at);
  } else {
    // Without a journal, durability comes only from the flush.
    j.bufferedUpTo = j.durableUpTo = sequence;
  }
  o.steps.Recycle(std::move(step));
  return sequence;
}

UInt64 CommitDataFileStructures() {
  if (!gJournal.open) return 0;
  gStepKeyOverride = &gJournal;
  const UInt64 sequence = CommitEngineStep();
  gStepKeyOverride = nullptr;
  return sequence;
}

void AbandonEngineStep() { O().steps.Erase(RunningProcessKey()); }

EngineStep::EngineStep() : key_(RunningProcessKey()) {
  AttachCacheToDataFile();
  auto& depth = O().depth;
  for (auto& [key, open] : depth)
    if (key == key_) {
      ++open;
      return;
    }
  depth.emplace_back(key_, 1);
}

EngineStep::~EngineStep() {
  Owed& o = O();
  auto it = std::find_if(o.depth.begin(), o.depth.end(),
                         [this](const auto& d) { return d.first == key_; });
  if (it != o.depth.end() && --it->second > 0) return;
  if (it != o.depth.end()) {
    *it = o.depth.back();
    o.depth.pop_back();
  }
  void* const saved = gStepKeyOverride;
  gStepKeyOverride = key_ == platform::gProcessGlobals.processContext ? nullptr : key_;
  CommitEngineStep();
  gStepKeyOverride = saved;
}

namespace {

// Segments 1..this take part in a DataFileWritesJoinStep scope (0: none open).
SInt32 gJoinedSegments = 0;

// The last segment added inside the scope whose file and name were made
// durable.
SInt32 gJoinedDurable = 0;

[[nodiscard]] OSErr JoinWrite(SInt32 address, const void* data, SInt32 count) {
  const SInt32 segment = SegmentOfAddress(address);
  if (segment <= gJoinedSegments) return InterceptWrite(address, data, count);
  // A segment added in the scope: its file, as created, and its name are
  // made durable before the journal records anything of it, so no record a
  // recovery replays names a file a power cut could take away.
  if (segment > gJoinedDurable) {
    const DataSegmentDescriptor* d = DataSegmentForUpdate(segment);
    if (!d || !d->openFile) return kErrBadSegment;
    if (OSErr err = FSFlushFork(d->openFile)) return err;
    if (OSErr err = FSSyncParentFolder(d->file)) return err;
    gJoinedDurable = segment;
  }
  DataFileHooks& hooks = DataFileIOHooks();
  const DataWriteInterceptor saved = hooks.interceptWrite;
  hooks.interceptWrite = nullptr;
  const OSErr err = WriteDataAt(address, data, count);
  hooks.interceptWrite = saved;
  return err;
}

}  // namespace

DataFileWritesJoinStep::DataFileWritesJoinStep()
    : savedInterceptor_(DataFileIOHooks().interceptWrite), savedSegments_(gJoinedSegments) {
  AttachCacheToDataFile();
  gJoinedSegments = SInt32(DataFile().segments.size());
  gJoinedDurable = gJoinedSegments;
  DataFileIOHooks().interceptWrite = JoinWrite;
}

DataFileWritesJoinStep::~DataFileWritesJoinStep() {
  DataFileIOHooks().interceptWrite = savedInterceptor_;
  gJoinedSegments = savedSegments_;
}

UInt64 RunningProcessLastCommit() {
  const auto& m = O().lastCommit;
  auto it = m.find(RunningProcessKey());
  return it == m.end() ? 0 : it->second;
}

void ForgetRunningProcessCommits() { O().lastCommit.erase(RunningProcessKey()); }

void FreeDataFileSpaceAtCommit(SInt32 address, SInt32 size) {
  AttachCacheToDataFile();
  O().steps[RunningProcessKey()].frees.push_back(PendingFree{address, size});
}

bool KeepDataFileSpaceAtCommit(SInt32 address, SInt32 size) {
  Step* step = O().steps.Find(RunningProcessKey());
  if (!step) return false;
  std::vector<PendingFree>& frees = step->frees;
  for (auto f = frees.begin(); f != frees.end(); ++f)
    if (f->address == address && f->size == size) {
      frees.erase(f);
      return true;
    }
  return false;
}

void WriteDataBehind(SInt32 address, const void* data, SInt32 count, SInt16 kind) {
  WriteDataBehind(address, data, count, nullptr, 0, kind);
}

void WriteDataBehind(SInt32 address, const void* head, SInt32 headCount, const void* rest,
                     SInt32 restCount, SInt16 kind) {
  if (headCount < 0 || restCount < 0) return;
  const SInt64 total = SInt64(headCount) + restCount;
  if (total <= 0 || total > INT32_MAX) return;
  const auto count = SInt32(total);
  AttachCacheToDataFile();
  Handle h = NewCacheHandle(count, kind);
  if (h && IsCachePoolHandle(h)) {
    UInt8* p = reinterpret_cast<UInt8*>(*h);
    if (headCount > 0) std::memcpy(p, head, std::size_t(headCount));
    if (restCount > 0) std::memcpy(p + headCount, rest, std::size_t(restCount));
    SetCacheHandleAddress(h, address);
    SetCacheHandleWriteBehind(h);
    NoteCacheChange(h, 0, count);
    return;
  }
  // No pool, or no room in it even after a checkpoint: the bytes wait
  // outside the cache.
  ReleaseCacheHandle(h);
  if (restCount == 0) {
    NoteDataFileChange(address, 0, head, count);
    return;
  }
  std::vector<UInt8> joined(static_cast<std::size_t>(count));
  if (headCount > 0) std::memcpy(joined.data(), head, std::size_t(headCount));
  std::memcpy(joined.data() + headCount, rest, std::size_t(restCount));
  NoteDataFileChange(address, 0, joined.data(), count);
}

bool CacheBlockInOpenStep(Handle h) {
  for (const auto& [key, step] : O().steps)
    for (const Range& r : step.ranges)
      if (r.block == h) return true;
  return false;
}

OSErr SyncCacheJournal() {
  Journal& j = gJournal;
  if (!j.open) return noErr;
  IgnoreError(DrainFlight(), "a failed sync leaves syncFailed set: the records go out again");
  if (j.durableUpTo >= j.bufferedUpTo && j.buffer.empty()) return noErr;
  const UInt64 upTo = j.bufferedUpTo;
  OSErr err = gHooks.preSync ? gHooks.preSync() : OSErr(noErr);
  if (err == noErr) err = WriteBuffer();
  if (err == noErr) err = SyncFile();
  if (err != noErr) {
    AnswerDurableWaiters(err, upTo);
    return Result(err);
  }
  Q7_ASSERT(upTo <= j.bufferedUpTo);
  j.durableUpTo = std::max(j.durableUpTo, upTo);
  AnswerDurableWaiters(noErr, 0);
  CheckpointWhenDue(false);
  return noErr;
}

OSErr PollCacheJournalSync() {
  Journal& j = gJournal;
  j.gatherUntilPoll = false;
  OSErr err = noErr;
  if (j.flight) {
    if (!FSForkSyncEnded(j.flight)) return noErr;
    err = DrainFlight();
    if (err == noErr) CheckpointWhenDue(false);
  }
  if (!j.open || j.flight || (j.durableUpTo >= j.bufferedUpTo && j.buffer.empty()))
    return Result(err);
  const UInt64 upTo = j.bufferedUpTo;
  if (OSErr started = StartFlight()) {
    AnswerDurableWaiters(started, upTo);
    return Result(started);
  }
  return Result(err);
}

bool CacheJournalSyncRunning() { return gJournal.flight != 0; }

CacheJournalHooks& JournalHooks() { return gHooks; }

OSErr ReserveJournalRoom(SInt64 extra) {
  Journal& j = gJournal;
  if (!j.open) return noErr;
  // What is buffered and its end mark, the running step's commit record
  // with every range as noted so far, and the caller's margin.
  SInt64 end = j.fileEnd + SInt64(j.buffer.size()) + 4 + extra;
  if (const Step* step = O().steps.Find(RunningProcessKey())) {
    end += kJournalRecordOverhead + 4;
    for (const Range& r : step->ranges)
      end += 12 + (r.block ? SInt64(r.length) : SInt64(r.bytes.size()));
  }
  return Result(ReserveRoomUpTo(end));
}

OSErr WaitForDurableCommit(UInt64 sequence) {
  Journal& j = gJournal;
  if (sequence <= j.durableUpTo) return noErr;
  if (!j.open) return SyncCacheJournal();
  // A commit that left no record in the journal (its ranges were gone) has
  // nothing of its own to wait for: it waits for those before it.
  sequence = std::min(sequence, j.bufferedUpTo);
  if (sequence <= j.durableUpTo) return noErr;
  // A sync that has ended is taken here rather than at the end of the main
  // loop's pass: the saves it covered are answered now, and their processes
  // still to run in this pass send their replies in it. The next group
  // still gathers the commits of the whole pass: it starts at the pass's end.
  if (j.flight && FSForkSyncEnded(j.flight)) {
    const UInt64 coveredUpTo = j.flightUpTo;
    const OSErr ended = DrainFlight();
    if (ended == noErr) CheckpointWhenDue(false);
    j.gatherUntilPoll = true;
    if (sequence <= j.durableUpTo) return noErr;
    if (ended != noErr && sequence <= coveredUpTo) return Result(ended);
  }
  DurableWaiter w;
  w.sequence = sequence;
  gDurableWaiters.push_back(&w);
  // Also when the wait ends by force (the process is killed).
  struct Leave {
    DurableWaiter* w;
    ~Leave() { std::erase(gDurableWaiters, w); }
  } leave{&w};
  if (!j.flight && !j.gatherUntilPoll) {
    const UInt64 upTo = j.bufferedUpTo;
    if (OSErr err = StartFlight()) {
      AnswerDurableWaiters(err, upTo);
      return Result(err);
    }
  }
  // In a process: the others run meanwhile; the main loop takes the sync's
  // result (PollCacheJournalSync) and answers.
  if (EngineWaitForFlag(&w.waiting)) return Result(w.result);
  // No process to wait in: the sync is waited for here.
  IgnoreError(DrainFlight(), "its failure answers the waiters it covered");
  if (!w.waiting) return Result(w.result);
  return SyncCacheJournal();
}

UInt64 LastCommittedSequence() { return O().nextSequence - 1; }
UInt64 DurableSequence() { return gJournal.durableUpTo; }
SInt64 JournalSyncCount() { return gJournal.syncs; }

const DataFileOverlay& PendingDataFileChanges() { return O().overlay; }

void DropDataFileChangesUpTo(UInt64 sequence) { O().overlay.EraseUpTo(sequence); }

void NoteCacheBlockWritten(Handle h, UInt32 changeCount, UInt64 upTo) {
  if (!IsCachePoolHandle(h) || !*h) return;
  MarkCacheHandleClean(h, changeCount);
  const UInt8 flags = GetCacheHandleFlags(h);
  if (flags & kCacheFlagDirty) {
    // Changed since the copy: what is still unwritten came after upTo.
    if (const UInt64 first = GetCacheHandleOldestUnwritten(h))
      SetCacheHandleOldestUnwritten(h, std::max(first, upTo + 1));
    return;
  }
  // A write-behind block goes now; its release unplaces it (BlockReleased),
  // so it is not looked up twice.
  if (flags & kCacheFlagWriteBehind) {
    ReleaseCacheHandle(h);
    return;
  }
  Unplace(h);
}

UInt64 OldestUnwrittenCommit() {
  Owed& o = O();
  UInt64 oldest = UINT64_MAX;
  for (Handle h = CachePoolFirstDirtyBlock(); h; h = CachePoolNextDirtyBlock(h))
    if (const UInt64 first = GetCacheHandleOldestUnwritten(h)) oldest = std::min(oldest, first);
  oldest = std::min(oldest, o.overlay.OldestFloor());
  for (const auto& [key, step] : o.steps)
    for (const Range& r : step.ranges)
      if (r.floor) oldest = std::min(oldest, r.floor);
  return oldest;
}

OSErr WriteJournalCheckpoint(UInt64 sequence, bool truncate) {
  Journal& j = gJournal;
  if (!j.open) return noErr;
  Q7_ASSERT(sequence <= LastCommittedSequence());
  if (truncate && j.bufferedUpTo <= sequence && j.buffer.empty())
    return Result(ResetFile(sequence));
  const UInt32 generation = OpenDataFileGeneration();
  AppendRecord(kJournalCheckpoint, sequence, GenerationPayload(generation));
  j.bufferedUpTo = std::max(j.bufferedUpTo, sequence);
  if (gHooks.preSync)
    if (OSErr err = gHooks.preSync()) return Result(err);
  if (OSErr err = WriteBuffer()) return Result(err);
  if (OSErr err = SyncFile()) return Result(err);
  j.durableUpTo = std::max(j.durableUpTo, j.bufferedUpTo);
  j.generation = generation;
  return noErr;
}

OSErr AdvanceDataFileGeneration() {
  Journal& j = gJournal;
  const UInt32 current = OpenDataFileGeneration();
  // A journal that names none (its file had none when it opened) binds
  // nothing to move.
  if (!j.open || current == 0 || j.generation == 0) return Result(noErr);
  // At most one ahead of what the journal names durably (a checkpoint
  // whose record failed left it there already), and written again even
  // then: the sync that failed after the last write may have dropped it.
  return Result(WriteDataFileGeneration(NextDataFileGeneration(j.generation)));
}

UInt32 JournalGeneration() { return gJournal.generation; }

SInt64 JournalFileSize() { return gJournal.fileEnd; }

bool ReadJournalHead(const UInt8* b, SInt64 size, JournalHead* head) {
  static_assert(sizeof head->identity == kDataFileIdentitySize);
  *head = JournalHead{};
  if (size < kJournalHeadSizeV1 || platform::ReadBE32(b) != UInt32(kJournalMagic)) return false;
  const SInt16 version = SInt16(platform::ReadBE16(b + 4));
  if (version == kJournalVersionV1) {
    if (platform::ReadBE32(b + 28) != Crc32c(b, 28)) return false;
    head->size = kJournalHeadSizeV1;
  } else if (version == kJournalVersion) {
    if (size < kJournalHeadSize || platform::ReadBE32(b + 36) != Crc32c(b, 36)) return false;
    head->size = kJournalHeadSize;
    std::memcpy(head->identity, b + 24, kDataFileIdentitySize);
    head->generation = platform::ReadBE32(b + 32);
  } else {
    return false;
  }
  head->version = version;
  head->checkpoint = platform::ReadBE64(b + 8);
  head->epoch = platform::ReadBE64(b + 16);
  return true;
}

UInt32 JournalEpochSeed(UInt64 epoch) {
  UInt8 bytes[8];
  WriteBE64(bytes, epoch);
  return Crc32c(bytes, 8);
}

OSErr CarryLogInJournal(const FSRef* log) {
  gCarriedLog.active = log != nullptr;
  gCarriedLog.ref = log ? *log : FSRef{};
  if (!gJournal.open) return Result(noErr);
  AppendRecord(kJournalLogFile, gJournal.bufferedUpTo, LogNamePayload());
  return Result(SyncCacheJournal());
}

bool NoteLogFileWrite(SInt64 position, const void* data, SInt32 count) {
  Journal& j = gJournal;
  if (!j.open || !gCarriedLog.active) return false;
  if (count <= 0) return true;
  std::vector<UInt8>& b = j.buffer;
  const std::size_t start = b.size();
  const std::size_t length = std::size_t(kJournalRecordOverhead) + 8 + std::size_t(count);
  b.resize(start + length);
  UInt8* r = b.data() + start;
  WriteBE32(r, UInt32(length));
  WriteBE16(r + 4, UInt16(kJournalLogBytes));
  WriteBE16(r + 6, 0);
  WriteBE64(r + 8, j.bufferedUpTo);
  WriteBE64(r + 16, UInt64(position));
  std::memcpy(r + 24, data, std::size_t(count));
  WriteBE32(r + length - 4, Crc32c(r, length - 4, j.seed));
  return true;
}

OSErr RewriteCarriedLogWrites(LogWriter write) {
  Journal& j = gJournal;
  if (!j.open || !gCarriedLog.active) return Result(ioErr);
  // The records written to the file since it started afresh, then those
  // still buffered.
  std::vector<UInt8> records(std::size_t(std::max<SInt64>(0, j.fileEnd - kJournalHeadSize)));
  SInt32 got = 0;
  if (!records.empty()) {
    if (OSErr err = FSReadFork(j.file, fsFromStart, kJournalHeadSize, SInt32(records.size()),
                               records.data(), &got))
      return Result(err);
    if (got != SInt32(records.size())) return Result(ioErr);
  }
  records.insert(records.end(), j.buffer.begin(), j.buffer.end());
  const std::vector<UInt8> ours = LogNamePayload();
  OSErr err = noErr;
  bool target = false;
  for (std::size_t at = 0; err == noErr && at + kJournalRecordOverhead <= records.size();) {
    const UInt8* r = records.data() + at;
    const std::size_t length = platform::ReadBE32(r);
    if (length < std::size_t(kJournalRecordOverhead) || length > records.size() - at) break;
    const SInt16 type = SInt16(platform::ReadBE16(r + 4));
    const UInt8* payload = r + 16;
    const std::size_t size = length - kJournalRecordOverhead;
    if (type == kJournalLogFile) {
      target = size == ours.size() && std::equal(ours.begin(), ours.end(), payload);
    } else if (type == kJournalLogBytes && target && size >= 8) {
      err = write(SInt64(platform::ReadBE64(payload)), payload + 8, SInt32(size - 8));
    }
    at += length;
  }
  return Result(err);
}

// ---------------------------------------------------------------------------
// The cache flush (CacheFlush.h). It is the journal's checkpoint: the journal
// asks for one when the dirty blocks pass their share of the pool, before
// the data file closes and when clean memory runs out, and the flush syncs
// the journal and writes the checkpoint record that lets it start again; one
// mechanism, one file.

namespace {

CacheFlushHooks gFlushHooks;
CacheSettingsState gSettings;
CacheFlushState gState;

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

// Sorts a round's blocks by place, blocks of one place staying in the order
// they were found, as a stable sort leaves them. Blocks mostly become dirty
// in address order (new records), with a few out of it (an address page or
// a bitmap page changed again after a round wrote it): those few are sorted
// apart and merged with the rest, instead of a sort of the whole round.
void SortCopiesByPlace(std::vector<Copy>& copies) {
  auto before = [](const Copy& a, const Copy& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.position < b.position;
  };
  if (std::is_sorted(copies.begin(), copies.end(), before)) return;
  std::vector<std::size_t> inOrder, late;
  inOrder.reserve(copies.size());
  for (std::size_t i = 0; i < copies.size(); ++i)
    (inOrder.empty() || !before(copies[i], copies[inOrder.back()]) ? inOrder : late).push_back(i);
  if (late.size() > copies.size() / 8) {
    std::stable_sort(copies.begin(), copies.end(), before);
    return;
  }
  // By place, then by the order found: what the stable sort gives.
  auto earlier = [&](std::size_t a, std::size_t b) {
    return before(copies[a], copies[b]) || (!before(copies[b], copies[a]) && a < b);
  };
  std::sort(late.begin(), late.end(), earlier);
  std::vector<std::size_t> order(copies.size());
  std::merge(inOrder.begin(), inOrder.end(), late.begin(), late.end(), order.begin(), earlier);
  std::vector<Copy> sorted;
  sorted.reserve(copies.capacity());
  for (std::size_t i : order) sorted.push_back(copies[i]);
  copies.swap(sorted);
}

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

// What lies between two blocks of a run that do not meet: bytes of the file
// to read, or a write-behind block's own slack, written as zeros.
struct Between {
  SInt64 from, to;
  bool fileBytes;
};

// Fills the run's buffer, covering [start, end), everywhere its blocks will
// not be copied: the file's own bytes before the first block, in the gaps
// and after the last, zeros in the slack. Only those stretches are read,
// not the whole run; stretches less than a page apart are read as one (the
// blocks are copied over what the read brings).
[[nodiscard]] OSErr FillBetweenBlocks(SInt32 segment, SInt64 start, SInt64 end, SInt64 firstBlock,
                                      SInt64 runEnd, const std::vector<Between>& between,
                                      std::vector<UInt8>& buffer, CacheFlushReport& report) {
  SInt64 readFrom = -1, readTo = -1;
  auto flush = [&]() -> OSErr {
    if (readFrom < 0) return noErr;
    report.bytesRead += readTo - readFrom;
    const OSErr err = ReadFileBytes(segment, readFrom, buffer.data() + (readFrom - start),
                                    SInt32(readTo - readFrom));
    readFrom = readTo = -1;
    return err;
  };
  auto read = [&](SInt64 from, SInt64 to) -> OSErr {
    if (to <= from) return noErr;
    if (readFrom >= 0 && from - readTo < kPageBytes) {
      readTo = std::max(readTo, to);
      return noErr;
    }
    if (OSErr err = flush()) return err;
    readFrom = from;
    readTo = to;
    return noErr;
  };
  if (OSErr err = read(start, firstBlock)) return err;
  for (const Between& b : between) {
    if (b.fileBytes) {
      if (OSErr err = read(b.from, b.to)) return err;
    } else {
      std::memset(buffer.data() + (b.from - start), 0, std::size_t(b.to - b.from));
    }
  }
  if (OSErr err = read(runEnd, end)) return err;
  return flush();
}

// Writes the blocks in address order from one buffer used again and again.
// With the flush option set, blocks of a segment go out in runs of at most
// the batch size, one write each: blocks that follow each other (or a
// write-behind block's own slack) are joined as they are, and blocks close
// enough that the bytes between them lie in pages the run dirties anyway
// are joined over those bytes as the file holds them, read once before the
// run; every run is widened to whole pages the same way. A block is copied into the buffer just
// before its run is written, with no yield in between; a block that can no
// longer be written as it is stays dirty for the next flush, and where its
// run carries no bytes of the file it splits the run.
[[nodiscard]] OSErr WriteCopies(std::vector<Copy>& copies, std::vector<UInt8>& buffer,
                                CacheFlushReport& report) {
  SortCopiesByPlace(copies);
  // What lies between the blocks of the run being joined (kept for the next
  // flush's runs).
  static std::vector<Between> between;
  // The size of the segment last asked (a run past it only makes it larger).
  SInt32 sizedSegment = 0;
  SInt64 segmentSize = 0;
  for (std::size_t i = 0; i < copies.size();) {
    const Copy& head = copies[i];
    const SInt32 segment = head.segment;
    std::size_t j = i + 1;
    SInt64 runEnd = head.position + head.size, owned = OwnedEnd(head);
    bool fileBytes = false;
    between.clear();
    for (; gSettings.flushOption && j < copies.size(); ++j) {
      const Copy& c = copies[j];
      if (c.segment != segment || c.position < runEnd ||
          c.position + c.size - head.position > kFlushBatchBytes)
        break;
      if (c.position != runEnd && c.position != owned) {
        if (PageOf(c.position) > PageOf(runEnd - 1) + 1) break;
        fileBytes = true;
      }
      if (c.position != runEnd) between.push_back({runEnd, c.position, c.position != owned});
      runEnd = c.position + c.size;
      owned = OwnedEnd(c);
    }
    SInt64 start = head.position, end = runEnd;
    if (gSettings.flushOption) {
      // Runs go out as whole pages (up to the file's end), the bytes the
      // blocks leave taken from the file: the kernel then replaces its
      // pages instead of reading each one in to change a part of it.
      if (segment != sizedSegment) {
        if (OSErr err = SegmentSize(segment, &segmentSize)) return err;
        sizedSegment = segment;
      }
      const SInt64 pageStart = PageOf(start) * kPageBytes;
      const SInt64 pageEnd =
          std::max(runEnd, std::min((PageOf(runEnd - 1) + 1) * kPageBytes, segmentSize));
      if (pageStart != start || pageEnd != end) fileBytes = true;
    }
    if (fileBytes) {
      SInt64 size = 0;
      if (OSErr err = SegmentSize(segment, &size)) return err;
      start = PageOf(start) * kPageBytes;
      end = std::max(runEnd, std::min((PageOf(runEnd - 1) + 1) * kPageBytes, size));
      buffer.resize(std::size_t(end - start));
      if (OSErr err = FillBetweenBlocks(segment, start, end, head.position, runEnd, between, buffer,
                                        report))
        return err;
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
      if (from % kPageBytes || (to % kPageBytes && (sizedSegment != segment || to < segmentSize)))
        ++report.partialPageWrites;
      if (sizedSegment == segment) segmentSize = std::max(segmentSize, to);
      EngineYield();
      return noErr;
    };
    SInt64 pieceStart = -1, pieceEnd = 0;
    for (std::size_t k = i; k < j; ++k) {
      Copy& c = copies[k];
      if (!StillWritable(c)) {
        ++report.blocksSkipped;
        if (fileBytes) {
          // The run carries the file's own bytes where the block lay, up to
          // the next block (its slack was left as zeros for a written block).
          const SInt64 to = std::min(end, k + 1 < j ? copies[k + 1].position : end);
          if (to > c.position) {
            report.bytesRead += to - c.position;
            if (OSErr err = ReadFileBytes(segment, c.position, buffer.data() + (c.position - start),
                                          SInt32(to - c.position)))
              return err;
          }
        }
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

CacheFlushHooks& FlushHooks() { return gFlushHooks; }
CacheSettingsState& CacheSettings() { return gSettings; }
CacheFlushState& FlushState() { return gState; }

void NoteCacheDataWritten(SInt32 count) {
  gState.bytesWritten += count;
  gState.dataWrittenMark = 1;
}

void NoteDataChanged() {
  gState.dirty = 1;
  // A count of the changes, not the tick of the last: two commits in one
  // tick must leave two stamps, or a backup that noted the first would take
  // the second for no change. It also spares every commit a clock read.
  ++gState.dataModificationStamp;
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
  if (gFlushHooks.wakeFlushProcess) {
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
