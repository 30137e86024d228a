// File I/O with retry: the one layer through which the engine reads and
// writes its files. A read or write that fails with ioErr is tried once more
// after 10 ticks (other processes run meanwhile), from the same position, so
// a mark moved by another process during the wait does no harm. Every call
// leaves its result in LastFileError and returns it.
//
// While a call runs, DataFileIORecord.file holds its file reference, so a
// process that must not touch that file can wait for it (WaitForFileBusy).
// Counters of calls and bytes serve the cache statistics and the benchmarks.
#pragma once

#include <functional>

#include "platform/MacTypes.h"

struct EngineIORecord {
  SInt16 file = 0;  // the file an I/O is running on, 0 when none
};
extern EngineIORecord DataFileIORecord;

struct EngineIOCounters {
  SInt64 reads = 0;
  SInt64 writes = 0;
  SInt64 bytesRead = 0;
  SInt64 bytesWritten = 0;
  SInt64 retries = 0;        // calls that needed their second attempt
  SInt64 failedRetries = 0;  // calls that failed both attempts
};
extern EngineIOCounters EngineIOStatistics;

// Ticks between the failed attempt and the retry.
constexpr UInt32 kFileRetryDelayTicks = 10;

// Reads count bytes at the file's mark; eofErr when the file ends first.
[[nodiscard]] OSErr ReadFileRetry(void* buffer, SInt32 count, SInt16 file);
// Writes count bytes at the file's mark.
[[nodiscard]] OSErr WriteFileRetry(const void* data, SInt32 count, SInt16 file);
// The same at an explicit position; the mark ends after the bytes.
[[nodiscard]] OSErr ReadFileAtRetry(SInt16 file, SInt64 position, void* buffer, SInt32 count);
[[nodiscard]] OSErr WriteFileAtRetry(SInt16 file, SInt64 position, const void* data, SInt32 count);
// The same for a caller whose bytes carry copies of the file's own: other
// processes may write there while the retry waits, so `beforeRetry` runs
// after the wait and before the second attempt to take those copies again.
// Its failure ends the call with its error.
[[nodiscard]] OSErr WriteFileAtRetry(SInt16 file, SInt64 position, const void* data, SInt32 count,
                                     const std::function<OSErr()>& beforeRetry);
// Sets the mark from the start. Past the end, a file marked as growing (the
// data file's segments) is extended to the position; any other gets eofErr.
[[nodiscard]] OSErr SetFilePosition(SInt32 position, SInt16 file);
// Marks or unmarks a file as one that grows when positioned past its end.
void SetFileGrowsOnSeek(SInt16 file, bool grows);
[[nodiscard]] OSErr CloseFileRef(SInt16 file);
