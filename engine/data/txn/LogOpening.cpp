#include "engine/data/txn/LogOpening.h"

#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFileSelection.h"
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

}  // namespace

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
  if (FSRefExists(log) == noErr && LogHoldsActionsDataFileLacks(log)) {
    r.lacking = true;
    r.choice = AskAboutIntegration(log);
    switch (r.choice) {
      case kLogIntegrationIntegrate:
        err = IntegrateLogFile(log, 0, true, &r.integration);
        if (err)
          platform::Logf(platform::LogLevel::kError,
                         "integrating the log file %s stopped at action %llu (error %d)",
                         FSRefGetName(log).c_str(),
                         static_cast<unsigned long long>(r.integration.lastPosition), int(err));
        else
          platform::Logf(platform::LogLevel::kInfo, "integrated %d action(s) of the log file %s",
                         int(r.integration.actionsReplayed), FSRefGetName(log).c_str());
        break;
      case kLogIntegrationNewLog:
        if (!(err = OpenNamedLogFile(log))) err = StartNewLogFile();
        r.opened = !err && LogFileIsOpen();
        return err;
      default:
        platform::Logf(platform::LogLevel::kWarning,
                       "the log file %s holds operations the data file lacks; it stays closed",
                       FSRefGetName(log).c_str());
        return noErr;
    }
  }
  // A log that cannot take the data file's next actions is not used: an
  // integration that failed leaves it closed, and so does a bad log.
  if (!err) err = OpenNamedLogFile(log);
  if (err)
    platform::Logf(platform::LogLevel::kError, "the log file %s is not in use (error %d)",
                   FSRefGetName(log).c_str(), int(err));
  r.opened = LogFileIsOpen();
  return err;
}
