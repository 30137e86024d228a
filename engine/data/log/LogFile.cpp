#include "engine/data/log/LogFile.h"

#include <algorithm>
#include <cstring>

#include "engine/data/DataAddress.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Assert.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/ProcessGlobals.h"

namespace {

// The file grows by this much zeroed room at a time, so that most syncs
// write data only; a reader stops at the first zero word where a tag should
// be, and closing cuts the room off again.
constexpr SInt64 kLogRoomStep = 1 << 20;
// Actions wait in memory up to this many bytes (or until something needs
// them in the file, see WritePendingLogActions) and then go out together.
constexpr std::size_t kLogPendingLimit = 1 << 20;

struct LogState {
  SInt16 file = 0;  // fork reference, 0 when no log is open
  FSRef ref;
  LogFileHeader header;
  SInt64 end = 0;  // end of the last action, pending ones included
  // Actions appended since the last write, not in the file yet: their bytes,
  // to go at pendingAt, the end of the actions the file holds. The header
  // in memory names them; fileHeader is what offset 0 of the file holds.
  std::vector<UInt8> pending;
  SInt64 pendingAt = 0;
  LogFileHeader fileHeader;
  SInt64 reserved = 0;        // the file's size: room set aside beyond end
  bool unsynced = false;      // written since the last sync
  bool needFullSync = false;  // the size changed since the last sync
  bool suspended = false;
  // The bytes after the header written since the last sync that succeeded
  // (actions, and the zeros of a rewind), kept so that a failed sync is
  // followed by the same bytes written again: after a failed fsync the
  // kernel may have dropped them while marking them clean, and a second
  // fsync would answer noErr without writing them.
  std::vector<UInt8> written;
  SInt64 writtenFrom = -1;  // -1: nothing written since the last sync
  bool syncFailed = false;  // the next sync writes the header and those bytes first
  // Since the last sync: writes the journal carried (it gives them back
  // after a failed sync), and writes it did not (kept in `written`, and
  // synced before the journal syncs).
  bool carried = false;
  bool uncarried = false;
};

LogState gLog;
LogFileHooks gHooks;

// Where the actions end in a file opened again: after the action the header's
// word 8 points at, when that one can be sized from its header; else the
// file's size (a file another writer left without room).
SInt64 FindEndOfActions(const LogFileHeader& header, SInt64 size) {
  if (header.ActionCount() == 0) return std::min<SInt64>(size, kLogHeaderSize);
  const SInt64 last = header.EndPosition();
  UInt8 bytes[kLogActionHeaderSize];
  SInt32 got = 0;
  if (last < kLogHeaderSize || last + kLogActionHeaderSize > size ||
      FSReadFork(gLog.file, fsFromStart, last, kLogActionHeaderSize, bytes, &got) != noErr ||
      got != kLogActionHeaderSize)
    return size;
  const LogActionHeader h = DecodeLogActionHeader(bytes);
  if (h.tag != kLogActionTag) return size;
  // A description's length is ours to know only from its header word.
  const bool description = h.kind == kLogStructureAtStart || h.kind == kLogStructureLater;
  if (description && h.payloadLength <= 0) return size;
  const SInt64 end =
      last + kLogActionHeaderSize + (HasLogPayload(h.kind) || description ? h.payloadLength : 0);
  return end <= size ? end : size;
}

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

OSErr WriteAt(SInt64 position, const void* data, SInt32 count) {
  SInt32 actual = 0;
  OSErr err = FSWriteFork(gLog.file, fsFromStart, position, count, data, &actual);
  if (err == noErr && actual != count) err = ioErr;
  return err;
}

// A write of bytes after the header reached the file: the journal carries
// it, or a copy is kept until a sync succeeds.
void NoteWritten(SInt64 position, const void* data, SInt32 count);

// Keeps a copy of bytes written after the header until a sync succeeds.
// Actions are appended at the end and a rewind zeroes back from the end, so
// each write meets or overlaps the copy; a gap is filled from the file.
void KeepUnsynced(SInt64 position, const void* data, SInt32 count) {
  std::vector<UInt8>& w = gLog.written;
  const UInt8* p = static_cast<const UInt8*>(data);
  if (gLog.writtenFrom < 0) {
    gLog.writtenFrom = position;
    w.assign(p, p + count);
    return;
  }
  SInt64 from = gLog.writtenFrom;
  if (position < from) {
    std::vector<UInt8> before(std::size_t(from - position), 0);
    w.insert(w.begin(), before.begin(), before.end());
    from = gLog.writtenFrom = position;
  }
  const SInt64 end = from + SInt64(w.size());
  if (position > end) {
    // A gap: its bytes as the file holds them.
    std::vector<UInt8> gap(std::size_t(position - end), 0);
    SInt32 got = 0;
    IgnoreError(FSReadFork(gLog.file, fsFromStart, end, SInt32(gap.size()), gap.data(), &got),
                "bytes that cannot be read stay zero in the copy");
    w.insert(w.end(), gap.begin(), gap.end());
  }
  const std::size_t at = std::size_t(position - from);
  if (w.size() < at + std::size_t(count)) w.resize(at + std::size_t(count));
  std::memcpy(w.data() + at, p, std::size_t(count));
}

void NoteWritten(SInt64 position, const void* data, SInt32 count) {
  if (NoteLogFileWrite(position, data, count)) {
    gLog.carried = true;
  } else {
    KeepUnsynced(position, data, count);
    gLog.uncarried = true;
  }
}

// No log any more: the journal stops carrying it and syncing it.
[[nodiscard]] OSErr DetachFromJournal() {
  JournalHooks().preSync = nullptr;
  JournalHooks().preCheckpoint = nullptr;
  return CarryLogInJournal(nullptr);
}

// Writes the header held in memory at offset 0 (the journal carries it for
// a recovery; it is written again from memory after a failed sync).
[[nodiscard]] OSErr WriteHeaderBytes() {
  UInt8 bytes[kLogHeaderSize];
  EncodeLogFileHeader(gLog.header, bytes);
  OSErr err = WriteAt(0, bytes, kLogHeaderSize);
  if (!err && NoteLogFileWrite(0, bytes, kLogHeaderSize)) gLog.carried = true;
  if (!err) {
    gLog.fileHeader = gLog.header;
    gLog.end = std::max<SInt64>(gLog.end, kLogHeaderSize);
    gLog.reserved = std::max<SInt64>(gLog.reserved, kLogHeaderSize);
    gLog.unsynced = true;
  }
  return Result(err);
}

OSErr OpenFork(const FSRef& file) {
  SInt16 fork = 0;
  if (OSErr err = FSOpenFork(file, fsRdWrPerm, &fork)) return err;
  gLog = LogState{};
  gLog.file = fork;
  gLog.ref = file;
  if (OSErr err = FSGetForkSize(fork, &gLog.reserved)) {
    IgnoreError(FSCloseFork(fork), "cleaning up after a failure the caller hears");
    gLog = LogState{};
    return err;
  }
  gLog.end = gLog.reserved;
  LogFileInUse = 1;
  // The journal carries the log's writes, so its group commit makes them
  // durable with its own records; the log syncs itself before a checkpoint
  // lets the journal forget them, and before the journal's sync when some
  // write was not carried.
  JournalHooks().preSync = SyncUncarriedLogWrites;
  JournalHooks().preCheckpoint = SyncLogFile;
  if (OSErr err = CarryLogInJournal(&file)) {
    IgnoreError(FSCloseFork(fork), "cleaning up after a failure the caller hears");
    gLog = LogState{};
    LogFileInUse = 0;
    IgnoreError(DetachFromJournal(), "the failure that stopped the opening is what counts");
    return err;
  }
  return noErr;
}

}  // namespace

OSErr CreateLogFile(const FSRef& file, SInt32 logNumber) {
  if (gLog.file) IgnoreError(ShutLogFile(), "the log being replaced goes anyway");
  if (FSRefExists(file) == noErr)
    IgnoreError(FSDeleteObject(file), "a file that stays makes the creation below fail");
  if (OSErr err = FSCreateFile(file, kLogFileCreator, kLogFileType)) return Result(err);
  if (OSErr err = OpenFork(file)) return Result(err);
  DataFileLogFields fields = GetDataFileLogFields();
  fields.logNumber = logNumber > 0 ? logNumber : fields.logNumber + 1;
  fields.integratedPosition = fields.currentAction;
  gLog.header = LogFileHeader{};
  gLog.header.SetEndAction(fields.currentAction);
  gLog.header.SetFirstAction(fields.currentAction);
  gLog.header.words[6] = UInt32(fields.logNumber);
  gLog.header.SetDataFileMark(OpenDataFileIdentity());
  OSErr err = WriteLogHeader();
  if (!err) err = FSFlushFork(gLog.file);
  // The new name must survive a power cut before the data file names it (a
  // rename just before, as StartNewLogFile's, is made durable with it).
  if (!err) err = FSSyncParentFolder(file);
  if (!err) {
    EngineStep step;  // the data file's new log number commits on its own
    err = SetDataFileLogFields(fields);
  }
  if (!err && gHooks.writeStructure) err = gHooks.writeStructure();
  if (err) {
    IgnoreError(ShutLogFile(), "cleaning up after a failure the caller hears");
    IgnoreError(FSDeleteObject(file), "cleaning up after a failure the caller hears");
  }
  return Result(err);
}

OSErr WriteLogStructureDescription(SInt8 kind, const std::vector<UInt8>& description) {
  if (!gLog.file || gLog.suspended) return noErr;
  LogActionHeader h;
  h.kind = kind;
  h.process = EngineProcessNumber();
  h.payloadLength = SInt32(description.size());
  // A description is rare and what a reader of the log needs first: it is
  // in the file when this returns.
  if (OSErr err = WriteLogAction(h, description.data())) return err;
  return WritePendingLogActions();
}

OSErr OpenNamedLogFile(const FSRef& file) {
  if (FSRefExists(file) != noErr) return CreateLogFile(file);
  if (gLog.file) IgnoreError(ShutLogFile(), "the log being replaced goes anyway");
  if (OSErr err = OpenFork(file)) return Result(err);
  UInt8 bytes[kLogHeaderSize] = {};
  SInt32 got = 0;
  IgnoreError(FSReadFork(gLog.file, fsFromStart, 0, kLogHeaderSize, bytes, &got),
              "a short read is refused below by its count");
  gLog.header = gLog.fileHeader = DecodeLogFileHeader(bytes);
  // The header must be whole, and its count of actions possible in the file.
  if (got == kLogHeaderSize) gLog.end = FindEndOfActions(gLog.header, gLog.reserved);
  OSErr refused = noErr;
  if (got != kLogHeaderSize ||
      SInt64(gLog.header.ActionCount()) * kLogActionHeaderSize > gLog.end ||
      gLog.header.EndAction() < gLog.header.FirstAction()) {
    refused = kLogStatusBadData;
  } else {
    // Nothing is appended to another data file's log, nor behind actions
    // the data file holds that the log lacks; a log that names no data file
    // is marked as ours with its next header write.
    switch (LogBelongsToDataFile(gLog.header)) {
      case LogBelonging::kOtherDataFile: refused = kErrLogOfOtherDataFile; break;
      case LogBelonging::kBehind: refused = kErrLogBehindDataFile; break;
      case LogBelonging::kUnmarked: gLog.header.SetDataFileMark(OpenDataFileIdentity()); break;
      case LogBelonging::kOurs: break;
    }
  }
  if (refused != noErr) {
    IgnoreError(FSCloseFork(gLog.file), "the file is refused as a log; the caller hears that");
    gLog = LogState{};
    LogFileInUse = 0;
    IgnoreError(DetachFromJournal(), "the file is refused as a log; the caller hears that");
  }
  return Result(refused);
}

LogFileHooks& LogHooks() { return gHooks; }

OSErr ShutLogFile() {
  if (!gLog.file) return Result(noErr);
  // After a failed sync the bytes it covered go out again (SyncLogFile).
  OSErr err = gLog.syncFailed && gLog.carried ? RewriteCarriedLogWrites(WriteAt) : OSErr(noErr);
  if (!err) err = WriteLogHeader();
  if (!err && gLog.syncFailed && gLog.writtenFrom >= 0)
    err = WriteAt(gLog.writtenFrom, gLog.written.data(), SInt32(gLog.written.size()));
  if (gLog.reserved > gLog.end) {
    OSErr cut = FSSetForkSize(gLog.file, fsFromStart, gLog.end);
    if (!err) err = cut;
  }
  OSErr sync = FSFlushFork(gLog.file);
  if (!err) err = sync;
  OSErr closed = FSCloseFork(gLog.file);
  if (!err) err = closed;
  gLog = LogState{};
  LogFileInUse = 0;
  if (OSErr detached = DetachFromJournal(); !err) err = detached;
  return Result(err);
}

OSErr CloseLogFileForQuit() { return gLog.file ? ShutLogFile() : OSErr(noErr); }

bool LogFileIsOpen() { return gLog.file != 0; }

bool GetLogFileRef(FSRef* file) {
  if (!gLog.file) return false;
  *file = gLog.ref;
  return true;
}

std::string GetLogFilePath() { return gLog.file ? FSRefGetColonPath(gLog.ref) : std::string(); }

OSErr WriteLogHeader(SInt16) {
  if (!gLog.file) return noErr;
  if (!gLog.pending.empty()) return WritePendingLogActions();
  return WriteHeaderBytes();
}

const LogFileHeader& CurrentLogFileHeader() { return gLog.header; }

UInt64 NextLogActionNumber() { return gLog.header.EndAction() + 1; }

UInt64 LogEndActionInFile() { return gLog.fileHeader.EndAction(); }

OSErr WriteLogAction(LogActionHeader header, const void* payload) {
  if (!gLog.file || gLog.suspended) return noErr;
  header.tag = kLogActionTag;
  UInt32 now = 0;
  GetDateTime(&now);
  header.dateTime = now;
  const bool description = header.kind == kLogStructureAtStart || header.kind == kLogStructureLater;
  // A note's text fills the payload length word itself (LogNotes.h).
  if (!HasLogPayload(header.kind) && !description && header.kind != kLogNote)
    header.payloadLength = 0;
  const SInt32 payloadLength = HasLogPayload(header.kind) || description ? header.payloadLength : 0;
  const std::size_t size = std::size_t(kLogActionHeaderSize) + std::size_t(payloadLength);
  // A batch that would pass the limit goes out first.
  if (!gLog.pending.empty() && gLog.pending.size() + size > kLogPendingLimit)
    if (OSErr err = WritePendingLogActions()) return err;
  const SInt64 at = std::max<SInt64>(gLog.end, kLogHeaderSize);
  const SInt64 end = at + SInt64(size);
  if (end > gLog.reserved) {
    // On a disk too full for a whole step of room, just what the action needs.
    SInt64 room = (end + kLogRoomStep - 1) / kLogRoomStep * kLogRoomStep;
    OSErr grown = FSSetForkSize(gLog.file, fsFromStart, room);
    if (grown == dskFulErr && room > end) grown = FSSetForkSize(gLog.file, fsFromStart, room = end);
    if (grown != noErr) return Result(grown);
    gLog.reserved = room;
    gLog.needFullSync = true;
  }
  // Header and payload are appended whole, so an action is never split by
  // another process's.
  if (gLog.pending.empty()) gLog.pendingAt = at;
  Q7_ASSERT(gLog.pendingAt + SInt64(gLog.pending.size()) == at);
  const std::size_t from = gLog.pending.size();
  gLog.pending.resize(from + size);
  EncodeLogActionHeader(header, gLog.pending.data() + from);
  if (payloadLength > 0)
    std::memcpy(gLog.pending.data() + from + kLogActionHeaderSize, payload,
                std::size_t(payloadLength));
  gLog.end = end;
  gLog.unsynced = true;
  LogFileHeader& h = gLog.header;
  h.words[8] = UInt32(at);
  h.words[0] += 1;
  if (IsCountedLogKind(header.kind)) h.SetEndAction(h.EndAction() + 1);
  return noErr;
}

OSErr WritePendingLogActions() {
  if (!gLog.file) return noErr;
  if (gLog.pending.empty())
    return gLog.fileHeader == gLog.header ? OSErr(noErr) : WriteHeaderBytes();
  const SInt64 at = gLog.pendingAt;
  const std::vector<UInt8>& bytes = gLog.pending;
  const SInt32 count = SInt32(bytes.size());
  // The first tag goes last, in a write of its own: a batch cut short or
  // refused by the disk has no tag where it begins, so a reader stops
  // before it and the next write goes over it. The room beyond the actions
  // is zero, and every later action's tag is inside the batch.
  if (OSErr err = WriteAt(at + 4, bytes.data() + 4, count - 4)) return Result(err);
  if (OSErr err = WriteAt(at, bytes.data(), 4)) return Result(err);
  NoteWritten(at, bytes.data(), count);
  std::vector<UInt8> batch = std::move(gLog.pending);
  gLog.pending.clear();
  const OSErr err = WriteHeaderBytes();
  if (err == noErr) return noErr;
  // A header that does not name the batch: the batch is taken back by
  // clearing its first tag and waits for the next write. When even that
  // fails the batch stays in the log, which a reader finds, and the header
  // follows with the next write.
  const UInt8 zero[4] = {};
  if (WriteAt(at, zero, 4) != noErr) {
    platform::Logf(platform::LogLevel::kWarning,
                   "the log header could not follow action %llu (%d); it is written again with "
                   "the next action",
                   static_cast<unsigned long long>(gLog.header.EndAction()), err);
    return Result(noErr);
  }
  // A sync that failed writes the kept bytes again, and a recovery the
  // carried ones: they must not bring the tag back.
  NoteWritten(at, zero, 4);
  gLog.pending = std::move(batch);
  gLog.pendingAt = at;
  return Result(err);
}

namespace {

[[nodiscard]] OSErr LogRecord(SInt16 operation, const void* data, SInt32 size, SInt16 table,
                              SInt32 record) {
  LogActionHeader h;
  h.kind = SInt8(operation);
  h.process = EngineProcessNumber();
  h.table = table;
  h.record = record;
  h.payloadLength = operation == kLogOperationDelete ? 0 : size;
  return WriteLogAction(h, data);
}

}  // namespace

OSErr LogRecordOperation(SInt16 operation, const void* data, SInt32 size, SInt16 table,
                         SInt32 record) {
  if (!gLog.file || gLog.suspended) return noErr;
  if (OSErr err = LogRecord(operation, data, size, table, record)) return err;
  return NoteLogPositionInDataFile();
}

OSErr LogTransactionRecordOperation(SInt16 operation, const void* data, SInt32 size, SInt16 table,
                                    SInt32 record) {
  if (!gLog.file || gLog.suspended) return noErr;
  return LogRecord(operation, data, size, table, record);
}

OSErr LogTransactionAction(SInt8 kind, SInt16 process, const std::vector<UInt8>& payload) {
  if (!gLog.file || gLog.suspended) return noErr;
  LogActionHeader h;
  h.kind = kind;
  h.process = process;
  h.table = 1;
  h.payloadLength = SInt32(payload.size());
  return WriteLogAction(h, payload.data());
}

OSErr AppendCancelAction(SInt16 process) {
  return LogTransactionAction(kLogTransactionCancel, process, EncodeTransactionPayload(process));
}

OSErr NoteLogPositionInDataFile() {
  if (!gLog.file) return noErr;
  DataFileLogFields fields = GetDataFileLogFields();
  fields.currentAction = fields.integratedPosition = gLog.header.EndAction();
  fields.logNumber = gLog.header.LogNumber();
  return SetDataFileLogFields(fields);
}

LogFileMark MarkLogFile() {
  LogFileMark mark;
  mark.header = gLog.header;
  mark.end = gLog.end;
  mark.open = gLog.file != 0;
  return mark;
}

OSErr RewindLogFile(const LogFileMark& mark) {
  if (!gLog.file || !mark.open || gLog.end <= mark.end) return noErr;
  const SInt64 from = std::max<SInt64>(mark.end, kLogHeaderSize);
  const SInt64 fileEnd = gLog.pending.empty() ? gLog.end : gLog.pendingAt;
  gLog.header = mark.header;
  gLog.end = mark.end;
  if (fileEnd <= from) {
    // What goes back never reached the file.
    if (!gLog.pending.empty()) gLog.pending.resize(std::size_t(from - gLog.pendingAt));
    return noErr;
  }
  // The file holds actions after the mark, so nothing before it is pending.
  gLog.pending.clear();
  const std::vector<UInt8> zeros(size_t(fileEnd - from), 0);
  if (OSErr err = WriteAt(from, zeros.data(), SInt32(zeros.size()))) return Result(err);
  NoteWritten(from, zeros.data(), SInt32(zeros.size()));
  if (OSErr err = WriteHeaderBytes()) return err;
  return SyncLogFile();
}

OSErr SyncLogFile() {
  if (!gLog.file || !gLog.unsynced) return noErr;
  // A failed sync is never taken back by a later one that succeeds: what it
  // covered is written again from the copy first.
  if (gLog.syncFailed) {
    if (gLog.carried)
      if (OSErr err = RewriteCarriedLogWrites(WriteAt)) return Result(err);
    if (OSErr err = WriteLogHeader()) return err;
    if (gLog.writtenFrom >= 0)
      if (OSErr err = WriteAt(gLog.writtenFrom, gLog.written.data(), SInt32(gLog.written.size())))
        return Result(err);
  }
  if (OSErr err = WritePendingLogActions()) return err;
  OSErr err = gLog.needFullSync ? FSFlushFork(gLog.file) : FSFlushForkData(gLog.file);
  if (err == noErr) {
    gLog.unsynced = gLog.needFullSync = gLog.syncFailed = false;
    gLog.carried = gLog.uncarried = false;
    gLog.written.clear();
    gLog.writtenFrom = -1;
  } else {
    gLog.syncFailed = true;
  }
  return Result(err);
}

// The journal's group commit and a validation: the log needs a sync of its
// own only for writes the journal did not carry.
OSErr SyncUncarriedLogWrites() {
  if (OSErr err = WritePendingLogActions()) return err;
  return gLog.uncarried ? SyncLogFile() : OSErr(noErr);
}

void SuspendLogging(bool suspend) { gLog.suspended = suspend; }
bool LoggingSuspended() { return gLog.suspended; }

namespace engine_log {
void ResetForTests() {
  gLog = LogState{};
  gHooks = LogFileHooks{};
}
}  // namespace engine_log

OSErr SetDataFileLogFields(const DataFileLogFields& f) {
  if (!DataFile().open) return noErr;
  // The file never names an action the log holds only in memory: the log
  // writes it first, so the journal carries it ahead of this change.
  if (LogFileIsOpen() && f.currentAction > LogEndActionInFile())
    if (OSErr err = WritePendingLogActions()) return err;
  UInt8 h[kDataFileHeaderSize];
  std::memcpy(h, DataFile().header, sizeof h);
  platform::WriteBE64(h + kHdrLogActionNumber, f.currentAction);
  platform::WriteBE32(h + kHdrLogNumber, UInt32(f.logNumber));
  platform::WriteBE64(h + kHdrLogIntegrated, f.integratedPosition);
  h[kHdrLogBackedUp] = f.backedUp;
  SetDataFileHeaderBytes(kHdrLogActionNumber, h + kHdrLogActionNumber,
                         kHdrLogFieldsEnd - kHdrLogActionNumber);
  // The header of a foreign file is converted on its way out; only a file
  // in our own order can take the bytes as they stand into the journal.
  if (CacheJournalIsOpen() && DataFile().nativeOrder) {
    NoteDataFileChange(MakeDataAddress(1, 0), kHdrLogActionNumber,
                       DataFile().header + kHdrLogActionNumber,
                       kHdrLogFieldsEnd - kHdrLogActionNumber);
    return noErr;
  }
  return WriteDataFileHeader();
}
