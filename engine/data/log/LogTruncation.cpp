#include "engine/data/log/LogTruncation.h"

#include <algorithm>
#include <vector>

#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFormat.h"

namespace {

constexpr SInt32 kCutCopyChunk = 1 << 20;

// Copies the first `count` bytes of the fork `from` to the fork `to`.
OSErr CopyLogBytes(SInt16 from, SInt16 to, SInt64 count) {
  std::vector<UInt8> chunk(size_t(std::min<SInt64>(kCutCopyChunk, std::max<SInt64>(count, 1))));
  for (SInt64 at = 0; at < count;) {
    const SInt32 want = SInt32(std::min<SInt64>(kCutCopyChunk, count - at));
    SInt32 got = 0;
    OSErr err = FSReadFork(from, fsFromStart, at, want, chunk.data(), &got);
    if (got != want) return err != noErr ? err : OSErr(eofErr);
    SInt32 put = 0;
    err = FSWriteFork(to, fsFromStart, at, want, chunk.data(), &put);
    if (err != noErr) return err;
    if (put != want) return ioErr;
    at += want;
  }
  return noErr;
}

// Writes the kept bytes of `log` with `header` to `cut`, synced. The count of
// actions the kept bytes hold goes to word 0.
OSErr WriteCutLog(const FSRef& log, const FSRef& cut, SInt64 keep, LogFileHeader header) {
  if (OSErr err = FSCreateReplacementFile(log, cut)) return err;
  SInt16 from = 0, to = 0;
  OSErr err = FSOpenFork(log, fsRdPerm, &from);
  if (err == noErr) err = FSOpenFork(cut, fsWrPerm, &to);
  if (err == noErr) err = CopyLogBytes(from, to, keep);
  if (err == noErr) {
    LogFileReader counter(cut);
    err = counter.Open();
    if (err == noErr) err = counter.Parse(false) == kLogStatusMemory ? memFullErr : noErr;
    header.words[0] = UInt32(counter.GetActionsParsed());
  }
  if (err == noErr) {
    UInt8 bytes[kLogHeaderSize];
    EncodeLogFileHeader(header, bytes);
    SInt32 put = 0;
    err = FSWriteFork(to, fsFromStart, 0, kLogHeaderSize, bytes, &put);
    if (err == noErr && put != kLogHeaderSize) err = ioErr;
  }
  if (err == noErr) err = FSFlushFork(to);
  if (to) {
    const OSErr closed = FSCloseFork(to);
    if (err == noErr) err = closed;
  }
  if (from) IgnoreError(FSCloseFork(from), "the log was only read");
  return err;
}

}  // namespace

SInt16 TruncateLogFileAfterAction(const FSRef& log, UInt64 n) {
  FSRef target;
  if (FSRefExists(log) != noErr || FSItemBehindLink(log, &target) != noErr) return kLogStatusNoFile;

  SInt64 keep = 0;
  LogFileHeader header;
  SInt16 status = 0;
  {
    LogFileReader reader(target);
    if (SInt16 opened = reader.Open()) return opened;
    status = reader.Parse(true);
    header = reader.GetFileHeader();
    const UInt64 first = header.FirstAction();
    const UInt64 end = header.EndAction();
    if (n < first || n > end) return paramErr;
    keep = reader.PositionOfAction(n);
    // A damaged tail may end the file before n: the header names what it holds.
    const UInt64 last = first + reader.CurrentCount();
    header.SetEndAction(last);
    // Word 8 names where the last kept action starts, as the writer keeps
    // it: the opening judges the log by it, and a log opened again appends
    // after the action it names. Nothing kept: 0, as in a new log.
    header.words[8] = last > first ? UInt32(reader.CurrentActionPosition()) : 0;
    // Cut after the last action, the bytes stay and only the header changes
    // (word 8 as the writer left it).
    if (last == end) {
      header.words[8] = reader.GetFileHeader().words[8];
      FSCatalogInfo info;
      if (OSErr err = FSGetCatalogInfo(target, &info)) return err;
      keep = info.dataLogicalSize;
    }
  }

  FSRef folder, cut;
  OSErr err = FSGetParentRef(target, &folder);
  if (err == noErr) err = FSMakeChildRef(folder, FSRefGetName(target) + kLogCutSuffix, &cut);
  if (err != noErr) return err;
  err = WriteCutLog(target, cut, keep, header);
  if (err == noErr) err = FSReplaceObject(cut, target);
  if (err != noErr) {
    IgnoreError(FSDeleteObject(cut), "the log stays as it was; the copy may not exist");
    return err;
  }
  if (OSErr synced = FSSyncFolder(folder)) return synced;
  return status;
}

SInt16 TruncateLogAfterAction(UInt64 n) {
  FSRef log;
  const bool wasOpen = GetLogFileRef(&log);
  if (!wasOpen && (!LogHooks().locate || !LogHooks().locate(&log))) return kLogStatusNoFile;
  if (wasOpen)
    if (OSErr err = ShutLogFile()) return err;
  const SInt16 status = TruncateLogFileAfterAction(log, n);
  if (wasOpen)
    if (OSErr err = OpenNamedLogFile(log)) return err;
  return status;
}
