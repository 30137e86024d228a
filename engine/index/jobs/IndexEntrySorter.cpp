/*
 * Sorts packed index entries by key and then by record number. Add fills one batch, and a batch
 * with no room left goes through SortBatch and SpillBatch to become a run on disk. Finish either
 * sorts the lone batch in memory or spills the rest and sets up a merge; Source has nothing to
 * return until Finish has succeeded. Both kinds of source read the sorter's own storage, so the
 * sorter must outlive them and take no Add after Finish.
 */
#include "engine/index/jobs/IndexEntrySorter.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "engine/data/base/EngineYield.h"
#include "engine/index/btree/IndexKey.h"
#include "platform/Endian.h"

namespace {

constexpr SInt32 kRunBufferBytes = 64 * 1024;

// Equal keys are ordered by record number, compared as a signed value. Only entries alike in both
// compare equal, so the order does not depend on how the input was cut into runs.
int CompareEntries(UInt8 type, SInt32 width, const UInt8* a, const UInt8* b) {
  if (int c = CompareIndexKeys(type, a, b)) return c;
  const SInt32 ra = SInt32(platform::ReadBE32(a + width));
  const SInt32 rb = SInt32(platform::ReadBE32(b + width));
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// The batch itself, in sorted order.
class BatchSource : public IndexEntrySource {
 public:
  BatchSource(const std::vector<UInt8>& batch, const std::vector<SInt32>& order, SInt32 width)
      : batch_(batch), order_(order), width_(width) {}
  OSErr Next(UInt8* key, SInt32* record, bool* more) override {
    *more = at_ < order_.size();
    if (!*more) return noErr;
    const UInt8* e = batch_.data() + size_t(order_[at_++]) * size_t(width_ + 4);
    std::memcpy(key, e, size_t(width_));
    *record = SInt32(platform::ReadBE32(e + width_));
    return noErr;
  }

 private:
  const std::vector<UInt8>& batch_;
  const std::vector<SInt32>& order_;
  SInt32 width_;
  size_t at_ = 0;
};

}  // namespace

// Merges the runs of the temporary file.
class IndexEntrySorter::MergeSource : public IndexEntrySource {
 public:
  // The heap's comparator keeps this object's address, so a MergeSource must stay where it was
  // built; Finish moves only the unique_ptr that owns it.
  explicit MergeSource(IndexEntrySorter& s) : s_(s), heap_(Greater{this}) {
    readers_.resize(s.runs_.size());
    for (size_t i = 0; i < readers_.size(); ++i) {
      readers_[i].next = s.runs_[i].offset;
      readers_[i].left = s.runs_[i].count;
    }
  }
  [[nodiscard]] OSErr Start() {
    for (size_t i = 0; i < readers_.size(); ++i) {
      bool has = false;
      if (OSErr err = Advance(i, &has)) return err;
      if (has) heap_.push(i);
    }
    return noErr;
  }
  OSErr Next(UInt8* key, SInt32* record, bool* more) override {
    *more = !heap_.empty();
    if (!*more) return noErr;
    const size_t i = heap_.top();
    // Reader i leaves the heap before it advances, because the heap compares readers by their
    // current entries and a change in place would break its order. The pair is also copied out
    // before Advance, which may overwrite the buffer.
    heap_.pop();
    const UInt8* e = Current(i);
    std::memcpy(key, e, size_t(s_.entrySize_ - 4));
    *record = SInt32(platform::ReadBE32(e + s_.entrySize_ - 4));
    bool has = false;
    if (OSErr err = Advance(i, &has)) return err;
    if (has) heap_.push(i);
    return noErr;
  }

 private:
  struct Reader {
    std::vector<UInt8> buffer;
    size_t at = 0;    // entry in the buffer
    size_t held = 0;  // entries in the buffer
    SInt64 next = 0;  // file offset of the next unread entry
    SInt64 left = 0;  // entries not yet read into the buffer
    bool started = false;
  };
  struct Greater {
    IndexEntrySorter::MergeSource* self;
    bool operator()(size_t a, size_t b) const {
      // priority_queue puts its largest element on top, so the test is reversed to bring up the
      // smallest entry.
      return CompareEntries(self->s_.type_, self->s_.entrySize_ - 4, self->Current(a),
                            self->Current(b)) > 0;
    }
  };
  const UInt8* Current(size_t i) const {
    return readers_[i].buffer.data() + readers_[i].at * size_t(s_.entrySize_);
  }
  // Moves reader i to its next entry; *has is false at the run's end.
  [[nodiscard]] OSErr Advance(size_t i, bool* has) {
    Reader& r = readers_[i];
    // The first call only loads the buffer; stepping then would skip the run's first entry.
    if (r.started) ++r.at;
    r.started = true;
    if (r.at < r.held) {
      *has = true;
      return noErr;
    }
    if (r.left == 0) {
      *has = false;
      return noErr;
    }
    // The added 1 keeps the read above zero entries whatever the entry size. With 8-byte entries
    // the limit is 65536 / 8 + 1 = 8193, so a run of 10000 is read as 8193 and then 1807.
    const SInt64 take = std::min<SInt64>(r.left, kRunBufferBytes / s_.entrySize_ + 1);
    r.buffer.resize(size_t(take * s_.entrySize_));
    SInt32 got = 0;
    if (OSErr err = FSReadFork(s_.tempFile_, fsFromStart, r.next, SInt32(r.buffer.size()),
                               r.buffer.data(), &got))
      return err;
    if (got != SInt32(r.buffer.size())) return eofErr;
    r.next += take * s_.entrySize_;
    r.left -= take;
    r.at = 0;
    r.held = size_t(take);
    *has = true;
    return noErr;
  }

  IndexEntrySorter& s_;
  std::vector<Reader> readers_;
  std::priority_queue<size_t, std::vector<size_t>, Greater> heap_;
};

// The budget is raised to at least 64 entries, so an empty batch has room for a pair.
IndexEntrySorter::IndexEntrySorter(UInt8 keyType, SInt64 memoryBudget, const FSRef& folder,
                                   const std::string& tempName)
    : type_(keyType),
      entrySize_(IndexKeyWidth(keyType) + 4),
      budget_(std::max<SInt64>(memoryBudget, 64 * (IndexKeyWidth(keyType) + 4))),
      folder_(folder),
      tempName_(tempName) {}

IndexEntrySorter::~IndexEntrySorter() {
  source_.reset();
  if (tempFile_) {
    IgnoreError(FSCloseFork(tempFile_), "the temporary file is dropped whatever its close says");
    IgnoreError(FSDeleteObject(tempRef_), "a temporary file left behind only takes disk space");
  }
}

OSErr IndexEntrySorter::Add(const UInt8* key, SInt32 record) {
  // Checking before the append keeps the batch within the budget. With 8-byte entries and 512
  // bytes, 64 entries fit and the 65th Add spills them first.
  if (SInt64(batch_.size()) + entrySize_ > budget_)
    if (OSErr err = SpillBatch()) return err;
  const size_t at = batch_.size();
  batch_.resize(at + size_t(entrySize_));
  std::memcpy(batch_.data() + at, key, size_t(entrySize_ - 4));
  platform::WriteBE32(batch_.data() + at + size_t(entrySize_ - 4), UInt32(record));
  ++count_;
  return noErr;
}

// Sorts entry numbers and leaves the packed bytes in place: keys 30, 10, 20 give order_ 1, 2, 0.
OSErr IndexEntrySorter::SortBatch() {
  const SInt32 n = SInt32(batch_.size() / size_t(entrySize_));
  order_.resize(size_t(n));
  for (SInt32 i = 0; i < n; ++i) order_[size_t(i)] = i;
  const UInt8* base = batch_.data();
  const SInt32 width = entrySize_ - 4, size = entrySize_;
  const UInt8 type = type_;
  std::sort(order_.begin(), order_.end(), [&](SInt32 a, SInt32 b) {
    return CompareEntries(type, width, base + size_t(a) * size_t(size),
                          base + size_t(b) * size_t(size)) < 0;
  });
  return noErr;
}

OSErr IndexEntrySorter::SpillBatch() {
  if (batch_.empty()) return noErr;
  if (!tempFile_) {
    if (OSErr err = FSMakeChildRef(folder_, tempName_, &tempRef_)) return err;
    // A file already under this name is removed first; finding none is no error.
    OSErr err = FSDeleteObject(tempRef_);
    if (err != noErr && err != fnfErr) return err;
    if ((err = FSCreateFile(tempRef_, 'Q706', 'temp'))) return err;
    if ((err = FSOpenFork(tempRef_, fsRdWrPerm, &tempFile_))) {
      // Zero means no file is open, so the destructor skips it and a later spill starts over.
      tempFile_ = 0;
      IgnoreError(FSDeleteObject(tempRef_), "cleaning up after a failure the caller hears");
      return err;
    }
  }
  if (OSErr sorted = SortBatch()) return sorted;
  std::vector<UInt8> sorted(batch_.size());
  for (size_t i = 0; i < order_.size(); ++i)
    std::memcpy(sorted.data() + i * size_t(entrySize_),
                batch_.data() + size_t(order_[i]) * size_t(entrySize_), size_t(entrySize_));
  SInt32 wrote = 0;
  if (OSErr err = FSWriteFork(tempFile_, fsFromStart, tempEnd_, SInt32(sorted.size()),
                              sorted.data(), &wrote))
    return err;
  runs_.push_back(Run{tempEnd_, SInt64(order_.size())});
  tempEnd_ += SInt64(sorted.size());
  batch_.clear();
  order_.clear();
  EngineYield();
  return noErr;
}

OSErr IndexEntrySorter::Finish() {
  if (runs_.empty()) {
    if (OSErr sorted = SortBatch()) return sorted;
    source_ = std::make_unique<BatchSource>(batch_, order_, entrySize_ - 4);
    return noErr;
  }
  // The last, partly filled batch becomes a run too, so the merge reads from the file alone.
  if (OSErr err = SpillBatch()) return err;
  auto merge = std::make_unique<MergeSource>(*this);
  if (OSErr err = merge->Start()) return err;
  source_ = std::move(merge);
  return noErr;
}

IndexEntrySource& IndexEntrySorter::Source() { return *source_; }
