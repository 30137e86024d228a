/*
 * Walks a log action by action through a read buffer and keeps one current action: its header, its
 * payload and count_, the counted actions passed so far. ReadNextAction takes the action at
 * position_, and Parse, GoToAction and CollectOpenTransactions are loops around it. Open must come
 * first, then Parse with buildIndex, since GoToAction needs that index to go back or far ahead. A
 * counted action's number is the header's first action number plus count_, so code that moves
 * position_ to another action must set count_ with it. EncodeLogStructureDescription writes the
 * layout that ReadStructure reads.
 */
#include "engine/data/log/LogFileReader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/data/log/LogFile.h"
#include "platform/Endian.h"

namespace {

constexpr SInt64 kReadBufferBytes = 1 << 20;
constexpr SInt32 kNameBytes = 32;
constexpr UInt8 kSubtableFieldType = 7;

std::string NameOf(const UInt8* bytes) {
  const UInt8* end = std::find(bytes, bytes + kNameBytes, UInt8(0));
  return std::string(bytes, end);
}

void PutName(std::vector<UInt8>& out, const std::string& name) {
  const size_t at = out.size();
  out.resize(at + kNameBytes, 0);
  // At most 31 bytes are copied, so a zero always ends the stored name: one of 40 bytes keeps its
  // first 31.
  std::memcpy(out.data() + at, name.data(), std::min<size_t>(name.size(), kNameBytes - 1));
}

void Put16(std::vector<UInt8>& out, UInt16 v) {
  out.push_back(UInt8(v >> 8));
  out.push_back(UInt8(v));
}

void PutField(std::vector<UInt8>& out, const LogStructureField& f) {
  PutName(out, f.name);
  out.push_back(f.type);
  out.resize(out.size() + 33, 0);
}

}  // namespace

std::vector<UInt8> EncodeLogStructureDescription(const LogStructureDescription& d) {
  std::vector<UInt8> out;
  Put16(out, UInt16(d.tables.size()));
  for (const LogStructureTable& t : d.tables) {
    PutName(out, t.name);
    Put16(out, UInt16(t.fields.size()));
    out.resize(out.size() + 30, 0);
    for (const LogStructureField& f : t.fields) PutField(out, f);
    // Subtable blocks follow all of the table's fields, in field order. A table with two fields,
    // one of them a subtable with 3 subfields, takes 64 + 2 * 66 + 32 + 3 * 66 = 426 bytes.
    for (const LogStructureField& f : t.fields) {
      if (f.type != kSubtableFieldType) continue;
      Put16(out, UInt16(f.subfields.size()));
      out.resize(out.size() + 30, 0);
      for (const LogStructureField& s : f.subfields) PutField(out, s);
    }
  }
  return out;
}

LogFileReader::LogFileReader(const FSRef& file) : file_(file) {}

LogFileReader::~LogFileReader() {
  if (fork_) IgnoreError(FSCloseFork(fork_), "a destructor has no one to tell");
}

SInt16 LogFileReader::Open() {
  if (FSRefExists(file_) != noErr) return kLogStatusNoFile;
  // The open log's actions that wait in memory are read from the file too.
  if (FSRef open; GetLogFileRef(&open) && open == file_)
    if (OSErr err = WritePendingLogActions()) return err;
  if (OSErr err = FSOpenFork(file_, fsRdPerm, &fork_)) {
    fork_ = 0;
    return err;
  }
  IgnoreError(FSGetForkSize(fork_, &size_),
              "a size that cannot be read stays 0, and the header read below fails");
  if (patch_) size_ = std::max(size_, patch_->extent);
  buffer_.reserve(size_t(std::min(kReadBufferBytes, std::max<SInt64>(size_, 0))));
  Seek(0);
  UInt8 bytes[kLogHeaderSize];
  if (!Read(bytes, kLogHeaderSize)) {
    header_ = LogFileHeader{};
    return eofErr;
  }
  header_ = DecodeLogFileHeader(bytes);
  return 0;
}

void LogFileReader::Seek(SInt64 position) { position_ = position; }

bool LogFileReader::Read(void* out, SInt64 count) {
  if (count < 0 || position_ + count > size_) return false;
  UInt8* dst = static_cast<UInt8*>(out);
  while (count > 0) {
    const SInt64 bufferEnd = bufferStart_ + SInt64(buffer_.size());
    // The buffer is a window that refills at position_. When it holds bytes 0 to 1048575, a read
    // of 10 bytes at 1048570 copies 6, refills at 1048576 and copies the other 4.
    if (position_ < bufferStart_ || position_ >= bufferEnd) {
      const SInt64 want = std::min(kReadBufferBytes, size_ - position_);
      buffer_.resize(size_t(want));
      SInt32 got = 0;
      const OSErr err =
          FSReadFork(fork_, fsFromStart, position_, SInt32(want), buffer_.data(), &got);
      if (patch_ && (err == noErr || err == eofErr)) {
        // Past the file's end lies only what the patch writes there.
        std::fill(buffer_.begin() + std::max<SInt32>(got, 0), buffer_.end(), UInt8(0));
        // The zeros went in first so that the patch's bytes win over them, and the window counts
        // as full even where the file itself ended short.
        got = SInt32(want);
        if (patch_->lay) patch_->lay(position_, buffer_.data(), got);
      } else if (err != noErr && got <= 0) {
        buffer_.clear();
        return false;
      }
      buffer_.resize(size_t(got));
      bufferStart_ = position_;
      if (got <= 0) return false;
      continue;
    }
    const SInt64 take = std::min(count, bufferEnd - position_);
    std::memcpy(dst, buffer_.data() + (position_ - bufferStart_), size_t(take));
    dst += take;
    position_ += take;
    count -= take;
  }
  return true;
}

bool LogFileReader::Skip(SInt64 count) {
  if (count < 0 || position_ + count > size_) return false;
  // Only the position moves, so passing a large payload reads none of it.
  position_ += count;
  return true;
}

bool LogFileReader::ReadStructure(bool skip) {
  LogStructureDescription d;
  UInt8 word[2];
  if (!Read(word, 2)) return false;
  const SInt32 tables = platform::ReadBE16(word);
  UInt8 entry[66];
  for (SInt32 t = 0; t < tables; ++t) {
    LogStructureTable table;
    UInt8 head[kNameBytes + 2 + 30];
    if (!Read(head, sizeof head)) return false;
    table.name = NameOf(head);
    const SInt32 fields = platform::ReadBE16(head + kNameBytes);
    for (SInt32 f = 0; f < fields; ++f) {
      if (!Read(entry, 66)) return false;
      // The type is kept even when skipping: the next loop needs it to tell which fields have a
      // subtable block to walk over.
      if (!skip)
        table.fields.push_back({NameOf(entry), entry[kNameBytes], {}});
      else
        table.fields.push_back({{}, entry[kNameBytes], {}});
    }
    for (LogStructureField& field : table.fields) {
      if (field.type != kSubtableFieldType) continue;
      UInt8 sub[2 + 30];
      if (!Read(sub, sizeof sub)) return false;
      const SInt32 n = platform::ReadBE16(sub);
      for (SInt32 i = 0; i < n; ++i) {
        if (!Read(entry, 66)) return false;
        if (!skip) field.subfields.push_back({NameOf(entry), entry[kNameBytes], {}});
      }
    }
    if (!skip) d.tables.push_back(std::move(table));
  }
  // Replaced only after the whole description was read, so a torn one leaves the previous
  // structure in place.
  if (!skip) structure_ = std::move(d);
  return true;
}

bool LogFileReader::ReadNextAction(bool skip) {
  const SInt64 start = Position();
  UInt8 bytes[kLogActionHeaderSize];
  if (!Read(bytes, kLogActionHeaderSize)) {
    action_ = LogActionHeader{};
    action_.tag = 0;
    return false;
  }
  LogActionHeader h = DecodeLogActionHeader(bytes);
  // Zeros in the room beyond the last action stop the walk here, and action_ still describes the
  // last whole action.
  if (h.tag != kLogActionTag) return false;
  // A payload longer than the rest of the file is damage: it ends the walk
  // before anything is sized by it.
  const bool payloadFits = h.payloadLength >= 0 && h.payloadLength <= size_ - Position();
  payloadSkipped_ = false;
  switch (h.kind) {
    case kLogNewRecord:
    case kLogChangedRecord:
      // A record image is never empty: an action that says so is the start
      // of an action a power cut tore, the rest of it still the zeros of the
      // room set aside.
      if (!payloadFits || h.payloadLength == 0) return false;
      payloadSkipped_ = skip;
      if (skip) {
        if (!Skip(h.payloadLength)) return false;
        payload_.clear();
      } else {
        payload_.resize(size_t(h.payloadLength));
        if (!Read(payload_.data(), h.payloadLength)) return false;
      }
      ++count_;
      break;
    case kLogDeleteRecord:
      payload_.clear();
      ++count_;
      break;
    case kLogTransactionStart:
    case kLogTransactionValidation:
    case kLogTransactionCancel:
      if (h.payloadLength < 2 || !payloadFits) return false;
      // Read even when skipping, since the process is the payload's first two bytes and Parse
      // pairs transactions by it.
      payload_.resize(size_t(h.payloadLength));
      if (!Read(payload_.data(), h.payloadLength)) return false;
      h.process = SInt16(platform::ReadBE16(payload_.data()));
      ++count_;
      break;
    case kLogStructureAtStart:
    case kLogStructureLater:
      payload_.clear();
      // A description is walked by its own counts, not by payloadLength, and leaves count_ alone
      // because it takes no action number.
      if (!ReadStructure(skip)) return false;
      if (h.kind == kLogStructureAtStart) readKind7_ = true;
      break;
    default: payload_.clear(); break;
  }
  action_ = h;
  actionStart_ = start;
  actionEnd_ = Position();
  return true;
}

bool LogFileReader::NothingWrittenAt(SInt64 position, SInt32 count) {
  const SInt64 kept = position_;
  std::vector<UInt8> bytes(size_t(std::max<SInt32>(count, 0)));
  Seek(position);
  const bool read = Read(bytes.data(), SInt64(bytes.size()));
  Seek(kept);
  return !read || std::all_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b == 0; });
}

SInt64 LogFileReader::FirstActionPosition() {
  Seek(kLogHeaderSize);
  UInt8 word[4];
  if (Read(word, 4) && platform::ReadBE32(word) == kLogActionTag) return kLogHeaderSize;
  return kLogAlternateActionsOffset;
}

SInt16 LogFileReader::Parse(bool buildIndex,
                            const std::function<void(const LogActionHeader&)>& each) {
  if (!fork_) return 0;
  SInt16 status = 0;
  if (buildIndex) index_.clear();
  const SInt64 start = FirstActionPosition();
  // Entry 0 is the first action's position; entry k is the position just after counted action 128
  // * k.
  if (buildIndex) index_.push_back(start);
  Seek(start);
  count_ = 0;
  actionsParsed_ = 0;
  const UInt64 first = header_.FirstAction();
  firstAfterStructure_ = first + 1;
  std::set<SInt16> open;
  while (ReadNextAction(true)) {
    ++actionsParsed_;
    if (each) each(action_);
    const SInt8 kind = action_.kind;
    if (kind == kLogStructureAtStart) {
      open.clear();
      // With a first action number of 100 and 40 counted actions before this description, the next
      // counted action is 141.
      firstAfterStructure_ = first + count_ + 1;
    } else if (kind == kLogTransactionStart) {
      if (!open.insert(action_.process).second) status = kLogStatusBadData;
    } else if (kind == kLogTransactionValidation || kind == kLogTransactionCancel) {
      if (open.erase(action_.process) == 0) status = kLogStatusBadData;
    }
    // Only a counted action may add an entry. A description at the start of the log leaves count_
    // at 0, and 0 % 128 == 0 would add a second entry there and shift all the later ones.
    if (buildIndex && IsCountedLogKind(kind) && count_ % 128 == 0) index_.push_back(Position());
  }
  return status;
}

UInt64 LogFileReader::GoToAction(UInt64 n) {
  passedDescription_ = false;
  const UInt64 first = header_.FirstAction();
  if (!fork_ || n > header_.EndAction() || n < first) return 0;
  const UInt64 rel = n - first;
  // The walk of Parse leaves its last action current without its payload.
  const bool reread = rel == count_ && payloadSkipped_;
  if (rel == count_ && !reread) return count_;
  const UInt64 startCount = count_;
  // A target at most 256 actions ahead is reached by reading on; going back, going further or
  // fetching a skipped payload starts from an index entry.
  if (rel < count_ || rel > count_ + 256 || reread) {
    UInt64 element = 0;
    UInt64 base = 0;
    // A multiple of 128 starts one entry early, because the target itself must be read to become
    // current. For 256, entry 1 gives base 128 and 128 actions are read; entry 2 would set count_
    // to 256 with nothing read. For 300, entry 2 gives base 256 and 44 are read.
    if (rel % 128 == 0 && rel != 0) {
      element = rel / 128 - 1;
      base = rel - 128;
    } else {
      element = rel / 128;
      base = 128 * element;
    }
    // An index shorter than asked (a file that ends early) starts from its last entry.
    if (index_.empty()) return 0;
    if (element >= index_.size()) {
      element = index_.size() - 1;
      base = 128 * element;
    }
    Seek(index_[size_t(element)]);
    count_ = base;
  }
  readKind7_ = false;
  while (count_ < rel && ReadNextAction(false)) {
  }
  // Only a single step forward reports a description: readKind7_ was cleared before the walk, so
  // it tells of one lying between the two actions.
  if (rel == startCount + 1 && readKind7_) passedDescription_ = true;
  return count_;
}

SInt64 LogFileReader::PositionOfAction(UInt64 n) {
  GoToAction(n);
  return Position();
}

void LogFileReader::CollectOpenTransactions(UInt64 n, std::vector<OpenTransactionMark>* list) {
  list->clear();
  const UInt64 first = header_.FirstAction();
  if (n < first) return;
  const UInt64 rel = n - first;
  // The walk cannot go back, so a current action beyond n leaves the list empty.
  if (count_ > rel) return;
  auto examine = [&] {
    switch (action_.kind) {
      case kLogStructureAtStart: list->clear(); break;
      case kLogTransactionStart: list->push_back({action_.process, first + count_}); break;
      case kLogTransactionValidation:
      case kLogTransactionCancel:
        list->erase(std::remove_if(
                        list->begin(), list->end(),
                        [&](const OpenTransactionMark& m) { return m.process == action_.process; }),
                    list->end());
        break;
      default: break;
    }
  };
  // The current action is examined first, as ReadNextAction would go past it. With a first number
  // of 100 and count_ at 5, a start found here is marked 105. Transactions started before the
  // current action are not listed.
  if (action_.tag == kLogActionTag) examine();
  while (count_ < rel && ReadNextAction(true)) examine();
}
