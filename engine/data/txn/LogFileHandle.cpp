/*
 * Serves one log file by absolute action number: opening takes the range from the file's header,
 * and the lookups then move one shared reader, so each depends on where it can be positioned.
 */
#include "engine/data/txn/LogFileHandle.h"

#include <algorithm>

#include "platform/Clock.h"

void LogOperationResult::Set(SInt16 newStatus) {
  status = newStatus;
  GetDateTime(&dateTime);
}

void LogFileHandle::OpenAndParse(LogOperationResult* result, const FSRef& file,
                                 const LogReadPatch* patch) {
  reader_.reset();
  // A failed open thus leaves an empty range, not the previous file's.
  first_ = end_ = 0;
  result->fileName = FSRefGetName(file);
  result->fullPath = FSRefGetColonPath(file);
  auto reader = std::make_unique<LogFileReader>(file);
  reader->ReadThrough(patch);
  if (SInt16 status = reader->Open()) {
    result->Set(status);
    return;
  }
  first_ = reader->GetFileHeader().FirstAction();
  // Keeps the unsigned action count from wrapping when the header's end lies below its first
  // number.
  end_ = std::max(first_, reader->GetFileHeader().EndAction());
  // A nonzero parse status is only reported; the reader is still kept.
  result->Set(reader->Parse(true));
  reader->GoToAction(first_);
  reader_ = std::move(reader);
}

bool LogFileHandle::Reach(UInt64 n) {
  // With first_ 100, action 103 is reached only if GoToAction returns 3; the n >= first_ test
  // keeps the subtraction from wrapping.
  return reader_ && n >= first_ && reader_->GoToAction(n) == n - first_;
}

const LogActionHeader* LogFileHandle::GetActionHeaderAt(UInt64 n) {
  return Reach(n) ? &reader_->GetCurrentActionHeader() : nullptr;
}

const std::vector<UInt8>* LogFileHandle::GetPayloadAt(UInt64 n) {
  return Reach(n) ? &reader_->GetCurrentPayload() : nullptr;
}

SInt32 LogFileHandle::GetPayloadLengthAt(UInt64 n) {
  return Reach(n) ? reader_->GetCurrentPayloadLength() : 0;
}

bool LogFileHandle::PassedStructureDescription() const {
  return reader_ && reader_->PassedStructureDescription();
}

void LogFileHandle::CollectOpenTransactionsAt(UInt64 n, std::vector<OpenTransactionMark>* list) {
  list->clear();
  if (!reader_ || n < first_) return;
  // Starts no later than n, even when the last description lies beyond it.
  const UInt64 from = std::min(reader_->FirstActionAfterStructure(), n);
  if (reader_->GoToAction(from) == from - first_) reader_->CollectOpenTransactions(n, list);
}
