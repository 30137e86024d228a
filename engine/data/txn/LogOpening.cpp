#include "engine/data/txn/LogOpening.h"

#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogFormat.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Log.h"
#include "platform/Responder.h"

namespace {

// The fields of a table; a subtable field (type 7) carries its own fields
// one level down, as the description holds them.
std::vector<LogStructureField> DescribeFields(const TableStructure& t, bool withSubtables) {
  std::vector<LogStructureField> fields;
  for (SInt16 n = 1; n <= t.FieldCount(); ++n) {
    const FieldDescriptor f = t.Field(n);
    LogStructureField d{f.Name(), f.Type(), {}};
    if (withSubtables)
      if (const TableStructure* sub = t.Subtable(n)) d.subfields = DescribeFields(*sub, false);
    fields.push_back(std::move(d));
  }
  return fields;
}

SInt32 AskAboutIntegration(const FSRef& log) {
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = "LogIntegrationDialog";
  q.texts = {"The log file " + FSRefGetName(log) +
                 " holds operations the data file lacks. Integrate them?",
             "Integrate", "New log file", "Cancel"};
  q.defaultItem = kLogIntegrationIntegrate;
  q.cancelItem = kLogIntegrationCancel;
  const platform::Answer a = platform::Ask(q);
  if (a.result != noErr) return kLogIntegrationCancel;
  return a.item;
}

// The missing log the question accepted to replace, so that the opening
// does not ask twice.
FSRef gAcceptedNewLog;

// A log the data file names is missing: a new one in its place? The default
// gives up whatever the missing log held beyond the data file, so the
// daemon's policy cancels.
bool AcceptNewLogForMissing(const FSRef& log) {
  if (!gAcceptedNewLog.posixPath.empty() && gAcceptedNewLog == log) return true;
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.source = "MissingLogAlert";
  q.texts = {"The log file " + log.posixPath +
                 " that the data file names cannot be found. Start a new log file in its place? "
                 "The operations it held that the data file lacks would be lost.",
             "New log file", "Cancel"};
  q.defaultItem = kMissingLogNewLog;
  q.cancelItem = kMissingLogCancel;
  q.destroysData = true;
  const platform::Answer a = platform::Ask(q);
  if (a.result != noErr || a.item != kMissingLogNewLog) return false;
  gAcceptedNewLog = log;
  return true;
}

}  // namespace

OSErr CheckLogBeforeOpening(LogOpeningReport* report) {
  LogOpeningReport local;
  LogOpeningReport& r = report ? *report : local;
  r = LogOpeningReport{};
  gAcceptedNewLog = FSRef{};
  FSRef log;
  if (!LogFileNamedByDataFile(&log)) return noErr;
  r.named = true;
  if (FSRefExists(log) != noErr) {
    r.missing = true;
    return AcceptNewLogForMissing(log) ? OSErr(noErr) : OSErr(fnfErr);
  }
  SInt16 probe = 0;
  if (const OSErr err = FSOpenFork(log, fsRdWrPerm, &probe); err != noErr) return err;
  // Its header must be whole and describe actions the file can hold, as
  // the log's own opening requires; a file that is no log is not
  // integrated from.
  UInt8 bytes[kLogHeaderSize] = {};
  SInt32 got = 0;
  SInt64 size = 0;
  OSErr err = FSGetForkSize(probe, &size);
  if (err == noErr) err = FSReadFork(probe, fsFromStart, 0, kLogHeaderSize, bytes, &got);
  IgnoreError(FSCloseFork(probe), "a read-only look: nothing was written");
  if (err == eofErr) err = noErr;
  if (err != noErr) return err;
  const LogFileHeader header = DecodeLogFileHeader(bytes);
  const bool whole =
      got == kLogHeaderSize &&
      SInt64(header.ActionCount()) * kLogActionHeaderSize <= size - kLogHeaderSize &&
      header.EndAction() >= header.FirstAction() &&
      (header.ActionCount() == 0 || (header.EndPosition() >= UInt32(kLogHeaderSize) &&
                                     SInt64(header.EndPosition()) + kLogActionHeaderSize <= size));
  return whole ? OSErr(noErr) : OSErr(kLogStatusBadData);
}

OSErr WriteOpenStructureToLog() {
  TableStructureList& tables = OpenTableStructures();
  LogStructureDescription d;
  for (SInt16 t = 1; t <= tables.Count(); ++t) {
    const TableStructure* s = tables.Structure(t);
    d.tables.push_back(
        {tables.Name(t), s ? DescribeFields(*s, true) : std::vector<LogStructureField>{}});
  }
  return WriteLogStructureDescription(kLogStructureAtStart, EncodeLogStructureDescription(d));
}

OSErr OpenLogAtOpening(LogOpeningReport* report) {
  LogOpeningReport local;
  LogOpeningReport& r = report ? *report : local;
  r = LogOpeningReport{};
  FSRef log;
  if (!LogFileNamedByDataFile(&log)) {
    const std::string pending = GetPendingLogFileName();
    if (pending.empty()) return noErr;
    OSErr err = SelectNewLogFile(pending);
    if (!err) err = SetPendingLogFileName({});
    r.opened = LogFileIsOpen();
    return err;
  }
  r.named = true;
  OSErr err = noErr;
  if (FSRefExists(log) != noErr) {
    r.missing = true;
    const bool accepted = AcceptNewLogForMissing(log);
    gAcceptedNewLog = FSRef{};
    if (!accepted) {
      platform::Logf(platform::LogLevel::kError,
                     "the log file %s that the data file names is missing; it is not replaced "
                     "without a person's yes",
                     log.posixPath.c_str());
      return fnfErr;
    }
  } else if (LogHoldsActionsDataFileLacks(log)) {
    r.lacking = true;
    r.choice = AskAboutIntegration(log);
    switch (r.choice) {
      case kLogIntegrationIntegrate:
        err = IntegrateLogFile(log, 0, true, &r.integration);
        // A failed integration is the caller's to say: it refuses the
        // opening, and the log, left closed, keeps the rest for the next.
        // A replay that stopped short without an error (an action it could
        // not read) leaves the data file behind its log all the same.
        if (!err && LogHoldsActionsDataFileLacks(log)) err = kLogStatusBadData;
        if (err) return err;
        platform::Logf(platform::LogLevel::kInfo, "integrated %d action(s) of the log file %s",
                       int(r.integration.actionsReplayed), FSRefGetName(log).c_str());
        break;
      case kLogIntegrationNewLog:
        if (!(err = OpenNamedLogFile(log))) err = StartNewLogFile();
        r.opened = !err && LogFileIsOpen();
        return err;
      default:
        platform::Logf(platform::LogLevel::kWarning,
                       "the log file %s holds operations the data file lacks; it stays closed "
                       "and the database is not opened",
                       FSRefGetName(log).c_str());
        return userCanceledErr;
    }
  }
  // A log that cannot take the data file's next actions refuses the opening
  // (the caller says why); the log stays closed.
  err = OpenNamedLogFile(log);
  r.opened = LogFileIsOpen();
  return err;
}
