// Reading a log file without changing it: its header, each action's header
// and payload, and the structure descriptions written into it. Parse walks
// the whole file once, checks that transaction actions come in pairs, and
// builds an index of one file position per 128 counted actions, after which
// GoToAction reaches any action by its number with at most 256 reads.
//
// A damaged or truncated action ends reading there: parsing keeps what it
// found, and going to a later number stops at the last readable action.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/log/LogFormat.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// A structure description (kinds 7 and 12) as a tree of tables and fields.
struct LogStructureField {
  std::string name;  // the 32 stored bytes up to the first zero
  UInt8 type = 0;
  std::vector<LogStructureField> subfields;  // of a subtable field (type 7)
};
struct LogStructureTable {
  std::string name;
  std::vector<LogStructureField> fields;
};
struct LogStructureDescription {
  std::vector<LogStructureTable> tables;
};
// The bytes of a description, as a writer lays them out.
std::vector<UInt8> EncodeLogStructureDescription(const LogStructureDescription& description);

// Writes not yet in a log file that a reader reads as if they were made
// (the log's last writes, which a data file's journal may still carry after
// a crash): lay puts them over the bytes [offset, offset + count) read from
// the file, which reads as at least `extent` bytes long (zeros past its end).
struct LogReadPatch {
  std::function<void(SInt64 offset, UInt8* bytes, SInt32 count)> lay;
  SInt64 extent = 0;
};

// A transaction open at some action: its process and the number of its start.
struct OpenTransactionMark {
  SInt16 process = 0;
  UInt64 startAction = 0;
};

class LogFileReader {
 public:
  explicit LogFileReader(const FSRef& file);
  ~LogFileReader();
  LogFileReader(const LogFileReader&) = delete;
  LogFileReader& operator=(const LogFileReader&) = delete;

  // Opens the file and reads its header (zeroed when it cannot be read);
  // for the open log, what it holds in memory is written first.
  // 0, kLogStatusNoFile for a missing file, or the read's error.
  SInt16 Open();
  // Before Open: every read sees the file through patch, which must outlive
  // the reader.
  void ReadThrough(const LogReadPatch* patch) { patch_ = patch; }
  // Walks every action (see the header comment). 0, or kLogStatusBadData when
  // a transaction start finds its process already open or a validation or
  // cancellation finds it not open; parsing goes on past such an action.
  // each, when given, sees every action as it is walked (the reader's
  // current action; payloads skipped).
  SInt16 Parse(bool buildIndex, const std::function<void(const LogActionHeader&)>& each = {});
  // Makes action n current (first + 1 .. end); answers the count of counted
  // actions reached (short of n - first when the file ends early; 0 and
  // nothing done for a number outside the file).
  UInt64 GoToAction(UInt64 n);
  // The file position after action n.
  SInt64 PositionOfAction(UInt64 n);
  // The transactions open at action n, reading forward from the current action.
  void CollectOpenTransactions(UInt64 n, std::vector<OpenTransactionMark>* list);

  UInt64 GetActionsParsed() const { return actionsParsed_; }
  const LogFileHeader& GetFileHeader() const { return header_; }
  const LogActionHeader& GetCurrentActionHeader() const { return action_; }
  SInt32 GetCurrentPayloadLength() const { return SInt32(payload_.size()); }
  const std::vector<UInt8>& GetCurrentPayload() const { return payload_; }
  const LogStructureDescription& GetStructureDescription() const { return structure_; }
  bool PassedStructureDescription() const { return passedDescription_; }
  // The number of the first action after the last description of kind 7.
  UInt64 FirstActionAfterStructure() const { return firstAfterStructure_; }
  // The count of counted actions read since the first.
  UInt64 CurrentCount() const { return count_; }
  // Where the last action read whole starts (its header's first byte).
  SInt64 CurrentActionPosition() const { return actionStart_; }
  // Where the last action read whole ends (0 before any).
  SInt64 CurrentActionEnd() const { return actionEnd_; }
  // True when nothing was ever written at the `count` bytes at `position`:
  // they are zeros (the room a writer keeps beyond its actions) or past the
  // file's end. The current action stays as it is.
  bool NothingWrittenAt(SInt64 position, SInt32 count);

 private:
  bool Read(void* out, SInt64 count);
  bool Skip(SInt64 count);
  void Seek(SInt64 position);
  SInt64 Position() const { return position_; }
  bool ReadNextAction(bool skip);
  bool ReadStructure(bool skip);
  SInt64 FirstActionPosition();

  FSRef file_;
  const LogReadPatch* patch_ = nullptr;
  SInt16 fork_ = 0;
  SInt64 size_ = 0;
  std::vector<UInt8> buffer_;
  SInt64 bufferStart_ = 0;
  SInt64 position_ = 0;

  LogFileHeader header_;
  LogActionHeader action_;
  std::vector<UInt8> payload_;
  bool payloadSkipped_ = false;  // the current action was walked over, its payload not read
  SInt64 actionStart_ = 0;
  SInt64 actionEnd_ = 0;
  LogStructureDescription structure_;
  UInt64 count_ = 0;
  UInt64 actionsParsed_ = 0;
  std::vector<SInt64> index_;
  UInt64 firstAfterStructure_ = 0;
  bool passedDescription_ = false;
  bool readKind7_ = false;
};
