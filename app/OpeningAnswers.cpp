// The daemon's answers to the questions of a database's opening.
#include "app/OpeningAnswers.h"

#include <optional>
#include <string>

#include "backup/dialogs/BackupDialogs.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/FileExtension.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureUpgrade.h"
#include "framework/system/StringLists.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

constexpr SInt16 kPairingTexts = 169;
constexpr SInt16 kSegmentTexts = 179;
constexpr SInt16 kChangeTexts = 1012;
// Accept and cancel of the opening's confirmations and forms.
constexpr SInt32 kAcceptItem = 1;
constexpr SInt32 kCancelItem = 2;

bool SettingIsYes(const char* setting) { return shell::ServerSettingOr(setting, "no") == "yes"; }

// A confirmation whose default accepts: the policy takes it only when the
// setting allows, as nobody's default otherwise. True when accepted.
bool ConfirmFromSetting(platform::Question q, bool allowed) {
  q.defaultItem = kAcceptItem;
  q.cancelItem = kCancelItem;
  q.destroysData = !allowed;
  const platform::Answer answer = platform::Ask(q);
  return !platform::IsCancelAnswer(q, answer) && answer.item == q.defaultItem;
}

void LogOpeningAnswer(const std::string& question, bool accepted, const std::string& change) {
  platform::Logf(platform::LogLevel::kInfo, "%s: %s; %s", question.c_str(),
                 accepted ? "accepted" : "declined", change.c_str());
}

std::string YesNoHint(const char* setting, bool accepted) {
  return std::string("set ") + setting + (accepted ? " = no" : " = yes") +
         " in the server's settings to " + (accepted ? "decline" : "accept");
}

// STR# 169 item 4: may a data file without a key be paired with the
// structure? Only a server that was given the key pairs it.
bool AnswerPairingConfirmation() {
  std::string key;
  const bool known = shell::GetSecretServerSetting(kPairingKeySetting, &key);
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "STR# 169 item 4";
  q.texts = {shell::ApplicationStringText(kPairingTexts, 4)};
  const bool accepted = ConfirmFromSetting(q, known);
  LogOpeningAnswer("pairing the data file", accepted,
                   known ? std::string("the setting pairing-key is used")
                         : std::string("set pairing-key to the structure's key to pair it"));
  return accepted;
}

// "DataWEDD": the daemon types the pairing-key setting. Neither key is put
// in the question, which the log shows.
std::optional<std::string> AnswerPairingKey(const std::string& structureKey,
                                            const std::string& /*dataKey*/) {
  std::string key;
  const bool known = shell::GetSecretServerSetting(kPairingKeySetting, &key);
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.label = "dialog";
  q.source = "DataWEDD";
  q.texts = {"the structure's pairing key"};
  q.defaultItem = kAcceptItem;
  q.cancelItem = kCancelItem;
  q.destroysData = !known;
  const platform::Answer answer = platform::Ask(q);
  if (platform::IsCancelAnswer(q, answer) || answer.item != kAcceptItem) {
    LogOpeningAnswer("DataWEDD", false, "set pairing-key to the structure's key to pair it");
    return std::nullopt;
  }
  const std::string typed = answer.text.empty() ? key : answer.text;
  if (typed != structureKey)
    platform::Log(platform::LogLevel::kWarning,
                  "DataWEDD: the key typed is not the structure's; the data file is refused "
                  "(check the setting pairing-key)");
  else
    platform::Log(platform::LogLevel::kInfo, "DataWEDD: the setting pairing-key was typed");
  return typed;
}

// A data file and a structure that record no identity, whose contents do
// not make it certain that they belong together: served, the file could be
// read with another database's layout. Only the operator's setting agrees,
// and no identity is then recorded on that word.
bool AnswerUncertainPairing(const FSRef& dataFile, const std::string& doubt) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "data file without identity";
  q.texts = {"open " + dataFile.posixPath + " with this structure although " + doubt + "?"};
  const bool accepted = ConfirmFromSetting(q, SettingIsYes(kPairWithoutIdentitySetting));
  LogOpeningAnswer("opening the data file " + dataFile.posixPath +
                       ", which may be another database's, with the structure " +
                       OpenStructurePosixPath(),
                   accepted, YesNoHint(kPairWithoutIdentitySetting, accepted));
  return accepted;
}

// "ConvertDatafile" (format 0) and "ConvertConfirm" (formats 1 and 2).
bool AnswerDataFileConversion(SInt16 version) {
  bool accepted = false;
  if (version == 0) {
    platform::Question q;
    q.kind = platform::QuestionKind::kModalDialog;
    q.label = "confirm";
    q.source = "ConvertDatafile";
    q.texts = {"convert the data file of format 0"};
    accepted = ConfirmFromSetting(q, SettingIsYes(kConvertDataFileSetting));
  } else {
    accepted = ConfirmStructureChange(shell::ApplicationStringText(kChangeTexts, 25),
                                      kConvertDataFileSetting);
  }
  LogOpeningAnswer("converting the data file of format " + std::to_string(version), accepted,
                   YesNoHint(kConvertDataFileSetting, accepted));
  return accepted;
}

// The default data file: the open structure's name with ".Q7D" beside it.
std::optional<FSRef> OpeningDefaultDataFile() {
  const std::string structure = OpenStructurePath();
  FSRef structureRef, data;
  if (structure.empty() || FSMakeRefFromColonPath(structure, &structureRef) != noErr ||
      ReplaceFileExtension(structureRef, "Q7D", &data) != noErr)
    return std::nullopt;
  return data;
}

// AskForDataFile: item 3 creates, 2 opens the file the answer names (a
// colon path), 1 cancels. The daemon creates only when allowed and nothing
// is at the default data path, which a creation would replace.
DataFileAnswer AnswerDataFileQuestion(FSRef* file) {
  const bool allowed = SettingIsYes(kCreateDataFileSetting);
  const std::optional<FSRef> proposed = OpeningDefaultDataFile();
  const bool free = proposed && FSRefExists(*proposed) == fnfErr;
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.label = "dialog";
  q.source = "AskForDataFile";
  q.texts = {"open a data file, create one or cancel",
             proposed ? FSRefGetColonPath(*proposed) : std::string()};
  q.defaultItem = kDataFileCreate;
  q.cancelItem = kDataFileCancelled;
  q.destroysData = !(allowed && free);
  const platform::Answer answer = platform::Ask(q);
  DataFileAnswer result = kDataFileCancelled;
  if (platform::IsCancelAnswer(q, answer)) {
    result = kDataFileCancelled;
  } else if (answer.item == kDataFileCreate) {
    result = kDataFileCreate;
  } else if (answer.item == kDataFileOpenChosen && !answer.text.empty() &&
             FSMakeRefFromColonPath(answer.text, file) == noErr) {
    result = kDataFileOpenChosen;
  }
  if (allowed && !free && proposed)
    platform::Logf(platform::LogLevel::kWarning,
                   "AskForDataFile: no data file is created at %s: something of that name is "
                   "there and is kept",
                   proposed->posixPath.c_str());
  LogOpeningAnswer(
      "creating the data file", result == kDataFileCreate,
      allowed ? std::string("create-data-file = yes") : YesNoHint(kCreateDataFileSetting, false));
  return result;
}

// "RIndex": every index rebuilt, or the opening refused. The option key is
// up here, so the old keys are never kept.
ReindexAnswer AnswerReindex() {
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.label = "dialog";
  q.source = "RIndex";
  q.texts = {"the index keys were built with another sort order: rebuild every index?"};
  const bool accepted = ConfirmFromSetting(q, SettingIsYes(kRebuildIndexesSetting));
  LogOpeningAnswer("rebuilding every index", accepted, YesNoHint(kRebuildIndexesSetting, accepted));
  return accepted ? kReindexRebuild : kReindexRefuse;
}

// A segment missing where the segment table says: the alert STR# 179 item 1
// with the path, then the file dialog that would find it.
bool AnswerMissingSegment(SInt32 segment, FSRef* file) {
  platform::Question note;
  note.kind = platform::QuestionKind::kAlert;
  note.label = "note";
  note.source = "STR# 179 item 1";
  note.texts = {shell::ApplicationStringText(kSegmentTexts, 1),
                "segment " + std::to_string(segment)};
  IgnoreStatus(platform::Ask(note).result, "a note has only its OK button");
  platform::Question find;
  find.kind = platform::QuestionKind::kFileDialog;
  find.source = "find segment 'dax5'";
  find.texts = {"segment " + std::to_string(segment)};
  const platform::Answer answer = platform::Ask(find);
  if (answer.result != noErr || answer.text.empty() ||
      FSMakeRefFromColonPath(answer.text, file) != noErr)
    return false;
  return true;
}

// A data file named at start-up (a copy's, say, opened by name) in place of
// the one the structure records: the structure's server would serve the
// named one from then on, and the other no more. Only the operator's setting
// agrees; otherwise the opening is refused, naming both files.
bool AnswerRepointing(const FSRef& named, const FSRef& recorded) {
  const bool allowed = SettingIsYes(kRepointDataFileSetting);
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "data file in place of the structure's own";
  q.texts = {"make " + named.posixPath + " the structure's data file in place of " +
             recorded.posixPath + "?"};
  const bool accepted = ConfirmFromSetting(q, allowed);
  if (accepted) {
    LogOpeningAnswer("the data file " + named.posixPath + " in place of " + recorded.posixPath,
                     true, YesNoHint(kRepointDataFileSetting, true));
  } else {
    platform::Logf(platform::LogLevel::kError,
                   "The data file %s is not the data file of the structure %s, which records %s: "
                   "opened, it would take that file's place for every later opening of the "
                   "structure. Nothing was changed. Open the structure without naming a data "
                   "file to serve its own, open the copy with a structure of its own, or set %s "
                   "= yes in the server's settings to make %s the structure's data file.",
                   named.posixPath.c_str(), OpenStructurePosixPath().c_str(),
                   recorded.posixPath.c_str(), kRepointDataFileSetting, named.posixPath.c_str());
  }
  return accepted;
}

// The restore of a damaged data file from its last backup
// (BackupDataDamagedDialog): it replaces the data file's contents, which
// nobody's default may do.
bool AnswerPendingRestore() {
  const bool accepted = RunBackupDataDamagedDialog();
  LogOpeningAnswer("restoring the damaged data file from its last backup", accepted,
                   "set AutomaticRestore in the database's Backup.xml to have it restored "
                   "without asking");
  return accepted;
}

// A journal that owes commits to another state of its data file: setting
// it aside loses those changes from the data file (the log keeps them), so
// only the operator's setting accepts.
bool AnswerUnmatchedJournal(const FSRef& dataFile, const FSRef& journal) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "unmatched journal";
  q.texts = {
      "the journal was written against another state of the data file: set it aside and "
      "open the data file without its changes?",
      FSRefGetColonPath(journal), FSRefGetColonPath(dataFile)};
  const bool accepted = ConfirmFromSetting(q, SettingIsYes(kSetAsideUnmatchedJournalSetting));
  LogOpeningAnswer("setting the journal " + journal.posixPath + " aside (as " +
                       FSRefGetName(journal) + kSetAsideJournalSuffix + ") and opening " +
                       dataFile.posixPath + " without its changes",
                   accepted, YesNoHint(kSetAsideUnmatchedJournalSetting, accepted));
  return accepted;
}

// "OlderLogAlert": the log the data file names lacks actions the file
// holds. A new log is started beside it (the older one kept as it is) only
// when the setting allows; otherwise the opening is refused.
bool AnswerOlderLog(const FSRef& log, UInt64 logEnd, UInt64 dataFileAction) {
  const bool accepted = ConfirmFromSetting(OlderLogQuestion(log, logEnd, dataFileAction),
                                           SettingIsYes(kNewLogBesideOlderSetting));
  LogOpeningAnswer("starting a new log file beside the older log file " + log.posixPath, accepted,
                   YesNoHint(kNewLogBesideOlderSetting, accepted));
  return accepted;
}

// "LogGapAlert": the log begins after the data file's last integrated
// action. Integrated without the actions between only when the setting
// allows; otherwise the opening is refused.
bool AnswerLogGap(const FSRef& log, UInt64 dataFileAction, UInt64 logFirst, UInt64 logEnd) {
  const bool accepted = ConfirmFromSetting(LogGapQuestion(log, dataFileAction, logFirst, logEnd),
                                           SettingIsYes(kIntegrateLogGapSetting));
  LogOpeningAnswer("integrating the log file " + log.posixPath + " without the actions " +
                       std::to_string(dataFileAction + 1) + " to " + std::to_string(logFirst) +
                       " that it and the data file lack",
                   accepted, YesNoHint(kIntegrateLogGapSetting, accepted));
  return accepted;
}

// "MissingLogAlert": the log the data file names is not there. A new log
// takes its place (what the missing log held beyond the data file given
// up) only when the setting allows; otherwise the opening is refused.
bool AnswerMissingLog(const FSRef& log) {
  const bool accepted =
      ConfirmFromSetting(MissingLogQuestion(log), SettingIsYes(kNewLogForMissingLogSetting));
  LogOpeningAnswer("starting a new log file in place of the missing log file " + log.posixPath,
                   accepted, YesNoHint(kNewLogForMissingLogSetting, accepted));
  return accepted;
}

}  // namespace

void ConnectOpeningAnswers() {
  shell::RegisterServerSettingKey(kPairingKeySetting,
                                  "the structure's pairing key, typed to pair a data file that "
                                  "has none (default: not paired)");
  shell::RegisterServerSettingKey(
      kConvertDataFileSetting,
      "yes: a data file of an older format is converted when it opens (default no)");
  shell::RegisterServerSettingKey(
      kCreateDataFileSetting,
      "yes: a missing data file is created at the default data path (default no)");
  shell::RegisterServerSettingKey(
      kRebuildIndexesSetting,
      "yes: indexes whose keys no longer match the sort order are rebuilt (default no)");
  shell::RegisterServerSettingKey(
      kPairWithoutIdentitySetting,
      "yes: a data file that neither records its structure's identity nor holds what proves it "
      "is the structure's is opened all the same, without recording one (default no: refused)");
  shell::RegisterServerSettingKey(
      kRepointDataFileSetting,
      "yes: a data file named at start-up becomes the structure's data file even when the "
      "structure records another that exists (default no: the opening is refused)");
  shell::RegisterServerSettingKey(
      kSetAsideUnmatchedJournalSetting,
      "yes: a journal written against another state of its data file (an older copy put back "
      "over it) is set aside and the data file opens without its changes (default no: the "
      "opening is refused)");
  UnmatchedJournalQuestion() = AnswerUnmatchedJournal;
  shell::RegisterServerSettingKey(
      kNewLogBesideOlderSetting,
      "yes: a log file that lacks actions its data file holds (an older copy) is kept under "
      "another name and a new log file started in its place (default no: the opening is "
      "refused)");
  LogOpeningAnswers().confirmNewLogBesideOlder = AnswerOlderLog;
  shell::RegisterServerSettingKey(
      kIntegrateLogGapSetting,
      "yes: a log file that begins after its data file's last integrated action is integrated "
      "without the actions between, which are said to be missing (default no: the opening is "
      "refused)");
  LogOpeningAnswers().confirmIntegrationAcrossGap = AnswerLogGap;
  shell::RegisterServerSettingKey(
      kNewLogForMissingLogSetting,
      "yes: a log file that the data file names and that is missing is replaced by a new log "
      "file, what it held beyond the data file given up (default no: the opening is refused)");
  LogOpeningAnswers().confirmNewLogForMissing = AnswerMissingLog;
  StructurePairingServices().confirmPairing = AnswerPairingConfirmation;
  StructurePairingServices().askDataKey = AnswerPairingKey;
  StructurePairingServices().confirmUncertainPairing = AnswerUncertainPairing;
  OpeningHooks().confirmConversion = AnswerDataFileConversion;
  OpeningHooks().conversionRemedy = [] {
    return std::string("Set ") + kConvertDataFileSetting +
           " = yes in the server's settings to have it converted when it opens.";
  };
  OpeningHooks().confirmRestore = AnswerPendingRestore;
  DataFileChoiceServices().askForDataFile = AnswerDataFileQuestion;
  DataFileChoiceServices().confirmRepointing = AnswerRepointing;
  StructureIndexServices().askReindex = AnswerReindex;
  DataFileIOHooks().locateSegment = AnswerMissingSegment;
  // Segments moved beside the data file are found there by name first.
  SetFindMovedSegmentsByName(shell::ApplicationHoldsResource('TRUC', 129));
}

}  // namespace app
