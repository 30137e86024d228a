#include "engine/data/cache/JournalRecovery.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/Crc32c.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"

namespace {

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBE64;
using platform::WriteBE32;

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

// The data file's header as it is on disk (before the replay): what the
// journal's identity is checked against. False when it cannot be read.
bool ReadDataFileHeader(const FSRef& dataFile, UInt8 header[kDataFileHeaderSize]) {
  SInt16 file = 0;
  if (FSOpenFork(dataFile, fsRdPerm, &file) != noErr) return false;
  SInt32 actual = 0;
  const OSErr err = FSReadFork(file, fsFromStart, 0, kDataFileHeaderSize, header, &actual);
  IgnoreError(FSCloseFork(file), "read-only: the read's result decides");
  return err == noErr && actual == kDataFileHeaderSize;
}

// 4 bytes of the data file at position as they are on disk.
bool ReadDataFileWord(const FSRef& dataFile, SInt64 position, UInt32* word) {
  SInt16 file = 0;
  if (FSOpenFork(dataFile, fsRdPerm, &file) != noErr) return false;
  UInt8 bytes[4] = {};
  SInt32 actual = 0;
  const OSErr err = FSReadFork(file, fsFromStart, position, 4, bytes, &actual);
  IgnoreError(FSCloseFork(file), "read-only: the read's result decides");
  *word = ReadBE32(bytes);
  return err == noErr && actual == 4;
}

// Where segment 1's table entry keeps the generation when the table is at
// `address`; -1 for an address that is not in segment 1.
SInt64 GenerationPlace(SInt32 address) {
  if (address < 0 || SegmentOfAddress(address) != 1) return -1;
  return OffsetOfAddress(address) + kSegGeneration;
}

bool WrittenByReplay(const std::vector<PendingDataFileWrite>& writes, const FSRef& file,
                     SInt64 position) {
  return std::any_of(writes.begin(), writes.end(), [&](const PendingDataFileWrite& w) {
    return w.file == file && w.position < position + 4 && position < w.position + w.count;
  });
}

struct DataFileGenerationFound {
  UInt32 generation = 0;  // where the data file's header points (0: none)
  bool matches = false;   // the journal was written against this state of it
};

// Whether the data file on disk is at the journal's generation or the next.
// Its header names the segment table; the journal's last checkpoint names
// where the table was then (`table`), which a power cut in the middle of a
// checkpoint that wrote a moved table keeps whole when the header that
// points to the new place came through without the table. When the replay
// rewrites both places (the table moved after the checkpoint and its old
// place was taken for something else), the file cannot say which state it
// is in: the journal is taken as its own.
DataFileGenerationFound FindDataFileGeneration(const FSRef& dataFile, const UInt8* header,
                                               SInt32 table, UInt32 journal,
                                               const std::vector<PendingDataFileWrite>& writes) {
  const auto ours = [journal](UInt32 g) {
    return g == journal || g == NextDataFileGeneration(journal);
  };
  DataFileGenerationFound found;
  SInt64 atHeader = -1;
  if (header) {
    UInt32 address = ReadBE32(header + kHdrSegmentTable);
    if (SInt32(ReadBE32(header)) != -1)  // a file of the other byte order
      address = (address >> 24) | ((address >> 8) & 0xFF00) | ((address << 8) & 0xFF0000) |
                (address << 24);
    atHeader = GenerationPlace(SInt32(address));
  }
  const SInt64 atTable = GenerationPlace(table);
  UInt32 word = 0;
  if (atHeader >= 0 && ReadDataFileWord(dataFile, atHeader, &word)) found.generation = word;
  found.matches = (atHeader >= 0 && ours(found.generation)) ||
                  (atTable >= 0 && ReadDataFileWord(dataFile, atTable, &word) && ours(word)) ||
                  (atTable >= 0 && atHeader >= 0 && WrittenByReplay(writes, dataFile, atTable) &&
                   WrittenByReplay(writes, dataFile, atHeader));
  return found;
}

// Renames the journal beside its data file to a name that says it was set
// aside (the first free of "<name>.set-aside", "<name>.set-aside-2", ...)
// and makes the rename durable.
[[nodiscard]] OSErr SetJournalAside(const FSRef& journal) {
  FSRef folder;
  if (OSErr err = FSGetParentRef(journal, &folder)) return err;
  const std::string base = FSRefGetName(journal) + kSetAsideJournalSuffix;
  std::string name = base;
  for (int n = 2;; ++n) {
    FSRef taken;
    if (OSErr err = FSMakeChildRef(folder, name, &taken)) return err;
    if (FSRefExists(taken) != noErr) break;
    name = base + "-" + std::to_string(n);
  }
  FSRef renamed;
  if (OSErr err = FSRenameObject(journal, name, &renamed)) return err;
  if (OSErr err = FSSyncFolder(folder)) return err;
  platform::Log(platform::LogLevel::kWarning, "the journal " + FSRefGetColonPath(journal) +
                                                  " is set aside as " + name +
                                                  "; the data file opens without its changes");
  return noErr;
}

std::string GenerationText(UInt32 generation) {
  return generation ? std::to_string(generation) : std::string("none");
}

// One entry of a segments record: the segment's number and its path (as the
// segment table stores it; a full colon path in the first layout).
struct SegmentName {
  SInt32 number;
  std::string path;
};

std::vector<SegmentName> ParseSegments(const UInt8* p, SInt64 length, SInt16 version) {
  std::vector<SegmentName> names;
  if (length < 4) return names;
  const UInt32 count = ReadBE32(p);
  const SInt64 fixed = version == kJournalVersionV1 ? 2 : 4;  // the words before the path
  SInt64 at = 4;
  for (UInt32 i = 0; i < count && at + fixed <= length; ++i) {
    const SInt32 number = version == kJournalVersionV1 ? SInt32(i + 1) : ReadBE16(p + at);
    const UInt16 n = ReadBE16(p + at + fixed - 2);
    if (at + fixed + n > length) break;
    names.push_back({number, std::string(reinterpret_cast<const char*>(p + at + fixed), n)});
    at += fixed + n;
  }
  return names;
}

// The segments of the data file being opened, found by number: segment 1
// is that file, segment n the file its path names (relative to the data
// file's folder when stored so; moved beside the data file when it is no
// longer there), and only when the file begins with n, as the writes
// planned before leave it. Nothing is opened for writing.
class SegmentResolver {
 public:
  SegmentResolver(const FSRef& dataFile, bool nativeOrder,
                  const std::vector<PendingDataFileWrite>& planned)
      : dataFile_(dataFile), nativeOrder_(nativeOrder), planned_(planned) {}

  // A later list may give a number another file (a segment removed and the
  // ones after it renumbered): a file found under the old list is looked
  // up again by its new name when needed.
  void SetSegments(std::vector<SegmentName> names, bool fullPaths) {
    for (auto it = found_.begin(); it != found_.end();) {
      const std::string* was = PathOf(it->first);
      const auto same = [&](const SegmentName& s) {
        return s.number == it->first && was && *was == s.path;
      };
      if (it->first == 1 || std::any_of(names.begin(), names.end(), same))
        ++it;
      else
        it = found_.erase(it);
    }
    names_ = std::move(names);
    fullPaths_ = fullPaths;
  }

  [[nodiscard]] OSErr FileOf(SInt32 segment, FSRef* out) {
    if (auto it = found_.find(segment); it != found_.end()) {
      *out = it->second;
      return noErr;
    }
    const std::string* path = PathOf(segment);
    if (!path) return kErrBadSegment;
    FSRef ref = dataFile_;
    if (segment != 1) {
      if (OSErr err = fullPaths_ ? FSMakeRefFromColonPath(*path, &ref)
                                 : ResolveDataSegmentPath(*path, dataFile_, &ref))
        return err;
      FSRef beside;
      if (FSRefExists(ref) != noErr && FSGetParentRef(dataFile_, &beside) == noErr &&
          FSMakeChildRef(beside, FSRefGetName(ref), &beside) == noErr &&
          FSRefExists(beside) == noErr)
        ref = beside;
    }
    UInt8 word[2] = {};
    SInt32 actual = 0;
    SInt16 file = 0;
    if (OSErr err = FSOpenFork(ref, fsRdPerm, &file)) return err;
    IgnoreError(FSReadFork(file, fsFromStart, 0, 2, word, &actual),
                "a short or failed read leaves the word wrong, refused below");
    IgnoreError(FSCloseFork(file), "read-only: the read's result decides");
    if (segment != 1) {
      actual =
          SInt32(std::max<SInt64>(actual, OverlayPendingDataFileWrites(planned_, ref, 0, word, 2)));
      const UInt16 number = nativeOrder_ ? ReadBE16(word) : UInt16(word[1] << 8 | word[0]);
      if (actual < 2 || SInt32(number) != segment) return kErrBadSegment;
    }
    found_[segment] = ref;
    *out = ref;
    return noErr;
  }

 private:
  const std::string* PathOf(SInt32 segment) const {
    for (const SegmentName& s : names_)
      if (s.number == segment) return &s.path;
    return nullptr;
  }

  FSRef dataFile_;
  bool nativeOrder_;
  const std::vector<PendingDataFileWrite>& planned_;
  std::vector<SegmentName> names_;
  bool fullPaths_ = false;
  std::map<SInt32, FSRef> found_;
};

// The files a replay writes, each opened once for writing (or the caller's
// own fork of it), made durable together and closed at the end.
class SegmentWriter {
 public:
  explicit SegmentWriter(const std::function<SInt16(const FSRef&)>& ownFork) : ownFork_(ownFork) {}
  ~SegmentWriter() {
    for (auto& [path, file] : opened_)
      if (!file.own) IgnoreError(FSCloseFork(file.ref), "a destructor has no one to tell");
  }
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;

  [[nodiscard]] OSErr Write(const PendingDataFileWrite& w) {
    SInt16 file = 0;
    if (auto it = opened_.find(w.file.posixPath); it != opened_.end()) {
      file = it->second.ref;
    } else {
      file = ownFork_ ? ownFork_(w.file) : SInt16(0);
      const bool own = file != 0;
      if (!own)
        if (OSErr err = FSOpenFork(w.file, fsRdWrPerm, &file)) return err;
      opened_[w.file.posixPath] = {file, own};
    }
    SInt32 actual = 0;
    return FSWriteFork(file, fsFromStart, w.position, w.count, w.bytes, &actual);
  }
  [[nodiscard]] OSErr SyncAll() {
    for (auto& [path, file] : opened_)
      if (OSErr err = FSFlushFork(file.ref)) return err;
    for (auto it = opened_.begin(); it != opened_.end();) {
      if (!it->second.own)
        if (OSErr err = FSCloseFork(it->second.ref)) return err;
      it = opened_.erase(it);
    }
    return noErr;
  }

 private:
  struct Opened {
    SInt16 ref = 0;
    bool own = false;  // the caller's: it stays open
  };
  const std::function<SInt16(const FSRef&)>& ownFork_;
  std::map<std::string, Opened> opened_;
};

// The log the journal's carried writes go to: the one its last log-file
// record names (the writes before that record went to a log that was synced
// when it stopped being carried). *first is that record's index in
// logRecords, *path the name it gives; *carried false when no log was
// carried since, or a full path that names nothing here. The error of a
// name that cannot be looked up.
[[nodiscard]] OSErr CarriedLog(const FSRef& dataFile, const UInt8* b,
                               const std::vector<std::pair<SInt64, SInt64>>& logRecords, FSRef* log,
                               std::size_t* first, std::string* path, bool* carried) {
  *carried = false;
  *first = logRecords.size();
  for (std::size_t k = logRecords.size(); k-- > 0;)
    if (ReadBE16(b + logRecords[k].first + 4) == UInt16(kJournalLogFile)) {
      *first = k;
      break;
    }
  if (*first + 1 >= logRecords.size()) return noErr;  // none, or nothing written since
  const UInt8* name = b + logRecords[*first].first + 16;
  const SInt64 nameLength = logRecords[*first].second;
  if (nameLength < 2) return noErr;  // no log was carried
  path->assign(reinterpret_cast<const char*>(name + 1), std::size_t(nameLength - 1));
  if (name[0] != 0) {
    *carried = FSMakeRefFromColonPath(*path, log) == noErr;
    return noErr;
  }
  FSRef folder;
  if (OSErr err = FSGetParentRef(DataFileItself(dataFile), &folder)) return err;
  if (OSErr err = FSMakeChildRef(folder, *path, log)) return err;
  *carried = true;
  return noErr;
}

// Calls write(position, bytes, count) for each write the journal carried
// for the log after its last log-file record, in file order.
template <typename Write>
void ForEachCarriedLogWrite(const UInt8* b,
                            const std::vector<std::pair<SInt64, SInt64>>& logRecords,
                            std::size_t first, Write write) {
  for (std::size_t k = first + 1; k < logRecords.size(); ++k) {
    const UInt8* r = b + logRecords[k].first;
    if (ReadBE16(r + 4) != UInt16(kJournalLogBytes) || logRecords[k].second < 8) continue;
    if (!write(SInt64(ReadBE64(r + 16)), r + 24, SInt32(logRecords[k].second - 8))) return;
  }
}

// Writes back into the log the writes the journal carried for it. A log
// that is no longer there is left missing.
[[nodiscard]] OSErr ReplayLogWrites(const FSRef& dataFile, const UInt8* b,
                                    const std::vector<std::pair<SInt64, SInt64>>& logRecords,
                                    bool* replayed) {
  *replayed = false;
  FSRef log;
  std::size_t first = 0;
  std::string path;
  bool carried = false;
  if (OSErr err = CarriedLog(dataFile, b, logRecords, &log, &first, &path, &carried)) return err;
  if (!carried) return noErr;
  if (FSRefExists(log) != noErr) {
    platform::Log(platform::LogLevel::kWarning,
                  "the log " + path + " the journal wrote to is gone; its last actions are lost");
    return noErr;
  }
  SInt16 file = 0;
  if (OSErr err = FSOpenFork(log, fsRdWrPerm, &file)) return err;
  OSErr err = noErr;
  ForEachCarriedLogWrite(b, logRecords, first,
                         [&](SInt64 position, const UInt8* bytes, SInt32 count) {
                           SInt32 actual = 0;
                           err = FSWriteFork(file, fsFromStart, position, count, bytes, &actual);
                           *replayed = true;
                           return err == noErr;
                         });
  if (err == noErr) err = FSFlushFork(file);
  if (OSErr closed = FSCloseFork(file); err == noErr) err = closed;
  return err;
}

// The log-file and log-bytes records, for ReplayLogWrites.
template <typename Records>
void CollectLogRecords(const Records& records, JournalReplayPlan& p) {
  for (const auto& rec : records)
    if (rec.type == kJournalLogFile || rec.type == kJournalLogBytes)
      p.logRecords.emplace_back(rec.payload - 16, rec.length);
}

}  // namespace

OSErr ReadDataFileJournal(const FSRef& dataFile, JournalReplayPlan* plan) {
  JournalReplayPlan& p = *plan;
  JournalRecoveryReport& r = p.report;
  r = JournalRecoveryReport{};
  p.writes.clear();
  p.logRecords.clear();
  p.bytes.clear();
  p.replays = false;
  p.dataFile = dataFile;
  if (OSErr err = JournalFileFor(dataFile, &p.journal)) return Result(err);
  if (FSRefExists(p.journal) != noErr) return Result(noErr);
  r.journalFound = true;
  {
    SInt16 journal = 0;
    if (OSErr err = FSOpenFork(p.journal, fsRdPerm, &journal)) return Result(err);
    OSErr err = ReadWhole(journal, &p.bytes);
    IgnoreError(FSCloseFork(journal), "read-only: the read's result decides");
    if (err != noErr) return Result(err);
  }
  const SInt64 size = SInt64(p.bytes.size());
  const UInt8* b = p.bytes.data();
  JournalHead head;
  if (!ReadJournalHead(b, size, &head))
    return Result(noErr);  // not usable: the opening decides as without one

  // First pass: the last checkpoint, so that records it covers are skipped.
  struct Record {
    SInt16 type;
    UInt64 sequence;
    SInt64 payload;
    SInt64 length;
  };
  std::vector<Record> records;
  UInt64 checkpoint = head.checkpoint;
  const UInt32 seed = JournalEpochSeed(head.epoch);
  bool tornTail = false;
  for (SInt64 at = head.size; at < size;) {
    if (size - at < 4) {
      tornTail = true;
      break;
    }
    const SInt64 length = ReadBE32(b + at);
    if (length == 0) break;  // the end of the records
    if (length < kJournalRecordOverhead || length > size - at ||
        ReadBE32(b + at + length - 4) != Crc32c(b + at, std::size_t(length - 4), seed)) {
      tornTail = true;
      break;
    }
    Record rec{SInt16(ReadBE16(b + at + 4)), ReadBE64(b + at + 8), at + 16,
               length - kJournalRecordOverhead};
    if (rec.type == kJournalCheckpoint) checkpoint = std::max(checkpoint, rec.sequence);
    records.push_back(rec);
    at += length;
  }

  // Whose journal it is: the identity in its head must be the data file's;
  // a journal of the first layout must name this very file as segment 1.
  UInt8 header[kDataFileHeaderSize] = {};
  const bool haveHeader = ReadDataFileHeader(dataFile, header);
  bool ours = false;
  if (head.version == kJournalVersionV1) {
    ours = true;
    for (const Record& rec : records) {
      if (rec.type != kJournalSegments) continue;
      const std::vector<SegmentName> names =
          ParseSegments(b + rec.payload, rec.length, head.version);
      FSRef first;
      ours = !names.empty() && FSMakeRefFromColonPath(names[0].path, &first) == noErr &&
             first == dataFile;
      break;
    }
  } else {
    ours =
        haveHeader && std::memcmp(header + kHdrIdentity, head.identity, kDataFileIdentitySize) == 0;
  }
  // One that holds nothing to replay (a clean close before the data file
  // was replaced) is no one's loss: the opening goes on, and the journal
  // opened next starts it afresh.
  const bool owed = std::any_of(records.begin(), records.end(), [&](const Record& rec) {
    return rec.type == kJournalCommit && rec.sequence > checkpoint;
  });
  if (!ours) {
    if (!owed) return Result(noErr);
    r.refused = true;
    platform::Log(platform::LogLevel::kWarning,
                  "the journal " + FSRefGetColonPath(p.journal) +
                      " was written for another data file than " + FSRefGetColonPath(dataFile) +
                      "; both are left as they are (move the journal away to open the file "
                      "without it)");
    return Result(kErrJournalOfOtherFile);
  }

  r.usable = true;
  r.tornTail = tornTail;

  SegmentResolver segments(dataFile, !haveHeader || SInt32(ReadBE32(header)) == -1, p.writes);
  bool haveSegments = false;
  for (const Record& rec : records) {
    const UInt8* payload = b + rec.payload;
    if (rec.type == kJournalSegments) {
      segments.SetSegments(ParseSegments(payload, rec.length, head.version),
                           head.version == kJournalVersionV1);
      haveSegments = true;
      continue;
    }
    if (rec.type != kJournalCommit || rec.sequence <= checkpoint) continue;
    if (!haveSegments) break;  // a journal always names its segments first
    if (rec.length < 4) continue;
    const UInt32 count = ReadBE32(payload);
    SInt64 at = 4;
    for (UInt32 i = 0; i < count; ++i) {
      if (rec.length - at < 12) break;
      const SInt32 address = SInt32(ReadBE32(payload + at));
      const SInt32 offset = SInt32(ReadBE32(payload + at + 4));
      const SInt32 length = SInt32(ReadBE32(payload + at + 8));
      if (length < 0 || offset < 0 || length > rec.length - at - 12) break;
      FSRef file;
      if (OSErr err = segments.FileOf(SegmentOfAddress(address), &file)) return Result(err);
      p.writes.push_back({file, OffsetOfAddress(address) + offset, payload + at + 12, length});
      ++r.rangesReplayed;
      at += 12 + length;
    }
    ++r.commitsReplayed;
  }

  // The state word of segment 1: a cut cache write is complete once the
  // commits are in.
  if (haveSegments) {
    FSRef first;
    if (OSErr err = segments.FileOf(1, &first)) return Result(err);
    UInt8 word[4] = {};
    std::memcpy(word, header + 4, 4);
    OverlayPendingDataFileWrites(p.writes, first, 4, word, 4);
    if (word[0] >= 5 && word[0] <= 7) {
      static const UInt8 kZero[4] = {};
      p.writes.push_back({first, 4, kZero, 4});
      r.stateReset = true;
    }
  }
  // The log's own writes the journal carried: the log must hold everything
  // the data file holds, and more is fine.
  CollectLogRecords(records, p);
  const bool logBytes = std::any_of(p.logRecords.begin(), p.logRecords.end(), [&](const auto& l) {
    return ReadBE16(b + l.first + 4) == UInt16(kJournalLogBytes);
  });
  p.replays = !p.writes.empty() || logBytes;

  // Which state of the file: the commits after the checkpoint were written
  // against the generation the last checkpoint (or the head) names. A head
  // that names none (a journal made before generations, or one whose replay
  // began) binds none.
  p.headGeneration = head.version == kJournalVersion ? head.generation : 0;
  UInt32 journalGeneration = p.headGeneration;
  SInt32 table = kNoDataAddress;  // where the checkpoint left the segment table
  if (journalGeneration != 0)
    for (const Record& rec : records)
      if (rec.type == kJournalCheckpoint && rec.length >= 4) {
        journalGeneration = ReadBE32(b + rec.payload);
        table = rec.length >= 8 ? SInt32(ReadBE32(b + rec.payload + 4)) : kNoDataAddress;
      }
  r.journalGeneration = journalGeneration;
  if (journalGeneration == 0) return Result(noErr);
  const DataFileGenerationFound found = FindDataFileGeneration(
      dataFile, haveHeader ? header : nullptr, table, journalGeneration, p.writes);
  r.dataGeneration = found.generation;
  r.otherGeneration = !found.matches;
  if (!r.otherGeneration) return Result(noErr);
  // Owing nothing, it is no one's loss: started afresh when it opens.
  p.writes.clear();
  p.logRecords.clear();
  p.replays = false;
  r = JournalRecoveryReport{};
  r.journalFound = r.otherGeneration = true;
  r.journalGeneration = journalGeneration;
  r.dataGeneration = found.generation;
  if (!owed) return Result(noErr);
  platform::Log(
      platform::LogLevel::kWarning,
      "the journal " + FSRefGetColonPath(p.journal) + " holds changes written against generation " +
          GenerationText(journalGeneration) + " of the data file " + FSRefGetColonPath(dataFile) +
          ", which is at generation " + GenerationText(found.generation) +
          " (an older or other copy of the file, such as a backup put back over it): replayed "
          "into it they would damage it, so nothing is replayed or written. Put back the data "
          "file the journal was written for, or open this one without the journal's changes by "
          "the server's setting that sets the journal aside (its writes to the log then go "
          "into the log, so that integrating the log brings the changes back)");
  const UnmatchedJournalAnswer ask = UnmatchedJournalQuestion();
  if (!ask || !ask(dataFile, p.journal)) {
    r.refused = true;
    return Result(kErrJournalOfOtherFile);
  }
  r.setAside = p.setAside = true;
  CollectLogRecords(records, p);
  return Result(noErr);
}

OSErr ReplayDataFileJournal(const JournalReplayPlan& p,
                            const std::function<SInt16(const FSRef&)>& ownFork,
                            bool* logWritesReplayed) {
  if (logWritesReplayed) *logWritesReplayed = false;
  if (p.setAside) {
    // The journal's writes to the log go there first: the log then holds
    // every acknowledged action, for an integration to bring them back.
    bool replayed = false;
    if (OSErr err = ReplayLogWrites(p.dataFile, p.bytes.data(), p.logRecords, &replayed))
      return Result(err);
    if (logWritesReplayed) *logWritesReplayed = replayed;
    return Result(SetJournalAside(p.journal));
  }
  if (!p.replays) return Result(noErr);
  // The generation check passed; the commits may change the file's own
  // generation as they go in, so a crash during the replay must not make
  // the next opening refuse what is half replayed: the head names none from
  // now on (one sector, written whole or not at all), and the journal is
  // emptied at the end anyway.
  if (p.headGeneration != 0 && SInt64(p.bytes.size()) >= kJournalHeadSize) {
    UInt8 head[kJournalHeadSize];
    std::memcpy(head, p.bytes.data(), kJournalHeadSize);
    std::memset(head + 32, 0, 4);
    WriteBE32(head + 36, Crc32c(head, 36));
    SInt16 journal = 0;
    OSErr err = FSOpenFork(p.journal, fsRdWrPerm, &journal);
    if (err != noErr) return Result(err);
    SInt32 actual = 0;
    err = FSWriteFork(journal, fsFromStart, 0, kJournalHeadSize, head, &actual);
    if (err == noErr) err = FSFlushFork(journal);
    if (OSErr closed = FSCloseFork(journal); err == noErr) err = closed;
    if (err != noErr) return Result(err);
  }
  {
    SegmentWriter segments(ownFork);
    for (const PendingDataFileWrite& w : p.writes)
      if (OSErr err = segments.Write(w)) return Result(err);
    if (OSErr err = segments.SyncAll()) return Result(err);
  }
  bool replayed = false;
  if (OSErr err = ReplayLogWrites(p.dataFile, p.bytes.data(), p.logRecords, &replayed))
    return Result(err);
  if (logWritesReplayed) *logWritesReplayed = replayed;
  // Everything is in the segments: the journal starts empty.
  SInt16 journal = 0;
  OSErr err = FSOpenFork(p.journal, fsRdWrPerm, &journal);
  if (err != noErr) return Result(err);
  err = FSSetForkSize(journal, fsFromStart, 0);
  if (err == noErr) err = FSFlushFork(journal);
  if (OSErr closed = FSCloseFork(journal); err == noErr) err = closed;
  return Result(err);
}

OSErr RecoverDataFileJournal(const FSRef& dataFile, JournalRecoveryReport* report) {
  JournalReplayPlan plan;
  bool logWritesReplayed = false;
  OSErr err = ReadDataFileJournal(dataFile, &plan);
  if (err == noErr) err = ReplayDataFileJournal(plan, {}, &logWritesReplayed);
  if (report) {
    *report = plan.report;
    report->logWritesReplayed = logWritesReplayed;
  }
  return Result(err);
}

UnmatchedJournalAnswer& UnmatchedJournalQuestion() {
  static UnmatchedJournalAnswer answer = nullptr;
  return answer;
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
  JournalHead head;
  if (!ReadJournalHead(b, size, &head))
    return Result(noErr);  // the recovery would not use it either
  // The same walk as the recovery's: records up to the first that fails its
  // CRC, commits after the last checkpoint.
  UInt64 checkpoint = head.checkpoint;
  UInt64 lastCommit = 0;
  const UInt32 seed = JournalEpochSeed(head.epoch);
  for (SInt64 at = head.size; size - at >= 4;) {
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

namespace {
const JournalReplayPlan* gPlanBeingChecked = nullptr;
}  // namespace

const JournalReplayPlan* JournalPlanBeingChecked() { return gPlanBeingChecked; }
void SetJournalPlanBeingChecked(const JournalReplayPlan* plan) { gPlanBeingChecked = plan; }

bool OverlayCarriedLogWrites(const JournalReplayPlan& plan, const FSRef& log, SInt64 offset,
                             UInt8* bytes, SInt32 count, SInt64* extent) {
  if (extent) *extent = 0;
  FSRef carriedLog;
  std::size_t first = 0;
  std::string path;
  bool carried = false;
  if (CarriedLog(plan.dataFile, plan.bytes.data(), plan.logRecords, &carriedLog, &first, &path,
                 &carried) != noErr ||
      !carried || !(carriedLog == log))
    return false;
  bool overlaid = false;
  ForEachCarriedLogWrite(plan.bytes.data(), plan.logRecords, first,
                         [&](SInt64 position, const UInt8* written, SInt32 length) {
                           if (extent) *extent = std::max(*extent, position + length);
                           const SInt64 from = std::max(position, offset);
                           const SInt64 to = std::min(position + length, offset + count);
                           if (from < to) {
                             std::memcpy(bytes + (from - offset), written + (from - position),
                                         std::size_t(to - from));
                             overlaid = true;
                           }
                           return true;
                         });
  return overlaid;
}
