// One log file read by action number on behalf of log integration and the
// log viewer: a LogFileReader (the one reader of log files) opened and
// parsed with its index, and the result of the last operation with the
// file's name, path and the moment it was set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data/log/LogFileReader.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

struct LogOperationResult {
  SInt16 status = 0;
  std::string fileName;
  std::string fullPath;  // colon path
  UInt32 dateTime = 0;   // when the status was set, seconds since 1904
  // Sets the status and its moment (the program's clock).
  void Set(SInt16 newStatus);
};

class LogFileHandle {
 public:
  LogFileHandle() = default;
  LogFileHandle(const LogFileHandle&) = delete;
  LogFileHandle& operator=(const LogFileHandle&) = delete;

  // Drops a previous reader, opens file and, when it opens, takes its first
  // and end action numbers, parses it with the index and goes to the first
  // action. result: the open's status (no reader is kept then), else the
  // parse's (0, or kLogStatusBadData for transactions that do not pair).
  // patch, when given, is what the reader reads the file through
  // (LogFileReader::ReadThrough); it must outlive the handle's reader.
  void OpenAndParse(LogOperationResult* result, const FSRef& file,
                    const LogReadPatch* patch = nullptr);
  bool IsOpen() const { return reader_ != nullptr; }

  UInt64 GetFirstActionNumber() const { return first_; }
  UInt64 GetEndActionNumber() const { return end_; }
  UInt64 GetActionCount() const { return end_ - first_; }

  // Action n (first + 1 .. end) made current: its header, payload and the
  // payload's length. Null (or 0) without a reader or when the file ends
  // before n.
  const LogActionHeader* GetActionHeaderAt(UInt64 n);
  const std::vector<UInt8>* GetPayloadAt(UInt64 n);
  SInt32 GetPayloadLengthAt(UInt64 n);
  // Whether the last move to the next action passed a description of kind 7.
  bool PassedStructureDescription() const;

  // The transactions open at action n, read from the first action after the
  // last description of kind 7 (nothing is open before it).
  void CollectOpenTransactionsAt(UInt64 n, std::vector<OpenTransactionMark>* list);

  LogFileReader* Reader() { return reader_.get(); }

 private:
  bool Reach(UInt64 n);

  std::unique_ptr<LogFileReader> reader_;
  UInt64 first_ = 0;
  UInt64 end_ = 0;
};
