/*
 * Reads and writes open files, making a second attempt after a delay when the first ends in ioErr.
 * Both directions come down to WithRetry, which also keeps the file record, the retry counts and
 * the process's last file error. The calls without a position take the file's current mark and go
 * on through the positioned ones. Seeking past the end extends only the files listed in
 * GrowingFiles.
 */
#include "engine/data/base/FileRetry.h"

#include <algorithm>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "platform/Files.h"
#include "platform/ProcessGlobals.h"

EngineIORecord DataFileIORecord;
EngineIOCounters EngineIOStatistics;

namespace {

std::vector<SInt16>& GrowingFiles() {
  static std::vector<SInt16> files;
  return files;
}

// Runs one attempt, and on ioErr a second one after the delay. The record
// names the file for the whole call, including the wait.
template <typename Attempt, typename Prepare>
[[nodiscard]] OSErr WithRetry(SInt16 file, Attempt attempt, Prepare beforeRetry) {
  // Put back at the end, so that a call nested in this one, such as one made by beforeRetry, does
  // not leave its own file in the record.
  SInt16 outer = DataFileIORecord.file;
  DataFileIORecord.file = file;
  OSErr err = attempt();
  if (err == ioErr) {
    EngineDelayTicks(kFileRetryDelayTicks);
    // If the preparation fails, there is no second attempt: its error becomes the result and
    // counts as a failed retry.
    err = beforeRetry();
    if (err == noErr) err = attempt();
    ++(err == noErr ? EngineIOStatistics.retries : EngineIOStatistics.failedRetries);
  }
  DataFileIORecord.file = outer;
  platform::gProcessGlobals.lastFileError = err;
  return err;
}
template <typename Attempt>
[[nodiscard]] OSErr WithRetry(SInt16 file, Attempt attempt) {
  return WithRetry(file, attempt, [] { return noErr; });
}

}  // namespace

OSErr ReadFileAtRetry(SInt16 file, SInt64 position, void* buffer, SInt32 count) {
  ++EngineIOStatistics.reads;
  return WithRetry(file, [&] {
    SInt32 actual = 0;
    OSErr err = FSReadFork(file, fsFromStart, position, count, buffer, &actual);
    // Added for each attempt, even a failed one: 100 bytes before an ioErr and 512 on the retry
    // count as 612, but as one read.
    EngineIOStatistics.bytesRead += actual;
    return err;
  });
}

OSErr WriteFileAtRetry(SInt16 file, SInt64 position, const void* data, SInt32 count) {
  return WriteFileAtRetry(file, position, data, count, [] { return noErr; });
}

OSErr WriteFileAtRetry(SInt16 file, SInt64 position, const void* data, SInt32 count,
                       const std::function<OSErr()>& beforeRetry) {
  ++EngineIOStatistics.writes;
  return WithRetry(
      file,
      [&] {
        SInt32 actual = 0;
        OSErr err = FSWriteFork(file, fsFromStart, position, count, data, &actual);
        EngineIOStatistics.bytesWritten += actual;
        return err;
      },
      beforeRetry);
}

OSErr ReadFileRetry(void* buffer, SInt32 count, SInt16 file) {
  SInt64 mark = 0;
  // WithRetry is not reached here, so the error has to be recorded on the spot.
  if (OSErr err = FSGetForkPosition(file, &mark))
    return platform::gProcessGlobals.lastFileError = err;
  return ReadFileAtRetry(file, mark, buffer, count);
}

OSErr WriteFileRetry(const void* data, SInt32 count, SInt16 file) {
  SInt64 mark = 0;
  if (OSErr err = FSGetForkPosition(file, &mark))
    return platform::gProcessGlobals.lastFileError = err;
  return WriteFileAtRetry(file, mark, data, count);
}

OSErr SetFilePosition(SInt32 position, SInt16 file) {
  OSErr err = SetFPos(file, fsFromStart, position);
  // The position lies past the end. A listed file is lengthened to it first, since the seek can
  // succeed only then; other files keep eofErr.
  if (err == eofErr) {
    auto& grow = GrowingFiles();
    if (std::find(grow.begin(), grow.end(), file) != grow.end()) {
      err = SetEOF(file, position);
      if (err == noErr) err = SetFPos(file, fsFromStart, position);
    }
  }
  return platform::gProcessGlobals.lastFileError = err;
}

void SetFileGrowsOnSeek(SInt16 file, bool grows) {
  auto& files = GrowingFiles();
  auto it = std::find(files.begin(), files.end(), file);
  // A file is listed at most once, so the single erase below is enough to remove it.
  if (grows && it == files.end()) files.push_back(file);
  if (!grows && it != files.end()) files.erase(it);
}

OSErr CloseFileRef(SInt16 file) {
  // Without this, a later file given the same reference number would also grow on a seek.
  SetFileGrowsOnSeek(file, false);
  return platform::gProcessGlobals.lastFileError = FSCloseFork(file);
}
