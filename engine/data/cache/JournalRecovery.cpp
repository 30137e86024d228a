#include "engine/data/cache/JournalRecovery.h"

#include <map>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/Crc32c.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"

namespace {

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

[[nodiscard]] OSErr ReadWhole(SInt16 file, std::vector<UInt8>* bytes) {
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(file, &size)) return err;
  bytes->resize(std::size_t(size));
  SInt64 at = 0;
  while (at < size) {
    const SInt32 chunk = SInt32(std::min<SInt64>(size - at, 1 << 24));
    SInt32 actual = 0;
    if (OSErr err = FSReadFork(file, fsFromStart, at, chunk, bytes->data() + at, &actual))
      return err;
    at += chunk;
  }
  return noErr;
}

// The segments being written, opened on first use.
class SegmentWriter {
 public:
  ~SegmentWriter() {
    for (auto& [n, file] : open_) IgnoreError(FSCloseFork(file), "a destructor has no one to tell");
  }
  void SetPaths(std::vector<std::string> paths) { paths_ = std::move(paths); }

  OSErr Write(SInt32 address, SInt64 offset, const UInt8* bytes, SInt32 length) {
    const SInt32 segment = SegmentOfAddress(address);
    SInt16 file = 0;
    if (OSErr err = FileOf(segment, &file)) return err;
    SInt32 actual = 0;
    return FSWriteFork(file, fsFromStart, OffsetOfAddress(address) + offset, length, bytes,
                       &actual);
  }
  [[nodiscard]] OSErr FileOf(SInt32 segment, SInt16* file) {
    auto it = open_.find(segment);
    if (it != open_.end()) {
      *file = it->second;
      return noErr;
    }
    if (segment < 1 || segment > SInt32(paths_.size())) return kErrBadSegment;
    FSRef ref;
    if (OSErr err = FSMakeRefFromColonPath(paths_[std::size_t(segment - 1)], &ref)) return err;
    if (OSErr err = FSOpenFork(ref, fsRdWrPerm, file)) return err;
    open_[segment] = *file;
    return noErr;
  }
  [[nodiscard]] OSErr SyncAll() {
    for (auto& [n, file] : open_)
      if (OSErr err = FSFlushFork(file)) return err;
    return noErr;
  }

 private:
  std::vector<std::string> paths_;
  std::map<SInt32, SInt16> open_;
};

std::vector<std::string> ParseSegments(const UInt8* p, SInt64 length) {
  std::vector<std::string> paths;
  if (length < 4) return paths;
  const UInt32 count = ReadBE32(p);
  SInt64 at = 4;
  for (UInt32 i = 0; i < count && at + 2 <= length; ++i) {
    const UInt16 n = ReadBE16(p + at);
    if (at + 2 + n > length) break;
    paths.emplace_back(reinterpret_cast<const char*>(p + at + 2), n);
    at += 2 + n;
  }
  return paths;
}

}  // namespace

OSErr RecoverDataFileJournal(const FSRef& dataFile, JournalRecoveryReport* report) {
  JournalRecoveryReport local;
  JournalRecoveryReport& r = report ? *report : local;
  r = JournalRecoveryReport{};
  FSRef ref;
  if (OSErr err = JournalFileFor(dataFile, &ref)) return Result(err);
  if (FSRefExists(ref) != noErr) return Result(noErr);
  r.journalFound = true;
  SInt16 journal = 0;
  if (OSErr err = FSOpenFork(ref, fsRdWrPerm, &journal)) return Result(err);
  std::vector<UInt8> bytes;
  OSErr err = ReadWhole(journal, &bytes);
  if (err != noErr) {
    IgnoreError(FSCloseFork(journal), "cleaning up after a failure the caller hears");
    return Result(err);
  }
  const SInt64 size = SInt64(bytes.size());
  const UInt8* b = bytes.data();
  if (size < kJournalHeadSize || ReadBE32(b) != UInt32(kJournalMagic) ||
      ReadBE16(b + 4) != UInt16(kJournalVersion) || ReadBE32(b + 28) != Crc32c(b, 28)) {
    IgnoreError(FSCloseFork(journal), "cleaning up after a failure the caller hears");
    return Result(noErr);  // not usable: the opening decides as without one
  }
  r.usable = true;

  // First pass: the last checkpoint, so that records it covers are skipped.
  struct Record {
    SInt16 type;
    UInt64 sequence;
    SInt64 payload;
    SInt64 length;
  };
  std::vector<Record> records;
  UInt64 checkpoint = ReadBE64(b + 8);
  const UInt32 seed = JournalEpochSeed(ReadBE64(b + 16));
  for (SInt64 at = kJournalHeadSize; at < size;) {
    if (size - at < 4) {
      r.tornTail = true;
      break;
    }
    const SInt64 length = ReadBE32(b + at);
    if (length == 0) break;  // the end of the records
    if (length < kJournalRecordOverhead || length > size - at ||
        ReadBE32(b + at + length - 4) != Crc32c(b + at, std::size_t(length - 4), seed)) {
      r.tornTail = true;
      break;
    }
    Record rec{SInt16(ReadBE16(b + at + 4)), ReadBE64(b + at + 8), at + 16,
               length - kJournalRecordOverhead};
    if (rec.type == kJournalCheckpoint) checkpoint = std::max(checkpoint, rec.sequence);
    records.push_back(rec);
    at += length;
  }

  SegmentWriter segments;
  bool haveSegments = false;
  for (const Record& rec : records) {
    const UInt8* p = b + rec.payload;
    if (rec.type == kJournalSegments) {
      segments.SetPaths(ParseSegments(p, rec.length));
      haveSegments = true;
      continue;
    }
    if (rec.type != kJournalCommit || rec.sequence <= checkpoint) continue;
    if (!haveSegments) break;  // a journal always names its segments first
    if (rec.length < 4) continue;
    const UInt32 count = ReadBE32(p);
    SInt64 at = 4;
    for (UInt32 i = 0; i < count; ++i) {
      if (rec.length - at < 12) break;
      const SInt32 address = SInt32(ReadBE32(p + at));
      const SInt32 offset = SInt32(ReadBE32(p + at + 4));
      const SInt32 length = SInt32(ReadBE32(p + at + 8));
      if (length < 0 || offset < 0 || length > rec.length - at - 12) break;
      if ((err = segments.Write(address, offset, p + at + 12, length)) != noErr) {
        IgnoreError(FSCloseFork(journal), "cleaning up after a failure the caller hears");
        return Result(err);
      }
      ++r.rangesReplayed;
      at += 12 + length;
    }
    ++r.commitsReplayed;
  }

  // The state word of segment 1: a cut cache write is complete now.
  if (haveSegments) {
    SInt16 first = 0;
    if ((err = segments.FileOf(1, &first)) == noErr) {
      UInt8 word[4] = {};
      SInt32 actual = 0;
      if (FSReadFork(first, fsFromStart, 4, 4, word, &actual) == noErr && word[0] >= 5 &&
          word[0] <= 7) {
        const UInt8 zero[4] = {};
        if ((err = FSWriteFork(first, fsFromStart, 4, 4, zero, &actual)) == noErr)
          r.stateReset = true;
      }
    }
    if (err == noErr) err = segments.SyncAll();
    if (err != noErr) {
      IgnoreError(FSCloseFork(journal), "cleaning up after a failure the caller hears");
      return Result(err);
    }
  }
  // Everything is in the segments: the journal starts empty.
  err = FSSetForkSize(journal, fsFromStart, 0);
  if (err == noErr) err = FSFlushFork(journal);
  if (OSErr closed = FSCloseFork(journal); err == noErr) err = closed;
  return Result(err);
}

OSErr DataFileJournalHoldsChanges(const FSRef& dataFile, bool* holds) {
  *holds = false;
  FSRef ref;
  if (OSErr err = JournalFileFor(dataFile, &ref)) return Result(err);
  if (FSRefExists(ref) != noErr) return Result(noErr);
  SInt16 journal = 0;
  if (OSErr err = FSOpenFork(ref, fsRdPerm, &journal)) return Result(err);
  std::vector<UInt8> bytes;
  const OSErr err = ReadWhole(journal, &bytes);
  IgnoreError(FSCloseFork(journal), "a fork read only: the read's result decides");
  if (err != noErr) return Result(err);
  const SInt64 size = SInt64(bytes.size());
  const UInt8* b = bytes.data();
  if (size < kJournalHeadSize || ReadBE32(b) != UInt32(kJournalMagic) ||
      ReadBE16(b + 4) != UInt16(kJournalVersion) || ReadBE32(b + 28) != Crc32c(b, 28))
    return Result(noErr);  // the recovery would not use it either
  // The same walk as the recovery's: records up to the first that fails its
  // CRC, commits after the last checkpoint.
  UInt64 checkpoint = ReadBE64(b + 8);
  UInt64 lastCommit = 0;
  const UInt32 seed = JournalEpochSeed(ReadBE64(b + 16));
  for (SInt64 at = kJournalHeadSize; size - at >= 4;) {
    const SInt64 length = ReadBE32(b + at);
    if (length < kJournalRecordOverhead || length > size - at ||
        ReadBE32(b + at + length - 4) != Crc32c(b + at, std::size_t(length - 4), seed))
      break;
    const SInt16 type = SInt16(ReadBE16(b + at + 4));
    const UInt64 sequence = ReadBE64(b + at + 8);
    if (type == kJournalCheckpoint) checkpoint = std::max(checkpoint, sequence);
    if (type == kJournalCommit) lastCommit = std::max(lastCommit, sequence);
    at += length;
  }
  *holds = lastCommit > checkpoint;
  return Result(noErr);
}
