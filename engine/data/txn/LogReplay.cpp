/*
 * Replays logged record actions into the data file. Actions read from a log go through one shared
 * LogReplayStacks, which writes a plain save at once but holds the actions of a process with an
 * open transaction until its validation writes their net result or its cancellation drops them.
 * IntegrateLogFile drives this over the range the data file lacks, first replaying the earlier
 * part of transactions open at its start, then cancelling what is still open and moving the data
 * file's log fields. CheckLogActions walks the same range but only reports how far it is readable
 * and what misfits the structure.
 */
#include "engine/data/txn/LogReplay.h"

#include <algorithm>
#include <optional>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/txn/LogFileHandle.h"
#include "engine/data/txn/RecordChanges.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"

namespace {

using Image = std::optional<std::vector<UInt8>>;  // nullopt: deleted

[[nodiscard]] OSErr ApplyRecordAction(const LogActionHeader& h, const UInt8* payload,
                                      SInt32 length) {
  // A transaction number outside its transaction has nowhere to go.
  if (h.record < 0 || h.record >= kFirstTransactionRecord) return noErr;
  // Answered before the payload is touched, so a deletion may come with a null payload and length
  // 0.
  if (h.kind == kLogDeleteRecord) return RemoveRecordAt(h.table, h.record, true);
  return PutRecordImageAt(h.table, h.record, std::vector<UInt8>(payload, payload + length), true);
}

}  // namespace

OSErr LogReplayStacks::Replay(const LogActionHeader& h, const UInt8* payload, SInt32 length) {
  switch (h.kind) {
    // The entry itself, even while empty, marks the transaction as open; clearing also drops what
    // an earlier unfinished one of the same process left.
    case kLogTransactionStart: open_[h.process].clear(); return noErr;
    case kLogTransactionValidation: return ApplyValidation(h.process, payload, length);
    case kLogTransactionCancel: open_.erase(h.process); return noErr;
    case kLogNewRecord:
    case kLogChangedRecord:
    case kLogDeleteRecord: {
      auto it = open_.find(h.process);
      // With no open transaction for the process this is a plain save, written at once.
      if (it == open_.end()) return ApplyRecordAction(h, payload, length);
      // The payload is copied because it must last until the validation, while callers pass the
      // reader's current payload.
      it->second.push_back({h, std::vector<UInt8>(payload, payload + std::max<SInt32>(length, 0))});
      return noErr;
    }
    default: return noErr;
  }
}

// Reduces the held actions to one last state per record, then writes those states, giving created
// records the final numbers from the validation's payload.
OSErr LogReplayStacks::ApplyValidation(SInt16 process, const UInt8* payload, SInt32 length) {
  auto it = open_.find(process);
  if (it == open_.end()) return noErr;  // its start is not in this log
  // Taken out before the payload is decoded, so the transaction is closed here even when the
  // number map is damaged; nothing has been written by then.
  std::vector<Held> held = std::move(it->second);
  open_.erase(it);
  std::vector<LogNumberMapping> map;
  if (!DecodeNumberMap(payload, length, &map)) return kErrDamagedRecord;
  // What the transaction left of each record, as its validation found it.
  struct TableChanges {
    std::map<SInt32, Image> below;
    std::map<SInt32, Image> created;
  };
  std::map<SInt16, TableChanges> tables;
  // Held actions run in log order and each overwrites the record's previous state: two changes and
  // a deletion of record 5 end as one removal.
  for (const Held& a : held) {
    TableChanges& t = tables[a.header.table];
    auto& side = a.header.record >= kFirstTransactionRecord ? t.created : t.below;
    if (a.header.kind == kLogDeleteRecord)
      side[a.header.record] = std::nullopt;
    else
      side[a.header.record] = a.payload;
  }
  // Keyed by table as well, since a transaction number identifies a record only within its table.
  std::map<std::pair<SInt16, SInt32>, SInt32> finals;
  for (const LogNumberMapping& m : map) finals[{m.table, m.transactionNumber}] = m.finalNumber;
  for (auto& [table, t] : tables) {
    // Existing numbers go before created ones because a created record may take a number the
    // transaction freed. If record 0 is deleted and a new record ends as 0, the reverse order
    // would remove the new one.
    for (auto& [n, image] : t.below) {
      OSErr err = image ? PutRecordImageAt(table, n, *image, true) : RemoveRecordAt(table, n, true);
      if (err) return err;
    }
    for (auto& [number, image] : t.created) {
      auto f = finals.find({table, number});
      // Skips a record both created and deleted in the transaction, and one the validation gave no
      // final number.
      if (!image || f == finals.end()) continue;
      if (OSErr err = PutRecordImageAt(table, f->second, *image, true)) return err;
    }
  }
  return noErr;
}

OSErr LogReplayStacks::AppendCancellations() {
  OSErr result = noErr;
  // A failure does not stop the others from getting their cancellation; the first error is the one
  // answered.
  for (SInt16 process : OpenProcesses())
    if (OSErr err = AppendCancelAction(process); err && !result) result = err;
  open_.clear();
  return result;
}

std::vector<SInt16> LogReplayStacks::OpenProcesses() const {
  std::vector<SInt16> processes;
  for (const auto& [process, held] : open_) processes.push_back(process);
  return processes;
}

LogReplayStacks& CurrentLogReplayStacks() {
  // One instance serves ReplayLoggedRecordOperation and IntegrateLogFile alike, so held actions
  // outlive a call until a validation, cancellation or reset.
  static LogReplayStacks stacks;
  return stacks;
}

OSErr ReplayLoggedRecordOperation(const LogActionHeader& header, const UInt8* payload,
                                  SInt32 length) {
  return CurrentLogReplayStacks().Replay(header, payload, length);
}

// The end action is included. If it lies before the validation, the actions stay held in the
// shared stacks for a later replay to finish.
OSErr ReplayTransaction(LogFileHandle& handle, const OpenTransactionMark& mark, UInt64 end) {
  OSErr err = noErr;
  for (UInt64 a = mark.startAction; a <= end && err == noErr; ++a) {
    const LogActionHeader* header = handle.GetActionHeaderAt(a);
    if (!header) break;
    if (header->process != mark.process) continue;
    // GetActionHeaderAt has moved the reader to this action, so its current payload belongs to
    // this header.
    const std::vector<UInt8>& p = handle.Reader()->GetCurrentPayload();
    err = ReplayLoggedRecordOperation(*header, p.data(), SInt32(p.size()));
  }
  return err;
}

bool LogHoldsActionsDataFileLacks(const FSRef& log) {
  LogFileReader reader(log);
  if (reader.Open() != 0) return false;
  return reader.GetFileHeader().EndAction() > GetDataFileLogFields().currentAction;
}

SInt16 CheckLogActions(const FSRef& log, UInt64 from, bool againstStructure, LogActionsCheck* check,
                       const LogReadPatch* patch) {
  *check = LogActionsCheck{};
  LogFileHandle handle;
  LogOperationResult opened;
  handle.OpenAndParse(&opened, log, patch);
  if (!handle.IsOpen()) return opened.status ? opened.status : SInt16(kLogStatusNoFile);
  LogFileReader& reader = *handle.Reader();
  const UInt64 first = handle.GetFirstActionNumber();
  const UInt64 end = reader.GetFileHeader().EndAction();
  // GoToAction answers how many actions past the first position it reached: with first 10 and end
  // 14, an answer of 2 puts the readable end at 12.
  check->readableEnd = end > first ? first + reader.GoToAction(end) : first;
  check->lastActionAt = reader.CurrentActionPosition();
  // With no action read, the place to look is right behind the log's header.
  const SInt64 stop = reader.CurrentActionEnd() > 0 ? reader.CurrentActionEnd() : kLogHeaderSize;
  check->nothingAfter = reader.NothingWrittenAt(stop, kLogActionHeaderSize);
  if (!againstStructure || from >= check->readableEnd) return 0;
  // The actions before `from` that the replay applies: those of the
  // transactions still open there.
  std::vector<OpenTransactionMark> open;
  if (from > first) handle.CollectOpenTransactionsAt(from, &open);
  UInt64 start = std::max(from, first);
  // The walk begins at start + 1, hence the minus one: with `from` 20 and a transaction started at
  // 15, start is 14 and action 15 is the first checked.
  for (const OpenTransactionMark& m : open) start = std::min(start, m.startAction - 1);
  TableStructureList& tables = OpenTableStructures();
  for (UInt64 a = start + 1; a <= check->readableEnd; ++a) {
    const LogActionHeader* h = handle.GetActionHeaderAt(a);
    if (h == nullptr) break;
    if (h->kind != kLogNewRecord && h->kind != kLogChangedRecord && h->kind != kLogDeleteRecord)
      continue;
    if (a <= from && std::none_of(open.begin(), open.end(), [&](const OpenTransactionMark& m) {
          return m.process == h->process && m.startAction <= a;
        }))
      continue;
    // Table numbers count from 1, and the range is tested before the structure is fetched.
    const TableStructure* table =
        h->table >= 1 && h->table <= tables.Count() ? tables.Structure(h->table) : nullptr;
    std::string why;
    // A deletion is checked for its table only, as it has no image to compare.
    if (table == nullptr) {
      why = "it names table " + std::to_string(h->table) + ", which the structure does not have";
    } else if (h->kind != kLogDeleteRecord) {
      const std::vector<UInt8>& image = reader.GetCurrentPayload();
      if (std::string misfit = RecordImageMisfit(*table, image.data(), SInt32(image.size()));
          !misfit.empty())
        why = "its record of table " + std::to_string(h->table) + " (" + tables.Name(h->table) +
              ") holds " + misfit;
    }
    if (!why.empty()) {
      check->misfitAction = a;
      check->misfit = std::move(why);
      break;
    }
  }
  return 0;
}

OSErr IntegrateLogFile(const FSRef& log, UInt64 endPosition, bool asked,
                       LogIntegrationReport* report) {
  // The log holds records as they were stored: no trigger sees them again.
  const TableTriggerSuspension noTriggers;
  LogIntegrationReport local;
  LogIntegrationReport& r = report ? *report : local;
  r = LogIntegrationReport{};
  LogFileHandle handle;
  LogOperationResult opened;
  handle.OpenAndParse(&opened, log);
  if (!handle.IsOpen()) return asked || opened.status == kLogStatusNoFile ? opened.status : 0;
  LogFileReader& reader = *handle.Reader();
  // Another data file's actions are never replayed into this one.
  if (LogBelongsToDataFile(reader.GetFileHeader()) == LogBelonging::kOtherDataFile)
    return kErrLogOfOtherDataFile;
  r.parseStatus = opened.status;
  const LogFileHeader& header = reader.GetFileHeader();
  const UInt64 fileFirst = header.FirstAction();
  // A log may begin after the integrated position; the replay then starts at the log's own first
  // position.
  UInt64 first = std::max(GetDataFileLogFields().integratedPosition, fileFirst);
  UInt64 last = endPosition ? std::min(endPosition, header.EndAction()) : header.EndAction();
  r.firstPosition = r.lastPosition = first;
  if (first >= last) return noErr;

  FSRef openLog;
  const bool logging = GetLogFileRef(&openLog) && openLog == log;
  // Logging is off so that replayed writes are not logged again. From here to the matching call
  // below, failures must leave the loops through err, not by returning.
  SuspendLogging(true);
  LogReplayStacks& stacks = CurrentLogReplayStacks();
  stacks.Reset();
  OSErr err = noErr;
  auto replayCurrent = [&] {
    const std::vector<UInt8>& p = reader.GetCurrentPayload();
    return stacks.Replay(reader.GetCurrentActionHeader(), p.data(), SInt32(p.size()));
  };
  // Transactions open at the first position: their earlier actions first.
  if (first > fileFirst) {
    std::vector<OpenTransactionMark> marks;
    // These actions are held, not written, and must follow the reset: ReplayTransaction fills the
    // same stacks the main loop goes on with.
    handle.CollectOpenTransactionsAt(first, &marks);
    for (const OpenTransactionMark& m : marks)
      if (!err) err = ReplayTransaction(handle, m, first);
  }
  UInt64 position = first;
  while (!err && position < last) {
    // With fileFirst 10 and position 12, action 13 must answer 3. Any other answer ends the replay
    // without an error, and lastPosition shows how far it came.
    if (reader.GoToAction(position + 1) != position + 1 - fileFirst) break;
    if (reader.PassedStructureDescription()) stacks.NoteStructurePassed();
    // An action that fails (a full disk, say) is not integrated: the data
    // file must not name it, so the next integration starts with it.
    if ((err = replayCurrent()) != noErr) break;
    ++position;
    ++r.actionsReplayed;
    if ((r.actionsReplayed & 1023) == 0) EngineYield();
  }
  r.lastPosition = position;
  SuspendLogging(false);
  UInt64 reached = std::max(position, GetDataFileLogFields().currentAction);
  // The cancellations go to a log integrated whole only: the open append
  // would mark a log that names no data file as this one's, and its actions
  // not yet integrated may be another's.
  if (!err && position == header.EndAction()) {
    // Counted first, because AppendCancellations empties the stacks.
    r.cancellationsAppended = SInt32(stacks.OpenProcesses().size());
    if (logging) {
      err = stacks.AppendCancellations();
      // The open log's header counts the appended cancellations: two after action 30 make this 32,
      // so the next integration does not find them lacking.
      if (position == header.EndAction()) reached = CurrentLogFileHeader().EndAction();
    } else if (r.cancellationsAppended > 0 && (err = OpenNamedLogFile(log)) == noErr) {
      err = stacks.AppendCancellations();
      // The cancellations are the file's now: the data file holds them too.
      if (position == header.EndAction()) reached = CurrentLogFileHeader().EndAction();
      // The log opened here is shut even when appending failed, and the earlier error is kept.
      if (OSErr shut = ShutLogFile(); err == noErr) err = shut;
    }
  }
  stacks.Reset();
  DataFileLogFields fields = GetDataFileLogFields();
  // Also done after a failed replay, so the actions that did succeed are recorded as integrated.
  fields.currentAction = fields.integratedPosition = reached;
  EngineStep step;
  if (OSErr noted = SetDataFileLogFields(fields); !err) err = noted;
  return err;
}
