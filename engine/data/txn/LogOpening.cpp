#include "engine/data/txn/LogOpening.h"

#include <algorithm>
#include <cinttypes>
#include <optional>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/log/LogRotation.h"
#include "engine/data/log/LogTruncation.h"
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
  if (const auto ask = LogOpeningAnswers().askIntegration) return ask(log);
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

// A question of the log's opening whose yes (item 1, a new log) gives up
// what a log held or should hold, so nobody's default takes it; item 2
// cancels.
platform::Question NewLogAlert(const char* source, const std::string& text) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.source = source;
  q.texts = {text, "New log file", "Cancel"};
  q.defaultItem = 1;
  q.cancelItem = 2;
  q.destroysData = true;
  return q;
}

// The missing log the question accepted to replace, so that the opening
// does not ask twice.
FSRef gAcceptedNewLog;

// A log the data file names is missing: a new one in its place? The default
// gives up whatever the missing log held beyond the data file, so the
// daemon's policy cancels.
bool AcceptNewLogForMissing(const FSRef& log) {
  if (!gAcceptedNewLog.posixPath.empty() && gAcceptedNewLog == log) return true;
  if (const auto answer = LogOpeningAnswers().confirmNewLogForMissing) {
    if (!answer(log)) return false;
  } else {
    const platform::Question q = MissingLogQuestion(log);
    const platform::Answer a = platform::Ask(q);
    if (a.result != noErr || a.item != kMissingLogNewLog) return false;
  }
  gAcceptedNewLog = log;
  return true;
}

// The older log the question accepted to start a new log beside, so that
// the opening does not ask twice.
FSRef gAcceptedNewLogBeside;

bool AcceptNewLogBesideOlder(const FSRef& log, UInt64 logEnd, UInt64 dataFileAction) {
  if (!gAcceptedNewLogBeside.posixPath.empty() && gAcceptedNewLogBeside == log) return true;
  bool accepted = false;
  if (const auto answer = LogOpeningAnswers().confirmNewLogBesideOlder) {
    accepted = answer(log, logEnd, dataFileAction);
  } else {
    const platform::Question q = OlderLogQuestion(log, logEnd, dataFileAction);
    const platform::Answer a = platform::Ask(q);
    accepted = !platform::IsCancelAnswer(q, a) && a.item == kOlderLogNewLog;
  }
  if (accepted) gAcceptedNewLogBeside = log;
  return accepted;
}

// The log whose gap the question accepted to integrate across, so that the
// opening does not ask twice.
FSRef gAcceptedGap;

bool AcceptIntegrationAcrossGap(const FSRef& log, UInt64 dataFileAction, UInt64 logFirst,
                                UInt64 logEnd) {
  if (!gAcceptedGap.posixPath.empty() && gAcceptedGap == log) return true;
  bool accepted = false;
  if (const auto answer = LogOpeningAnswers().confirmIntegrationAcrossGap) {
    accepted = answer(log, dataFileAction, logFirst, logEnd);
  } else {
    const platform::Question q = LogGapQuestion(log, dataFileAction, logFirst, logEnd);
    const platform::Answer a = platform::Ask(q);
    accepted = !platform::IsCancelAnswer(q, a) && a.item == kLogGapIntegrate;
  }
  if (accepted) gAcceptedGap = log;
  return accepted;
}

// The integration judged before the opening wrote, for the opening's
// integration of the same log against the same data file.
struct JudgedIntegration {
  FSRef log;
  LogFileHeader header;
  UInt64 dataFileAction = 0;
  UInt64 dataFileIntegrated = 0;
  LogIntegrationJudgement judged;
};
std::optional<JudgedIntegration> gJudged;

void ForgetJudgedIntegration() {
  gJudged.reset();
  gAcceptedGap = FSRef{};
  TakeIdentityWhenNone(FSRef{}, 0);
}

// Whether what the log holds beyond the data file may be integrated
// (report filled in), read through patch; see LogOpening.h. Nothing is
// written; a data file without an identity is told to take the log's.
[[nodiscard]] OSErr JudgeIntegration(const FSRef& log, const LogFileHeader& header,
                                     const LogReadPatch* patch, LogOpeningReport& r) {
  const DataFileLogFields fields = GetDataFileLogFields();
  const UInt64 identity = OpenDataFileIdentity();
  const UInt64 mark = header.DataFileMark();
  LogIntegrationJudgement& j = r.judged;
  j = LogIntegrationJudgement{};
  j.logFirstAction = header.FirstAction();
  j.dataFileIntegrated = fields.integratedPosition;
  j.readableEnd = header.EndAction();
  if (header.EndAction() > fields.currentAction) {
    if (header.FirstAction() > fields.integratedPosition) {
      j.gap = true;
      if (!AcceptIntegrationAcrossGap(log, fields.integratedPosition, header.FirstAction(),
                                      header.EndAction()))
        return kErrLogGap;
    }
    LogActionsCheck check;
    const UInt64 from = std::max(fields.integratedPosition, header.FirstAction());
    if (const SInt16 status = CheckLogActions(log, from, mark == 0 || identity == 0, &check, patch))
      return status;
    j.readableEnd = check.readableEnd;
    // Actions the header names that the file does not hold. After a power
    // cut the header may be there without the last batch it names, whose
    // bytes were not synced: they were never durable, since the journal
    // carries every log write a commit relied on (read through above). Then
    // the header's own last action (word 8) lies past the actions read,
    // and nothing was ever written where they end (the batch's first tag
    // goes last, over the zeros kept beyond the actions). Otherwise the
    // header says what is not so, or an action is damaged.
    if (check.readableEnd < header.EndAction()) {
      j.tornTail = header.ActionCount() > 0 && check.lastActionAt < SInt64(header.EndPosition()) &&
                   check.nothingAfter && check.readableEnd >= fields.currentAction;
      if (!j.tornTail) return kLogStatusBadData;
    }
    if (check.misfitAction != 0) {
      r.foreign = true;
      j.misfitAction = check.misfitAction;
      j.misfit = check.misfit;
      return kErrLogOfOtherDataFile;
    }
  }
  if (identity == 0 && mark != 0 && DataFile().open && !DataFile().segments.empty()) {
    TakeIdentityWhenNone(DataFile().segments[0].file, mark);
    j.identityTaken = true;
  }
  return noErr;
}

// Whether the log with this header is the data file's (report filled in);
// an older one only when a new log beside it was accepted.
[[nodiscard]] OSErr JudgeLog(const FSRef& log, const LogFileHeader& header, LogOpeningReport& r) {
  r.logMark = header.DataFileMark();
  r.dataFileIdentity = OpenDataFileIdentity();
  r.logEndAction = header.EndAction();
  r.dataFileAction = GetDataFileLogFields().currentAction;
  switch (LogBelongsToDataFile(header)) {
    case LogBelonging::kOtherDataFile: r.foreign = true; return kErrLogOfOtherDataFile;
    case LogBelonging::kBehind:
      r.behind = true;
      return AcceptNewLogBesideOlder(log, r.logEndAction, r.dataFileAction)
                 ? OSErr(noErr)
                 : OSErr(kErrLogBehindDataFile);
    case LogBelonging::kUnmarked:
    case LogBelonging::kOurs: break;
  }
  return noErr;
}

// JudgeLog and JudgeIntegration on the log's header as it is on disk (a
// log that cannot be read is left to its opening, which refuses it); the
// integration judged before the opening wrote stands when neither file
// changed since.
[[nodiscard]] OSErr JudgeNamedLog(const FSRef& log, LogOpeningReport& r) {
  LogFileReader reader(log);
  if (reader.Open() != 0) return noErr;
  const LogFileHeader header = reader.GetFileHeader();
  if (OSErr err = JudgeLog(log, header, r)) return err;
  if (r.behind) return noErr;
  if (gJudged && gJudged->log == log && gJudged->header == header &&
      gJudged->dataFileAction == r.dataFileAction &&
      gJudged->dataFileIntegrated == GetDataFileLogFields().integratedPosition) {
    r.judged = gJudged->judged;
    return noErr;
  }
  return JudgeIntegration(log, header, nullptr, r);
}

// The older log keeps its bytes under a name beside it that says so
// ("Base.Q7L" -> "Base.older.Q7L", then "Base.older 2.Q7L", ...), and a new
// log takes its place for the data file's next actions. The new log's
// creation syncs the folder, which makes the rename durable with it; when
// it cannot be made, the older log gets its name back.
[[nodiscard]] OSErr StartLogBesideOlder(const FSRef& log, FSRef* kept) {
  FSRef folder;
  if (OSErr err = FSGetParentRef(log, &folder)) return err;
  const std::string name = FSRefGetName(log);
  const std::size_t dot = name.rfind('.');
  const bool extension = dot != std::string::npos && dot > 0;
  const std::string stem = extension ? name.substr(0, dot) : name;
  const std::string ext = extension ? name.substr(dot) : std::string();
  FSRef free;
  std::string keptName;
  for (SInt32 n = 1;; ++n) {
    if (n > 10000) return dupFNErr;
    // Built by appending: gcc 12 takes "x" + std::string&& for an
    // overlapping copy (-Wrestrict) once this is inlined.
    keptName = stem;
    keptName += ".older";
    if (n > 1) keptName.append(1, ' ').append(std::to_string(n));
    keptName += ext;
    if (OSErr err = FSMakeChildRef(folder, keptName, &free)) return err;
    if (FSRefExists(free) == fnfErr) break;
  }
  if (OSErr err = FSRenameObject(log, keptName, kept)) return err;
  const OSErr err = CreateLogFile(log);
  if (err != noErr) {
    FSRef back;
    IgnoreError(FSRenameObject(*kept, name, &back), "undoing after a failure the caller hears");
  }
  return err;
}

// A batch a power cut kept from the log after its header named it (see
// JudgeIntegration) is cut away, so that the next action goes where readers
// find it and takes the number after the last one read. Transactions that
// do not pair are no refusal here: the cut ends the log inside one.
[[nodiscard]] OSErr CutTornTail(const FSRef& log, const LogOpeningReport& r) {
  if (!r.judged.tornTail) return noErr;
  const SInt16 status = TruncateLogFileAfterAction(log, r.judged.readableEnd);
  if (status != 0 && status != kLogStatusBadData) return status;
  platform::Logf(platform::LogLevel::kWarning,
                 "the log file %s named actions %" PRIu64 " to %" PRIu64
                 " that a crash kept from reaching it (they were never durable): it is cut after "
                 "action %" PRIu64 ", its last whole one",
                 log.posixPath.c_str(), r.judged.readableEnd + 1, r.logEndAction,
                 r.judged.readableEnd);
  return noErr;
}

}  // namespace

platform::Question MissingLogQuestion(const FSRef& log) {
  return NewLogAlert("MissingLogAlert",
                     "The log file " + log.posixPath +
                         " that the data file names cannot be found. Start a new log file in its "
                         "place? The operations it held that the data file lacks would be lost.");
}

platform::Question OlderLogQuestion(const FSRef& log, UInt64 logEnd, UInt64 dataFileAction) {
  return NewLogAlert("OlderLogAlert",
                     "The log file " + log.posixPath + " ends at action " + std::to_string(logEnd) +
                         ", but the data file holds actions up to " +
                         std::to_string(dataFileAction) +
                         ": it is an older copy that lacks them. Keep it as it is and start a new "
                         "log file beside it? A restore from the older log could not bring those "
                         "actions back.");
}

platform::Question LogGapQuestion(const FSRef& log, UInt64 dataFileAction, UInt64 logFirst,
                                  UInt64 logEnd) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.source = "LogGapAlert";
  q.texts = {"The log file " + log.posixPath + " begins after action " + std::to_string(logFirst) +
                 ", but the data file holds actions up to " + std::to_string(dataFileAction) +
                 ": actions " + std::to_string(dataFileAction + 1) + " to " +
                 std::to_string(logFirst) + " are in neither. Integrate the log's actions " +
                 std::to_string(logFirst + 1) + " to " + std::to_string(logEnd) +
                 " without them? They would be lost.",
             "Integrate", "Cancel"};
  q.defaultItem = kLogGapIntegrate;
  q.cancelItem = kLogGapCancel;
  q.destroysData = true;
  return q;
}

LogOpeningHooks& LogOpeningAnswers() {
  static LogOpeningHooks hooks;
  return hooks;
}

OSErr CheckLogBeforeOpening(LogOpeningReport* report) {
  LogOpeningReport local;
  LogOpeningReport& r = report ? *report : local;
  r = LogOpeningReport{};
  gAcceptedNewLog = FSRef{};
  gAcceptedNewLogBeside = FSRef{};
  ForgetJudgedIntegration();
  FSRef log;
  // The ".old" a rotation cut short left stands in for the log it set
  // aside, which the opening takes back once it goes on (LogRotation.h).
  if (!LogFileToJudgeAtOpening(&log)) return noErr;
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
  const auto whole = [](const LogFileHeader& header, SInt64 got, SInt64 size) {
    return got == kLogHeaderSize &&
           SInt64(header.ActionCount()) * kLogActionHeaderSize <= size - kLogHeaderSize &&
           header.EndAction() >= header.FirstAction() &&
           (header.ActionCount() == 0 ||
            (header.EndPosition() >= UInt32(kLogHeaderSize) &&
             SInt64(header.EndPosition()) + kLogActionHeaderSize <= size));
  };
  LogFileHeader header = DecodeLogFileHeader(bytes);
  // After a power cut the log's last writes may be in the data file's
  // journal alone, as the data file's are: a log that looks cut short,
  // behind or foreign, or holds actions to integrate, is judged as the
  // journal's replay will leave it, against the data file as the same
  // replay leaves it (the opening's plan, else the journal read here).
  JournalReplayPlan ownPlan;
  const JournalReplayPlan* plan = nullptr;
  const auto journalPlan = [&]() -> const JournalReplayPlan* {
    if (plan == nullptr) plan = JournalPlanBeingChecked();
    if (plan == nullptr && DataFile().open && !DataFile().segments.empty() &&
        ReadDataFileJournal(DataFile().segments[0].file, &ownPlan) == noErr)
      plan = &ownPlan;
    return plan;
  };
  const UInt64 dataFileAction = GetDataFileLogFields().currentAction;
  if (const LogBelonging b = LogBelongsToDataFile(header);
      !whole(header, got, size) || b == LogBelonging::kBehind ||
      b == LogBelonging::kOtherDataFile || header.EndAction() > dataFileAction)
    if (const JournalReplayPlan* p = journalPlan()) {
      SInt64 extent = 0;
      OverlayCarriedLogWrites(*p, log, 0, bytes, kLogHeaderSize, &extent);
      header = DecodeLogFileHeader(bytes);
      size = std::max(size, extent);
      got = SInt32(std::max<SInt64>(got, std::min<SInt64>(extent, kLogHeaderSize)));
    }
  if (!whole(header, got, size)) return kLogStatusBadData;
  if ((err = JudgeLog(log, header, r)) != noErr) return err;
  if (r.behind) return noErr;  // a new log beside it takes the next actions
  // Its actions are read through the same writes.
  LogReadPatch patch;
  if (header.EndAction() > dataFileAction)
    if (const JournalReplayPlan* p = journalPlan()) {
      OverlayCarriedLogWrites(*p, log, 0, nullptr, 0, &patch.extent);
      if (patch.extent > 0)
        patch.lay = [p, log](SInt64 offset, UInt8* to, SInt32 count) {
          OverlayCarriedLogWrites(*p, log, offset, to, count);
        };
    }
  err = JudgeIntegration(log, header, patch.lay ? &patch : nullptr, r);
  if (err == noErr)
    gJudged = JudgedIntegration{log, header, r.dataFileAction,
                                GetDataFileLogFields().integratedPosition, r.judged};
  return err;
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
  // What was judged and accepted holds for this opening only.
  struct Forget {
    ~Forget() { ForgetJudgedIntegration(); }
  } forget;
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
  } else if ((err = JudgeNamedLog(log, r)) != noErr) {
    // Another data file's log, or an older one not to be replaced: the
    // caller says which, with the report's numbers; the log stays as it is.
    gAcceptedNewLogBeside = FSRef{};
    return err;
  } else if (r.behind) {
    gAcceptedNewLogBeside = FSRef{};
    FSRef kept;
    if ((err = StartLogBesideOlder(log, &kept)) != noErr) return err;
    r.keptAs = kept.posixPath;
    r.opened = LogFileIsOpen();
    platform::Logf(platform::LogLevel::kWarning,
                   "the log file %s ended at action %" PRIu64
                   ", behind the data file's action %" PRIu64
                   ": it is kept as it was, as %s, and a new log file %s takes the data file's "
                   "next actions",
                   log.posixPath.c_str(), r.logEndAction, r.dataFileAction, kept.posixPath.c_str(),
                   log.posixPath.c_str());
    return noErr;
  } else if ((err = CutTornTail(log, r)) != noErr) {
    return err;
  } else if (LogHoldsActionsDataFileLacks(log)) {
    r.lacking = true;
    const LogOpeningHooks& hooks = LogOpeningAnswers();
    UInt64 last = 0;
    const bool automatic = hooks.integrateWithoutAsking && hooks.integrateWithoutAsking(&last);
    r.choice = automatic ? kLogIntegrationIntegrate : AskAboutIntegration(log);
    switch (r.choice) {
      case kLogIntegrationIntegrate:
        if (hooks.integrationStarting) hooks.integrationStarting();
        err = IntegrateLogFile(log, last, !automatic, &r.integration);
        // A failed integration is the caller's to say: it refuses the
        // opening, and the log, left closed, keeps the rest for the next.
        // A replay that stopped short without an error (an action it could
        // not read), or at a last action before the log's end, leaves the
        // data file behind its log all the same: nothing may be appended
        // behind actions it lacks.
        if (!err && LogHoldsActionsDataFileLacks(log)) err = kLogStatusBadData;
        if (hooks.integrationEnded) hooks.integrationEnded(err, automatic, log);
        if (err) return err;
        if (r.judged.gap)
          platform::Logf(
              platform::LogLevel::kWarning,
              "the log file %s begins after action %" PRIu64
              ", and the data file %s held actions up to %" PRIu64 ": actions %" PRIu64
              " to %" PRIu64
              ", which neither holds, are missing from the data file; the log's "
              "actions %" PRIu64 " to %" PRIu64 " are integrated without them",
              log.posixPath.c_str(), r.judged.logFirstAction,
              DataFile().segments.empty() ? "" : DataFile().segments[0].file.posixPath.c_str(),
              r.judged.dataFileIntegrated, r.judged.dataFileIntegrated + 1, r.judged.logFirstAction,
              r.judged.logFirstAction + 1, r.logEndAction);
        platform::Logf(platform::LogLevel::kInfo, "integrated %d action(s) of the log file %s",
                       int(r.integration.actionsReplayed), FSRefGetName(log).c_str());
        break;
      case kLogIntegrationNewLog:
        if (!(err = OpenNamedLogFile(log))) err = StartNewLogFile();
        r.opened = !err && LogFileIsOpen();
        if (!err && hooks.newLogInsteadOfIntegration) hooks.newLogInsteadOfIntegration();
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
