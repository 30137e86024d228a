/*
 * Packs each record's keys and number into one fixed-size entry and orders the entries by
 * comparing bytes in place. Add appends to the buffer and calls Spill when the limit is reached;
 * Spill sorts the buffer through SortBuffer and writes it out as a run. Finish either sorts the
 * buffer directly or spills the rest and merges all runs. Both paths rest on CompareEntries, which
 * ignores the record number, so ties are settled by adding order. The first error is kept in
 * failed_ and answered by later calls.
 */
#include "engine/index/sort/RecordSorter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <queue>
#include <string>

#include "engine/data/base/EngineYield.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/SortOrder.h"
#include "platform/Endian.h"

namespace {

SInt64 gMemoryLimit = SInt64(128) << 20;
bool gFolderSet = false;
FSRef gFolder;
SInt32 gRunSerial = 0;

// Bytes read from each run at a time during the merge.
constexpr SInt32 kRunReadBytes = 256 * 1024;
// Entries between two yields.
constexpr SInt32 kYieldEvery = 4096;

bool IsTextType(UInt8 type) { return type == kFieldAlpha || type == kFieldText; }

}  // namespace

// With the lowest limit of 1 every added entry is spilled as a run of its own.
void SetSortMemoryLimit(SInt64 bytes) { gMemoryLimit = std::max<SInt64>(bytes, 1); }
SInt64 SortMemoryLimit() { return gMemoryLimit; }

void SetSortWorkFolder(const FSRef& folder) {
  gFolder = folder;
  gFolderSet = true;
}

FSRef SortWorkFolder() {
  if (gFolderSet) return gFolder;
  FSRef tmp;
  IgnoreError(FSFindTemporaryFolder(&tmp),
              "without a temporary folder the run files cannot be made, and say so");
  return tmp;
}

// One sorted run in a temporary file, read back through a window.
struct RecordSorter::Run {
  FSRef ref;
  SInt16 refNum = 0;
  SInt64 size = 0;
  SInt64 readAt = 0;
  std::vector<UInt8> window;
  SInt32 windowPos = 0;
  SInt32 windowEnd = 0;

  ~Run() {
    if (refNum) IgnoreError(FSCloseFork(refNum), "a destructor has no one to tell");
    IgnoreError(FSDeleteObject(ref), "a destructor has no one to tell");
  }
  // The next entry (entrySize bytes), or null at the end; *err on failure.
  const UInt8* Next(SInt32 entrySize, OSErr* err) {
    // The window and the file both hold whole entries, so an entry never straddles two reads. The
    // pointer returned is good only until a later call refills the window.
    if (windowPos + entrySize > windowEnd) {
      if (readAt >= size) return nullptr;
      const SInt64 chunk = std::min<SInt64>(size - readAt, SInt64(window.size()));
      SInt32 got = 0;
      *err = FSReadFork(refNum, fsFromStart, readAt, SInt32(chunk), window.data(), &got);
      // A short read means the file lost data after it was written, so it is an error and not the
      // end of the run.
      if (*err || got != chunk) {
        if (!*err) *err = eofErr;
        return nullptr;
      }
      readAt += chunk;
      windowPos = 0;
      windowEnd = SInt32(chunk);
    }
    const UInt8* p = window.data() + windowPos;
    windowPos += entrySize;
    return p;
  }
};

RecordSorter::RecordSorter(std::vector<SortColumn> columns)
    : columns_(std::move(columns)), textBytes_(TextKeysHaveByteForm()) {
  // For an alpha(10) level followed by a real, the slots start at 0 and 11, the record number at
  // 19, and an entry takes 23 bytes. The clamp keeps the text length within its single length byte
  // and within the text a key can hold.
  for (SortColumn& c : columns_) {
    offsets_.push_back(entrySize_);
    c.textLength = std::clamp<SInt16>(c.textLength, 1, kKeyTextLength);
    entrySize_ += IsTextType(c.type) ? 1 + c.textLength : 8;
  }
  entrySize_ += 4;  // the record number
}

RecordSorter::~RecordSorter() = default;

void RecordSorter::Reserve(size_t count) {
  // One entry beyond the limit is allowed for, since Add spills only after the entry that reaches
  // the limit is in the buffer.
  const SInt64 bytes = std::min<SInt64>(SInt64(count) * entrySize_, gMemoryLimit + entrySize_);
  buffer_.reserve(buffer_.size() + size_t(std::max<SInt64>(bytes, 0)));
}

OSErr RecordSorter::Add(SInt32 record, const FieldKey* keys) {
  if (failed_) return failed_;
  const size_t at = buffer_.size();
  buffer_.resize(at + size_t(entrySize_));
  UInt8* p = buffer_.data() + at;
  for (size_t i = 0; i < columns_.size(); ++i) {
    UInt8* slot = p + offsets_[i];
    const FieldKey& k = keys[i];
    if (IsTextType(columns_[i].type)) {
      const UInt8 n = std::min<UInt8>(k.text[0], UInt8(columns_[i].textLength));
      // The unused part must be zero, because CompareEntries runs memcmp over the full slot and
      // Prefix reads past short texts.
      std::memset(slot, 0, size_t(1 + columns_[i].textLength));
      slot[0] = n;
      if (textBytes_)
        TextKeyBytes(k.text + 1, n, slot + 1);
      else
        std::memcpy(slot + 1, k.text + 1, n);
    } else if (columns_[i].type == kFieldReal) {
      std::memcpy(slot, &k.real, 8);
    } else {
      std::memcpy(slot, &k.number, 8);
    }
  }
  // Copied bytewise, as entries follow each other without alignment; the readers in Finish do the
  // same.
  std::memcpy(p + entrySize_ - 4, &record, 4);
  if (SInt64(buffer_.size()) >= gMemoryLimit) failed_ = Spill();
  return failed_;
}

SInt32 RecordSorter::CompareEntries(const UInt8* a, const UInt8* b) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    const SortColumn& c = columns_[i];
    const UInt8* sa = a + offsets_[i];
    const UInt8* sb = b + offsets_[i];
    SInt32 r;
    if (IsTextType(c.type) && textBytes_) {
      // The zero fill puts a shorter text at or before a longer one with the same start, and the
      // length byte settles what is still equal.
      r = std::memcmp(sa + 1, sb + 1, size_t(c.textLength));
      r = r < 0 ? -1 : r > 0 ? 1 : sa[0] < sb[0] ? -1 : sa[0] > sb[0] ? 1 : 0;
    } else if (IsTextType(c.type)) {
      r = CompareKeyText(sa + 1, sa[0], sb + 1, sb[0]);
    } else if (c.type == kFieldReal) {
      double x, y;
      std::memcpy(&x, sa, 8);
      std::memcpy(&y, sb, 8);
      r = CompareKeyReals(x, y);
    } else {
      SInt64 x, y;
      std::memcpy(&x, sa, 8);
      std::memcpy(&y, sb, 8);
      r = x < y ? -1 : x > y ? 1 : 0;
    }
    if (r) return c.descending ? -r : r;
  }
  return 0;
}

// Two different prefixes must order their entries exactly as CompareEntries would; equal prefixes
// claim nothing and leave the decision to it. A change to one method's order therefore needs the
// same change in the other.
UInt64 RecordSorter::Prefix(const UInt8* entry, SInt32 skip) const {
  if (columns_.empty()) return 0;
  const SortColumn& c = columns_[0];
  const UInt8* slot = entry + offsets_[0];
  UInt64 p = 0;
  if (IsTextType(c.type)) {
    if (!textBytes_) return 0;
    UInt8 bytes[8] = {};
    std::memcpy(bytes, slot + 1 + skip, size_t(std::clamp<SInt32>(c.textLength - skip, 0, 8)));
    // Read big-endian so the first byte weighs most: key bytes 61 62 give 0x6162000000000000.
    p = platform::ReadBE64(bytes);
  } else if (c.type == kFieldReal) {
    double x;
    std::memcpy(&x, slot, 8);
    if (std::isnan(x)) {
      // Lies above the value for plus infinity, 0xFFF0000000000000, so NaN comes last in an
      // ascending sort.
      p = ~UInt64(0);
    } else {
      if (x == 0) x = 0;  // -0 equals 0
      const UInt64 bits = std::bit_cast<UInt64>(x);
      // Negative values have all bits flipped because a larger magnitude must sort lower; the
      // others get the top bit. So -2.0 becomes 0x3FFFFFFFFFFFFFFF, -1.0 becomes
      // 0x400FFFFFFFFFFFFF and 1.0 becomes 0xBFF0000000000000.
      p = (bits >> 63) ? ~bits : bits | (UInt64(1) << 63);
    }
  } else {
    SInt64 x;
    std::memcpy(&x, slot, 8);
    // Flipping the sign bit makes unsigned order equal signed order: -1 becomes 0x7FFFFFFFFFFFFFFF
    // and 0 becomes 0x8000000000000000.
    p = UInt64(x) ^ (UInt64(1) << 63);
  }
  return c.descending ? ~p : p;
}

void RecordSorter::SortBuffer(std::vector<UInt32>* order) const {
  const size_t n = buffer_.size() / size_t(entrySize_);
  const UInt8* base = buffer_.data();
  const size_t size = size_t(entrySize_);
  // The first level's key as an order-keeping integer decides most
  // comparisons without touching the entries. Text keys give the 8 bytes
  // after the part every entry shares (names that all begin alike).
  SInt32 skip = 0;
  if (n > 1 && !columns_.empty() && IsTextType(columns_[0].type) && textBytes_) {
    const UInt8* first = base + offsets_[0] + 1;
    // Starts at the full slot and shrinks with each entry. Key bytes that agree in the first 5
    // places everywhere give skip 5; if all texts are equal, every prefix is the same and
    // CompareEntries decides. The value holds for this buffer only.
    skip = columns_[0].textLength;
    for (size_t i = 1; i < n && skip > 0; ++i) {
      const UInt8* other = base + i * size + offsets_[0] + 1;
      SInt32 k = 0;
      while (k < skip && first[k] == other[k]) ++k;
      skip = k;
    }
  }
  std::vector<std::pair<UInt64, UInt32>> keyed(n);
  for (size_t i = 0; i < n; ++i) keyed[i] = {Prefix(base + i * size, skip), UInt32(i)};
  // The pairs start in adding order, so a stable sort keeps equal tuples in that order.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    return CompareEntries(base + x.second * size, base + y.second * size) < 0;
  });
  order->resize(n);
  for (size_t i = 0; i < n; ++i) (*order)[i] = keyed[i].second;
}

OSErr RecordSorter::Spill() {
  std::vector<UInt32> order;
  SortBuffer(&order);
  auto run = std::make_unique<Run>();
  const std::string name = "Q7Sort$" + std::to_string(EngineProcessNumber()) + "." +
                           std::to_string(++gRunSerial) + ".run";
  if (OSErr err = FSMakeChildRef(SortWorkFolder(), name, &run->ref)) return err;
  IgnoreError(FSDeleteObject(run->ref), "a leftover of the same name may well not exist");
  if (OSErr err = FSCreateFile(run->ref, 'Q7Q7', 'TEMP')) return err;
  if (OSErr err = FSOpenFork(run->ref, fsRdWrPerm, &run->refNum)) {
    IgnoreError(FSDeleteObject(run->ref), "cleaning up after a failure the caller hears");
    return err;
  }
  // Written in chunks of whole entries.
  std::vector<UInt8> out;
  // A chunk is flushed once it reaches the read size, so it can overshoot by less than one entry.
  out.reserve(size_t(kRunReadBytes) + size_t(entrySize_));
  SInt64 at = 0;
  auto flush = [&]() -> OSErr {
    SInt32 wrote = 0;
    OSErr err = FSWriteFork(run->refNum, fsFromStart, at, SInt32(out.size()), out.data(), &wrote);
    if (!err && wrote != SInt32(out.size())) err = ioErr;
    at += SInt64(out.size());
    out.clear();
    return err;
  };
  const UInt8* base = buffer_.data();
  for (UInt32 i : order) {
    const UInt8* e = base + size_t(i) * size_t(entrySize_);
    out.insert(out.end(), e, e + entrySize_);
    if (SInt32(out.size()) >= kRunReadBytes) {
      if (OSErr err = flush()) {
        // The sorter keeps the unfinished run so that its file is closed and deleted when the
        // sorter goes.
        runs_.push_back(std::move(run));
        return err;
      }
    }
  }
  if (!out.empty()) {
    if (OSErr err = flush()) {
      runs_.push_back(std::move(run));
      return err;
    }
  }
  run->size = at;
  // Rounded down to whole entries, as Next requires: 12-byte entries give 21845 of them, or 262140
  // bytes.
  const SInt32 whole = (kRunReadBytes / entrySize_) * entrySize_;
  run->window.resize(size_t(std::max(whole, entrySize_)));
  // Runs stand in adding order, which the merge relies on to settle ties.
  runs_.push_back(std::move(run));
  buffer_.clear();
  buffer_.shrink_to_fit();
  EngineYield();
  return noErr;
}

OSErr RecordSorter::Finish(std::vector<SInt32>* ordered) {
  ordered->clear();
  if (failed_) return failed_;
  if (runs_.empty()) {
    std::vector<UInt32> order;
    SortBuffer(&order);
    ordered->reserve(order.size());
    for (UInt32 i : order) {
      SInt32 record;
      std::memcpy(&record, buffer_.data() + size_t(i) * size_t(entrySize_) + entrySize_ - 4, 4);
      ordered->push_back(record);
    }
    return noErr;
  }
  if (!buffer_.empty()) {
    // The remaining entries were added last, so they must become the last run.
    if (OSErr err = Spill()) return failed_ = err;
  }
  struct Head {
    const UInt8* entry;
    SInt32 run;
  };
  // The heap's top is the smallest entry; among equal ones, the earliest run.
  auto after = [this](const Head& x, const Head& y) {
    SInt32 r = CompareEntries(x.entry, y.entry);
    // The queue keeps its greatest element on top, so the comparison is reversed to bring up the
    // smallest entry.
    return r ? r > 0 : x.run > y.run;
  };
  std::priority_queue<Head, std::vector<Head>, decltype(after)> heap(after);
  // A run's window may be refilled while its head is on the heap, so heads
  // are copied out of the windows.
  std::vector<std::vector<UInt8>> current(runs_.size(), std::vector<UInt8>(size_t(entrySize_)));
  OSErr err = noErr;
  for (size_t r = 0; r < runs_.size(); ++r) {
    if (const UInt8* e = runs_[r]->Next(entrySize_, &err)) {
      std::memcpy(current[r].data(), e, size_t(entrySize_));
      heap.push({current[r].data(), SInt32(r)});
    }
    if (err) return failed_ = err;
  }
  SInt32 sinceYield = 0;
  while (!heap.empty()) {
    Head h = heap.top();
    heap.pop();
    SInt32 record;
    // Must be taken before the next entry of this run is copied in, since h.entry points at the
    // very bytes that copy overwrites.
    std::memcpy(&record, h.entry + entrySize_ - 4, 4);
    ordered->push_back(record);
    if (const UInt8* e = runs_[size_t(h.run)]->Next(entrySize_, &err)) {
      std::memcpy(current[size_t(h.run)].data(), e, size_t(entrySize_));
      heap.push({current[size_t(h.run)].data(), h.run});
    }
    // Next returns null both at the end of a run and on failure; only err tells them apart.
    if (err) return failed_ = err;
    if (++sinceYield == kYieldEvery) {
      sinceYield = 0;
      EngineYield();
    }
  }
  runs_.clear();
  return noErr;
}
