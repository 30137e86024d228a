/*
 * Moves backup settings between memory and an XML file under the database's folder.
 * LoadBackupPrefs is the entry that ties the steps together: it reads an existing file, has the
 * destination folder checked and writes back if that changed the setting, or falls back to
 * defaults. The methods share one settings object through fSettings, so a read overwrites what a
 * later write will store. Records of the last backup sit in six parallel lists keyed by data file
 * path, and both directions find this data file's position with the same search. Destinations
 * inside the database's folder are stored relative to it and made absolute again on reading.
 */
#include "backup/engine/BackupPrefsFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xercesc/dom/DOM.hpp>

#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupScheduler.h"
#include "engine/structure/PreferenceStreams.h"
#include "framework/core/VHour.h"
#include "framework/core/VScalarArrays.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Responder.h"

namespace {

// The node prefixes below are built from kRoot during static initialization, which runs from top
// to bottom within a file, so kRoot has to stay first.
const std::string kRoot = "/PreferencesQ7/Backup/";
const std::string kEntry = kRoot + "DataBase/";
const std::string kGeneral = kRoot + "Settings/General/";
const std::string kScheduler = kRoot + "Settings/Scheduler/";
const std::string kAdvanced = kRoot + "Settings/Advanced/";

// These are node names in the file and their order is that of BackupSettings::Weekly: index 0 is
// Monday and index 6 is Sunday. Reordering them would shift the saved days.
const char* const kWeekdayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};

// A word of the file and the number it stands for.
struct SettingWord {
  // WordValue folds the file's text before comparing it with this, so a capital letter here would
  // make the row impossible to match.
  const char* word;  // lower case, as read
  const char* written;
  SInt32 value;
};
constexpr SettingWord kCompressionWords[] = {
    {"none", "None", 0}, {"fast", "Fast", 1}, {"compact", "Compact", 2}};
// The numbers fall as the level rises, from 32 for low to 8 for high, while the interlacing table
// below rises from 16 to 64. The same word therefore gives different numbers in the two tables.
constexpr SettingWord kRedundancyWords[] = {
    {"none", "None", 0}, {"low", "Low", 32}, {"medium", "Medium", 16}, {"high", "High", 8}};
constexpr SettingWord kInterlacingWords[] = {
    {"none", "None", 0}, {"low", "Low", 16}, {"medium", "Medium", 32}, {"high", "High", 64}};
constexpr SettingWord kFrequencyWords[] = {{"never", "Never", 0},
                                           {"hourly", "Hourly", 1},
                                           {"daily", "Daily", 2},
                                           {"weekly", "Weekly", 3},
                                           {"monthly", "Monthly", 4}};
// Unlike the table words this one has capitals, so the reader lowers both sides before comparing.
constexpr const char kLastDayOfMonthWord[] = "Last day of month";

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char above 127 can become.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

template <size_t N>
SInt32 WordValue(const SettingWord (&words)[N], const std::string& text) {
  // "Weekly" folds to "weekly" and gives 3 from the frequency table. A word not in the table gives
  // 0, the same as "none" or "never", so a misspelt frequency reads as no schedule.
  const std::string folded = Lower(text);
  for (const SettingWord& w : words)
    if (folded == w.word) return w.value;
  return 0;
}

template <size_t N>
const char* WrittenWord(const SettingWord (&words)[N], SInt32 value, const char* otherwise) {
  // The reverse of WordValue needs an exact number: 16 in the redundancy table gives "Medium",
  // while 12 matches no row and gives the caller's otherwise word.
  for (const SettingWord& w : words)
    if (w.value == value) return w.written;
  return otherwise;
}

std::string ListText(SInt16 list, SInt16 item, const char* fallback) {
  // A Str255 holds its length in byte 0 and its characters from byte 1 on. The zeroed buffer and
  // the length test make an empty list string give way to the fallback text.
  Str255 text = {0};
  GetIndString(text, list, item);
  return text[0] ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : fallback;
}

void ShowDamagedFileAlert(const std::string& path, const std::string& message) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "note";
  q.source = "BackupPrefsDamaged";
  q.texts = {path, message};
  q.defaultItem = 1;
  IgnoreError(platform::Ask(q).result, "a note has nothing to choose");
}

bool IsFolder(const std::string& colonPath) {
  FSRef ref;
  // Starts false and is tested last, so a path that exists but is a file does not pass as a
  // folder. The empty path is refused before a reference is made from it.
  bool isFolder = false;
  return !colonPath.empty() && FSMakeRefFromColonPath(colonPath, &ref) == noErr &&
         FSRefExists(ref, &isFolder) == noErr && isFolder;
}

bool FileExists(const std::string& colonPath) {
  FSRef ref;
  return FSMakeRefFromColonPath(colonPath, &ref) == noErr && FSRefExists(ref) == noErr;
}

// Removes a list's nodes, so a shorter list leaves no items behind.
void RemoveNode(VXmlPrefs& prefs, const std::string& path) {
  // removeChild only detaches the node and hands it back; release() is what frees it in Xerces. A
  // path that is not found is left alone, so callers need not check first.
  if (xercesc::DOMNode* node = prefs.FindNode(nullptr, path, false, false))
    if (xercesc::DOMNode* parent = node->getParentNode()) parent->removeChild(node)->release();
}

// The six parallel lists of the database entries.
struct EntryLists {
  // Index i in all six lists describes one data file. The names list holds data file paths, since
  // both callers search it with fPlace.dataFilePath.
  std::vector<std::string> names, paths, logPaths;
  std::vector<SInt32> sets;
  VArrayDate dates;
  VArrayHour times;

  // The position (from 0) of key when all six were read with equal counts;
  // -1 otherwise.
  SInt32 Read(VXmlPrefs& prefs, const std::string& key) {
    // Every list is read, so a write keeps what it can of the others.
    const bool read[] = {prefs.GetStringArray(kEntry + "DatabaseName", &names),
                         prefs.GetStringArray(kEntry + "LastBackupPath", &paths),
                         prefs.GetStringArray(kEntry + "LastBackupLogPath", &logPaths),
                         prefs.GetLongArray(kEntry + "CurrentBackupSet", &sets),
                         prefs.GetDateArray(kEntry + "LastBackupDate", &dates),
                         prefs.GetHourArray(kEntry + "LastBackupTime", &times)};
    // The results go through an array rather than a chain of && because a chain would stop at the
    // first failure and leave the later lists unread.
    const bool all = std::all_of(std::begin(read), std::end(read), [](bool b) { return b; });
    const size_t n = names.size();
    if (!all || paths.size() != n || logPaths.size() != n || sets.size() != n ||
        size_t(dates.GetCount()) != n || size_t(times.GetCount()) != n)
      return -1;
    // The comparison is exact, and the first match wins if a path is listed twice.
    for (size_t i = 0; i < n; ++i)
      if (names[i] == key) return SInt32(i);
    // Callers cannot tell an unlisted data file from lists of unequal length; both give -1 and are
    // handled alike.
    return -1;
  }
};

}  // namespace

// The settings pointer is used without a null test and has to outlive this object. The scheduler
// may be null; the places that use it test for that.
BackupPrefsFile::BackupPrefsFile(BackupSettings* settings, BackupScheduler* scheduler,
                                 BackupPrefsPlace place)
    : fSettings(settings), fScheduler(scheduler), fPlace(std::move(place)) {}

std::string BackupPrefsFile::GetBackupPrefsFilePath() const {
  // The parts are joined without a separator, so databaseFolder has to end with a colon.
  return fPlace.databaseFolder + "Preferences:Backup:Backup.xml";
}

std::string BackupPrefsFile::RelativeDestination(const std::string& folder) const {
  const std::string& base = fPlace.databaseFolder;
  // A folder outside the database's folder is stored unchanged as a colon path. It then does not
  // start with '/', which is how AbsoluteDestination tells the two forms apart.
  if (base.empty() || folder.size() < base.size() || folder.compare(0, base.size(), base) != 0)
    return folder;
  // With the base "Disk:Db:", the folder "Disk:Db:Backups:" becomes ":Backups:" and then
  // "/Backups/". The database's folder itself becomes "/".
  std::string relative = ":" + folder.substr(base.size());
  std::replace(relative.begin(), relative.end(), ':', '/');
  return relative;
}

std::string BackupPrefsFile::AbsoluteDestination(const std::string& stored) const {
  if (stored.empty() || stored[0] != '/') return stored;
  std::string tail = stored;
  std::replace(tail.begin(), tail.end(), '/', ':');
  std::string base = fPlace.databaseFolder;
  // The stored tail brings its own leading colon, so the base gives up its last one: "/Backups/"
  // with "Disk:Db:" gives "Disk:Db" + ":Backups:". Without this the path would hold a double
  // colon.
  if (!base.empty() && base.back() == ':') base.pop_back();
  return base + tail;
}

void BackupPrefsFile::SetBackupDefaults(bool weekly) {
  BackupSettings& s = *fSettings;
  // The whole structure is replaced first, so fields not named below take their initial values and
  // nothing of earlier settings survives.
  s = BackupSettings{};
  // A data file with no backup yet carries its creation date and time as those of its last backup.
  s.LastBackupDate = fPlace.dataFileCreationDate;
  s.LastBackupTime = fPlace.dataFileCreationTime;
  s.DestinationFolder = fPlace.databaseFolder;
  s.Frequency = weekly ? kBackupWeekly : kBackupNever;
  s.HourlyEvery = 12;
  s.HourlyStartingAt = 0;
  // The weekly flag changes just two fields, this one and Frequency; the other defaults are the
  // same for both kinds.
  s.DailyEvery = weekly ? 7 : 1;
  s.DailyHour = 0;
  s.WeeklyEvery = 1;
  for (BackupWeekday& day : s.Weekly) day = BackupWeekday{};
  s.Weekly[6].Save = true;  // Sunday
  s.MonthlyEvery = 1;
  s.MonthlyHour = 0;
  s.MonthlyDay = 1;
  s.WaitForEndOfTransaction = false;
  s.TransactionTimeout = 180;
  s.TryBackupAtTheNextScheduledDate = false;
  s.TryToBackupAfter = 60;
  s.AbortIfBackupFail = false;
  s.RetryCountBeforeAbort = 5;
  s.AutomaticRestore = false;
  s.AutomaticLogIntegration = true;
  s.AutomaticRestart = true;
  s.BackupIfDataChange = false;
  s.SetNumberEnable = true;
  s.SetNumberValue = 3;
  s.CompressionRate = 0;
  s.Redundancy = 0;
  s.Interlacing = 0;
  s.FileSegmentationDefaultSize = 0;
  s.EraseOldBackupBefore = false;
  s.CheckArchiveFileDuringBackup = true;
  s.BackupJournalVerboseMode = true;
}

bool BackupPrefsFile::IsDefaultBackupSettings() const {
  // WriteBackupPrefs asks this before creating a file: when it answers true and no file exists,
  // nothing is written. A setting added to BackupSettings needs a test here too, or a change to it
  // alone would go unsaved.
  const BackupSettings& s = *fSettings;
  const bool noWeekday =
      std::none_of(s.Weekly.begin(), s.Weekly.end(), [](const BackupWeekday& d) { return d.Save; });
  return s.IncludeStructureFile && s.IncludeDataFile && !s.IncludeAltStructFile &&
         s.SetNumberEnable && s.SetNumberValue == 3 && s.CurrentBackupSet == 0 &&
         !s.AutomaticRestore && s.AutomaticLogIntegration && s.AutomaticRestart &&
         s.DestinationFolder == fPlace.databaseFolder && s.IncludesFiles.empty() &&
         s.CompressionRate == 0 && s.Redundancy == 0 && s.Interlacing == 0 &&
         s.FileSegmentationDefaultSize == 0 && !s.BackupIfDataChange && !s.EraseOldBackupBefore &&
         s.Frequency == 0 && s.DailyEvery == 0 && s.HourlyEvery == 0 && s.MonthlyEvery == 0 &&
         s.WeeklyEvery == 0 && noWeekday && s.MonthlyDay == 1 && !s.AbortIfBackupFail &&
         s.RetryCountBeforeAbort == 5;
}

SInt32 BackupPrefsFile::ReadBackupPrefs(const std::string& path) {
  // Returns before the settings are touched, so the caller's values survive a missing file.
  if (!FileExists(path)) return kBackupPrefsMissing;
  VFile file(path);
  VXmlPrefsFile prefs(&file, kBackupPrefsNamespace);
  if (!prefs.LoadFromFile()) {
    // A damaged file is not reported as an error: the person sees the alert, the settings become
    // the defaults without a weekly schedule, and 0 is returned. The file itself is left as it is
    // here; WriteBackupPrefs moves it aside.
    ShowDamagedFileAlert(path, prefs.GetLastError());
    SetBackupDefaults(false);
    return 0;
  }
  BackupSettings& s = *fSettings;

  EntryLists lists;
  const SInt32 at = lists.Read(prefs, fPlace.dataFilePath);
  if (at >= 0) {
    s.LastBackupPath = lists.paths[size_t(at)];
    s.LastBackupLogPath = lists.logPaths[size_t(at)];
    s.CurrentBackupSet = lists.sets[size_t(at)];
    // Read gives a position from 0, but the date and hour arrays count from 1, hence at + 1 here
    // and plain at for the vectors.
    lists.dates.GetDate(s.LastBackupDate, at + 1);
    s.LastBackupTime = lists.times.GetHour(at + 1);
  } else {
    // Another data file's record must never pass for this one's.
    s.LastBackupPath.clear();
    s.LastBackupLogPath.clear();
    s.CurrentBackupSet = 0;
    s.LastBackupDate = DateRecord{};
    s.LastBackupTime = 0;
  }

  // These readers fill a local first and copy it on success, so a node that is missing or
  // unreadable leaves the field as it was before the read. The settings are not reset beforehand,
  // which means that old value may come from an earlier load.
  const auto readBool = [&prefs](const std::string& node, bool* field) {
    bool value = false;
    if (prefs.GetBoolean(node, &value)) *field = value;
  };
  const auto readLong = [&prefs](const std::string& node, SInt32* field) {
    SInt32 value = 0;
    if (prefs.GetLong(node, &value)) *field = value;
  };
  const auto readTime = [&prefs](const std::string& node, SInt32* field) {
    VHour value;
    if (prefs.GetHour(node, &value)) *field = value.GetHour();
  };
  // A word node: the field stays when the node is missing.
  const auto readWord = [&prefs](const std::string& node, std::string* text) {
    // The same text variable serves several nodes in turn; clearing it keeps one node's word from
    // being taken for the next one's.
    text->clear();
    return prefs.GetString(node, text);
  };

  readBool(kGeneral + "IncludeStructureFile", &s.IncludeStructureFile);
  readBool(kGeneral + "IncludeDataFile", &s.IncludeDataFile);
  readBool(kGeneral + "IncludeAltStructFile", &s.IncludeAltStructFile);
  std::string text;
  if (prefs.GetString(kGeneral + "DestinationFolder", &text)) s.DestinationFolder = text;
  std::vector<std::string> files;
  // A list that was read replaces the old one even when it is empty. After a failed read, whatever
  // items did arrive are still taken, and the old list stays only if there were none.
  if (prefs.GetStringArray(kGeneral + "IncludesFiles", &files) || !files.empty())
    s.IncludesFiles = files;

  if (readWord(kScheduler + "Frequency", &text)) s.Frequency = WordValue(kFrequencyWords, text);
  readLong(kScheduler + "Hourly/Every", &s.HourlyEvery);
  readTime(kScheduler + "Hourly/StartingAt", &s.HourlyStartingAt);
  readLong(kScheduler + "Daily/Every", &s.DailyEvery);
  readTime(kScheduler + "Daily/Hour", &s.DailyHour);
  readLong(kScheduler + "Weekly/Every", &s.WeeklyEvery);
  for (size_t d = 0; d < 7; ++d) {
    const std::string day = kScheduler + "Weekly/" + kWeekdayNames[d] + "/";
    readBool(day + "Save", &s.Weekly[d].Save);
    readTime(day + "Hour", &s.Weekly[d].Hour);
  }
  readLong(kScheduler + "Monthly/Every", &s.MonthlyEvery);
  readTime(kScheduler + "Monthly/Hour", &s.MonthlyHour);
  // The day is either the phrase for the last day or a number: "15" gives 15, and text that does
  // not start with a number gives 0.
  if (readWord(kScheduler + "Monthly/Day", &text))
    s.MonthlyDay = Lower(text) == Lower(kLastDayOfMonthWord)
                       ? kBackupLastDayOfMonth
                       : SInt32(std::strtol(text.c_str(), nullptr, 10));

  readBool(kAdvanced + "Transaction/WaitForEndOfTransaction", &s.WaitForEndOfTransaction);
  readTime(kAdvanced + "Transaction/Timeout", &s.TransactionTimeout);
  readBool(kAdvanced + "BackupFailure/TryBackupAtTheNextScheduledDate",
           &s.TryBackupAtTheNextScheduledDate);
  readTime(kAdvanced + "BackupFailure/TryToBackupAfter", &s.TryToBackupAfter);
  // This field and three others below are set before their read, so a file without the node gives
  // this fixed value instead of keeping the one in memory.
  s.AbortIfBackupFail = false;
  readBool(kAdvanced + "BackupFailure/AbortIfBackupFail", &s.AbortIfBackupFail);
  s.RetryCountBeforeAbort = 5;
  readLong(kAdvanced + "BackupFailure/RetryCountBeforeAbort", &s.RetryCountBeforeAbort);
  readBool(kAdvanced + "AutomaticRestore", &s.AutomaticRestore);
  readBool(kAdvanced + "AutomaticLogIntegration", &s.AutomaticLogIntegration);
  readBool(kAdvanced + "AutomaticRestart", &s.AutomaticRestart);
  readBool(kAdvanced + "BackupIfDataChange", &s.BackupIfDataChange);
  readBool(kAdvanced + "SetNumber/Enable", &s.SetNumberEnable);
  readLong(kAdvanced + "SetNumber/Value", &s.SetNumberValue);
  // A missing node keeps the rate, while an unknown word sets it to 0 through WordValue.
  if (readWord(kAdvanced + "CompressionRate", &text))
    s.CompressionRate = WordValue(kCompressionWords, text);
  // The older files spell the node "Redondancy".
  if ((readWord(kAdvanced + "Redundancy", &text) && !text.empty()) ||
      readWord(kAdvanced + "Redondancy", &text))
    s.Redundancy = WordValue(kRedundancyWords, text);
  if (readWord(kAdvanced + "Interlacing", &text))
    s.Interlacing = WordValue(kInterlacingWords, text);
  readLong(kAdvanced + "FileSegmentation/DefaultSize", &s.FileSegmentationDefaultSize);
  readBool(kAdvanced + "EraseOldBackupBefore", &s.EraseOldBackupBefore);
  s.CheckArchiveFileDuringBackup = true;
  readBool(kAdvanced + "CheckArchiveFileDuringBackup", &s.CheckArchiveFileDuringBackup);
  s.BackupJournalVerboseMode = true;
  readBool(kAdvanced + "BackupJournalVerboseMode", &s.BackupJournalVerboseMode);

  // This runs after the node was read or skipped. A path that is already absolute passes through
  // unchanged, so a kept value is not altered by it.
  s.DestinationFolder = AbsoluteDestination(s.DestinationFolder);
  // The empty test comes first because back() on an empty string is undefined. The added colon
  // makes "/Backups" end up as "Disk:Db:Backups:", the same form as "/Backups/".
  if (!s.DestinationFolder.empty() && s.DestinationFolder.back() != ':') s.DestinationFolder += ':';
  if (fScheduler) fScheduler->ResetMissedBackups();
  return 0;
}

// Reads the one node straight from the file, leaving fSettings alone and showing no alert. A
// missing or damaged file, a missing node and an empty one all give an empty string.
std::string BackupPrefsFile::ReadDestinationFolder() const {
  const std::string path = GetBackupPrefsFilePath();
  if (!FileExists(path)) return {};
  VFile file(path);
  VXmlPrefsFile prefs(&file, kBackupPrefsNamespace);
  std::string text;
  if (!prefs.LoadFromFile() || !prefs.GetString(kGeneral + "DestinationFolder", &text) ||
      text.empty())
    return {};
  text = AbsoluteDestination(text);
  if (text.back() != ':') text += ':';
  return text;
}

SInt32 BackupPrefsFile::WriteBackupPrefs() {
  const std::string path = GetBackupPrefsFilePath();
  const bool exists = FileExists(path);
  // Only the absence of a file lets default settings go unsaved; an existing file is rewritten
  // even then, or it would keep the old values.
  if (!exists && IsDefaultBackupSettings()) return 0;
  FSRef fileRef, folderRef;
  // References are made here for a file and folder that may not exist yet; existence is a separate
  // question put to FSRefExists.
  if (OSErr err = FSMakeRefFromColonPath(path, &fileRef)) return err;
  if (OSErr err = FSGetParentRef(fileRef, &folderRef)) return err;
  if (FSRefExists(folderRef) != noErr)
    if (OSErr err = FSCreateFolderPath(folderRef)) return err;

  std::unique_ptr<VFile> file = std::make_unique<VFile>(path, 'QXML', 'Q706');
  auto prefs = std::make_unique<VXmlPrefsFile>(file.get(), kBackupPrefsNamespace);
  // The present content is loaded before anything is set, because the other data files' entries
  // are taken from it and written back.
  if (!prefs->LoadFromFile()) {
    // Kept aside, never written over: the person can still read what it held.
    const std::string message = prefs->GetLastError();
    ShowDamagedFileAlert(path, message);
    FSRef damaged;
    if (OSErr err = FSMakeChildRef(folderRef, kDamagedBackupPrefsName, &damaged)) return err;
    // An earlier damaged copy is deleted to free the name for the rename, so only the latest one
    // is kept. An error in these steps returns before new settings are written, leaving the file
    // under its own name.
    if (FSRefExists(damaged) == noErr)
      if (OSErr err = FSDeleteObject(damaged)) return err;
    FSRef renamed;
    if (OSErr err = FSRenameObject(fileRef, kDamagedBackupPrefsName, &renamed)) return err;
    platform::Logf(platform::LogLevel::kWarning,
                   "Damaged backup settings kept as \"%s\" (%s); new settings written",
                   kDamagedBackupPrefsName, message.c_str());
    // The prefs object was given a raw pointer to the file object, so it has to go before that one
    // is replaced. The declaration order gives the same sequence at the end of the method.
    prefs.reset();
    file = std::make_unique<VFile>(path, 'QXML', 'Q706');
    prefs = std::make_unique<VXmlPrefsFile>(file.get(), kBackupPrefsNamespace);
    if (!prefs->LoadFromFile()) return kBackupPrefsMissing;
  }
  const BackupSettings& s = *fSettings;

  EntryLists lists;
  const SInt32 at = lists.Read(*prefs, fPlace.dataFilePath);
  // Only this data file's position is changed; the entries of the other data files go back as they
  // were read.
  if (at >= 0) {
    const size_t i = size_t(at);
    lists.paths[i] = s.LastBackupPath;
    lists.logPaths[i] = s.LastBackupLogPath;
    lists.sets[i] = s.CurrentBackupSet;
    lists.dates.FromDate(s.LastBackupDate, at + 1);
    lists.times.FromHour(s.LastBackupTime, at + 1);
  }
  // Lists that do not agree, or no entry for this data file: this data
  // file's entry alone.
  EntryLists single;
  if (at < 0) {
    single.names = {fPlace.dataFilePath};
    single.paths = {s.LastBackupPath};
    single.logPaths = {s.LastBackupLogPath};
    single.sets = {s.CurrentBackupSet};
    single.dates.AppendDate(s.LastBackupDate, false);
    single.times.AppendHour(s.LastBackupTime, false);
  }
  // The lists go back whole or not at all: with at = -1 the single entry is written, and what Read
  // managed to collect is dropped.
  const EntryLists& written = at < 0 ? single : lists;
  for (const char* node : {"DatabaseName", "LastBackupPath", "LastBackupLogPath",
                           "CurrentBackupSet", "LastBackupDate", "LastBackupTime"})
    RemoveNode(*prefs, kEntry + node);
  // The writes are chained through ok, so the first failure skips the later ones. They change the
  // document in memory, and the file is touched only by SaveToFile further down.
  bool ok = prefs->SetStringArray(kEntry + "DatabaseName", written.names) &&
            prefs->SetStringArray(kEntry + "LastBackupPath", written.paths) &&
            prefs->SetStringArray(kEntry + "LastBackupLogPath", written.logPaths) &&
            prefs->SetLongArray(kEntry + "CurrentBackupSet", written.sets) &&
            prefs->SetDateArray(kEntry + "LastBackupDate", written.dates) &&
            prefs->SetHourArray(kEntry + "LastBackupTime", written.times);

  // The lambda holds prefs by reference and so uses the object that is current at the call. It is
  // the counterpart of readTime in ReadBackupPrefs, and both must keep the same unit.
  const auto time = [&prefs](const std::string& node, SInt32 seconds) {
    return prefs->SetHour(node, VHour(seconds));
  };
  ok = ok && prefs->SetBoolean(kGeneral + "IncludeStructureFile", s.IncludeStructureFile) &&
       prefs->SetBoolean(kGeneral + "IncludeDataFile", s.IncludeDataFile) &&
       prefs->SetBoolean(kGeneral + "IncludeAltStructFile", s.IncludeAltStructFile) &&
       prefs->SetString(kGeneral + "DestinationFolder", RelativeDestination(s.DestinationFolder));
  // Goes before the write of the list: three old items and one new one would otherwise leave two
  // stale items to be read next time.
  RemoveNode(*prefs, kGeneral + "IncludesFiles");
  ok = ok && prefs->SetStringArray(kGeneral + "IncludesFiles", s.IncludesFiles);

  ok = ok &&
       prefs->SetString(kScheduler + "Frequency",
                        WrittenWord(kFrequencyWords, s.Frequency, "Never")) &&
       prefs->SetLong(kScheduler + "Hourly/Every", s.HourlyEvery) &&
       time(kScheduler + "Hourly/StartingAt", s.HourlyStartingAt) &&
       prefs->SetLong(kScheduler + "Daily/Every", s.DailyEvery) &&
       time(kScheduler + "Daily/Hour", s.DailyHour) &&
       prefs->SetLong(kScheduler + "Weekly/Every", s.WeeklyEvery);
  // The ok test in the loop condition ends it at the first day that fails, so a later success
  // cannot hide the failure.
  for (size_t d = 0; d < 7 && ok; ++d) {
    const std::string day = kScheduler + "Weekly/" + kWeekdayNames[d] + "/";
    ok = prefs->SetBoolean(day + "Save", s.Weekly[d].Save) && time(day + "Hour", s.Weekly[d].Hour);
  }
  // The day goes out as a number even for the last day of the month. The reader accepts that
  // through strtol, so kBackupLastDayOfMonth comes back as the same value.
  ok = ok && prefs->SetLong(kScheduler + "Monthly/Every", s.MonthlyEvery) &&
       time(kScheduler + "Monthly/Hour", s.MonthlyHour) &&
       prefs->SetLong(kScheduler + "Monthly/Day", s.MonthlyDay);

  ok = ok &&
       prefs->SetBoolean(kAdvanced + "Transaction/WaitForEndOfTransaction",
                         s.WaitForEndOfTransaction) &&
       time(kAdvanced + "Transaction/Timeout", s.TransactionTimeout) &&
       prefs->SetBoolean(kAdvanced + "BackupFailure/TryBackupAtTheNextScheduledDate",
                         s.TryBackupAtTheNextScheduledDate) &&
       time(kAdvanced + "BackupFailure/TryToBackupAfter", s.TryToBackupAfter) &&
       prefs->SetBoolean(kAdvanced + "BackupFailure/AbortIfBackupFail", s.AbortIfBackupFail) &&
       prefs->SetLong(kAdvanced + "BackupFailure/RetryCountBeforeAbort", s.RetryCountBeforeAbort) &&
       prefs->SetBoolean(kAdvanced + "AutomaticRestore", s.AutomaticRestore) &&
       prefs->SetBoolean(kAdvanced + "AutomaticLogIntegration", s.AutomaticLogIntegration) &&
       prefs->SetBoolean(kAdvanced + "AutomaticRestart", s.AutomaticRestart) &&
       prefs->SetBoolean(kAdvanced + "BackupIfDataChange", s.BackupIfDataChange) &&
       prefs->SetBoolean(kAdvanced + "SetNumber/Enable", s.SetNumberEnable) &&
       prefs->SetLong(kAdvanced + "SetNumber/Value", s.SetNumberValue) &&
       prefs->SetString(kAdvanced + "CompressionRate",
                        WrittenWord(kCompressionWords, s.CompressionRate, "Fast")) &&
       prefs->SetString(kAdvanced + "Redundancy",
                        WrittenWord(kRedundancyWords, s.Redundancy, "None")) &&
       prefs->SetString(kAdvanced + "Interlacing",
                        WrittenWord(kInterlacingWords, s.Interlacing, "None")) &&
       prefs->SetLong(kAdvanced + "FileSegmentation/DefaultSize", s.FileSegmentationDefaultSize) &&
       prefs->SetBoolean(kAdvanced + "EraseOldBackupBefore", s.EraseOldBackupBefore) &&
       prefs->SetBoolean(kAdvanced + "CheckArchiveFileDuringBackup",
                         s.CheckArchiveFileDuringBackup) &&
       prefs->SetBoolean(kAdvanced + "BackupJournalVerboseMode", s.BackupJournalVerboseMode);
  // The old spelling would be read again if the new node were ever empty.
  RemoveNode(*prefs, kAdvanced + "Redondancy");
  // A failed set leaves before the save, so a half-filled document does not reach the file.
  if (!ok) return paramErr;
  if (const SInt16 err = prefs->SaveToFile()) return err;
  // The path is published and the scheduler reset after a successful save, so a failed write
  // causes neither.
  SetBackupSettingsPath(path);
  if (fScheduler) fScheduler->ResetMissedBackups();
  return 0;
}

// True means the setting was replaced and still has to be saved, which LoadBackupPrefs does. False
// covers both a folder that was found and a missing one whose setting is kept.
bool BackupPrefsFile::CheckDestinationFolder() {
  BackupSettings& s = *fSettings;
  if (IsFolder(s.DestinationFolder)) return false;
  enum : SInt32 { kChoose = 1, kUseDatabaseFolder = 2, kKeepSetting = 3 };
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "BackupDestinationMissing";
  q.texts = {ListText(kBackupStrings, 101,
                      "The backup destination folder cannot be found. Do you want to choose "
                      "another one?"),
             s.DestinationFolder};
  q.defaultItem = kChoose;
  q.cancelItem = kKeepSetting;
  // Replacing the setting would lose it for good when its volume is only
  // not mounted yet: nobody's answer keeps it.
  q.destroysData = true;
  const platform::Answer answer = platform::Ask(q);
  // A failed question and item 0 count as keeping the setting, so the folder changes only on an
  // explicit answer.
  if (answer.result != noErr || answer.item == kKeepSetting || answer.item == 0) {
    platform::Logf(platform::LogLevel::kWarning,
                   "The backup destination \"%s\" is not a folder; the setting is kept and "
                   "backups fail until it exists",
                   s.DestinationFolder.c_str());
    return false;
  }
  // The database's folder is the starting value, so it serves both the second answer and a
  // cancelled folder dialog.
  std::string chosen = fPlace.databaseFolder;
  if (answer.item == kChoose) {
    const std::string prompt =
        ListText(kBackupPromptStrings, 1, "Choose the folder for the backups:");
    // Repeats until the dialog is cancelled or gives a path without two backslashes in a row,
    // wherever in the path they stand.
    for (;;) {
      // GetFolderDialog hands over a folder this code has to delete; the unique_ptr does so on
      // each turn, and null means the dialog was cancelled.
      std::unique_ptr<VFolder> folder(VSystem::GetFolderDialog(prompt, nullptr));
      if (!folder) break;  // cancelled: the database's folder
      std::string path;
      folder->GetFullPath(&path);
      // A network path typed in the dialog is no folder of this computer.
      if (path.find("\\\\") == std::string::npos) {
        chosen = path;
        break;
      }
      platform::Question note;
      note.kind = platform::QuestionKind::kAlert;
      note.label = "note";
      note.source = "BackupDestinationNotLocal";
      note.texts = {"Please choose a folder on your computer."};
      IgnoreError(platform::Ask(note).result, "a note has nothing to choose");
    }
  }
  s.DestinationFolder = chosen;
  return true;
}

SInt32 BackupPrefsFile::LoadBackupPrefs(bool createDefaults) {
  const std::string path = GetBackupPrefsFilePath();
  if (FileExists(path)) {
    SetBackupSettingsPath(path);
    // A file that was found damaged gives 0 here, so its default destination still goes through
    // the folder check below.
    if (const SInt32 result = ReadBackupPrefs(path)) return result;
    // The file is written back only when the person's answer changed the destination; a plain load
    // leaves it untouched.
    if (CheckDestinationFolder()) return WriteBackupPrefs();
    return 0;
  }
  if (createDefaults) {
    // The weekly defaults mark Sunday for saving, which makes IsDefaultBackupSettings false.
    // Without that, the write below would return 0 and create no file.
    SetBackupDefaults(true);
    // The callback is optional and runs after the defaults are set and before they are written, so
    // a change it makes to the shared settings would be saved too.
    if (openLogFile) openLogFile();
    return WriteBackupPrefs();
  }
  // With no file and none wanted, the defaults stay in memory: nothing is written and no settings
  // path is set.
  SetBackupDefaults(false);
  return 0;
}
