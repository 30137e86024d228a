/*
 * Moves the backup settings between the module's BackupSettings object and a form dialog, and
 * handles the events of the dialog's objects. SetUpBackupPages fills the pop-ups, then the values,
 * and last enables the objects; BackupPagesObjectEvent serves the clicks; AcceptBackupPages
 * applies the log choice, reads the objects back and writes the preferences. Object values wait in
 * the dialog until that accept, but the list of attached files is changed in the settings at once.
 * BackupSettingsPages remembers between a click and the accept that an existing log was chosen. A
 * log left waiting by the accept is what ConfirmBackupForPendingLog asks about.
 */
#include "backup/dialogs/BackupSettingsPages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupRestore.h"
#include "backup/engine/BackupSettings.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/FormDialogHelpers.h"
#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"
#include "platform/DateTimeUtils.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/InitApplication.h"

namespace {

// A pop-up's items and the setting each stands for.
constexpr std::array<SInt32, 4> kInterlacingValues{0, 16, 32, 64};
// Ordered like the pop-up's items, not by size: item 2 stands for 32 and item 4 for 8. Reordering
// the array without its string list would change what a choice means.
constexpr std::array<SInt32, 4> kRedundancyValues{0, 32, 16, 8};
constexpr std::array<SInt32, 3> kCompressionValues{0, 1, 2};

// Index 0 is Monday, here and in the settings' Weekly array. The words are parts of object names,
// so they must not be translated.
constexpr std::array<const char*, 7> kWeekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};

// Indexed by the frequency itself, so the order must match the constants from kBackupNever to
// kBackupMonthly.
constexpr const char* kFrequencyRadios[] = {"brd_NeverBackup", "brd_EveryXHoursBackup",
                                            "brd_EveryDayBackup", "brd_EveryWeekBackup",
                                            "brd_EveryMonthBackup"};

// Day 0 gives "chk_Monday", and the pop-up that goes with it is "pop_MondaySaveHour".
std::string WeekdayBox(size_t day) { return std::string("chk_") + kWeekdays[day]; }
std::string WeekdayHour(size_t day) { return std::string("pop_") + kWeekdays[day] + "SaveHour"; }

// Every item of one of the application's string lists, up to the first
// missing one.
std::vector<std::string> PageListItems(SInt16 list) {
  std::vector<std::string> items;
  // At most 399 items are read, so the loop ends even if no lookup comes back empty.
  for (SInt16 item = 1; item < 400; ++item) {
    std::string text = shell::ApplicationStringText(list, item);
    if (text.empty()) break;
    items.push_back(std::move(text));
  }
  return items;
}

// Finds the 1-based pop-up item of a setting: a redundancy of 16 is at index 2 and gives item 3. A
// value missing from the table shows as item 1, and accepting the pages then stores the table's
// first value.
template <size_t N>
SInt32 ItemOfValue(const std::array<SInt32, N>& values, SInt32 value) {
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) return SInt32(i + 1);
  return 1;
}

// The way back: item 3 of kRedundancyValues gives 16. An item outside 1 to N, such as 0, gives the
// first value instead of reading past the array.
template <size_t N>
SInt32 ValueOfItem(const std::array<SInt32, N>& values, SInt32 item) {
  return item >= 1 && size_t(item) <= N ? values[size_t(item - 1)] : values[0];
}

bool PageTicked(void* dialog, const char* name) { return GetFormDialogLong(dialog, name) != 0; }
void EnablePageObject(void* dialog, const std::string& name, bool on) {
  SetFormDialogVariableFlag(dialog, name, kFormVariableEnabled, on);
}

// Selects the item showing text; a value no item shows becomes the shown
// element 0 of the pop-up, so that reading it back keeps it.
void SelectOrShow(void* dialog, const std::string& name, const std::string& text,
                  const std::vector<std::string>& items) {
  // Only a failed selection rebuilds the list. The text goes in front as element 0, so the regular
  // items keep their numbers from 1.
  if (SelectFormDialogPopUpByText(dialog, name, text)) return;
  std::vector<std::string> elements{text};
  elements.insert(elements.end(), items.begin(), items.end());
  if (const auto& set = CurrentFormVariableAccess().setTextArray) set(dialog, name, elements, 0);
}

// Reads the selected element's text and not its number, because an hour or a segment size may be a
// value that none of the regular items stands for.
std::string PageSelectedText(void* dialog, const std::string& name) {
  return GetFormDialogArrayText(dialog, name, GetFormDialogLong(dialog, name));
}

// One final colon is dropped first, so a folder's path gives its name: "Disk:Data:" gives "Data".
// A text without colons comes back whole.
std::string PageNameOfPath(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == ':') p.pop_back();
  const size_t colon = p.rfind(':');
  return colon == std::string::npos ? p : p.substr(colon + 1);
}

// The bytes of a file's data, -1 when it does not exist.
SInt64 PageFileBytes(const std::string& path) {
  FSRef ref;
  // An empty path, one that leads nowhere and a folder all give -1. Callers either raise it to 0
  // for a sum or take it as the sign that there is no such file.
  if (path.empty() || FSMakeRefFromColonPath(path, &ref) != noErr) return -1;
  FSCatalogInfo info;
  if (FSGetCatalogInfo(ref, &info) != noErr || info.isFolder) return -1;
  return info.dataLogicalSize;
}

// Counts a dot only when it follows the last colon. "Disk:v1.0:Base" therefore becomes
// "Disk:v1.0:Base.q7a" and is not cut inside the folder's name.
std::string PageWithExtension(const std::string& path, const std::string& extension) {
  const size_t dot = path.rfind('.');
  const size_t colon = path.rfind(':');
  const std::string stem = dot != std::string::npos && (colon == std::string::npos || dot > colon)
                               ? path.substr(0, dot)
                               : path;
  return stem + extension;
}

// A year of 0 marks a date that is not set and gives an empty text. Others are turned into seconds
// first, the form DateString takes, and come back as a Pascal string with its length in byte 0.
std::string PageDateText(const DateRecord& date) {
  if (date.year == 0) return {};
  LongDateRec rec{};
  rec.year = date.year;
  rec.month = date.month;
  rec.day = date.day;
  LongDateTime seconds = 0;
  LongDateToSeconds(&rec, &seconds);
  Str255 text;
  DateString(UInt32(seconds), shortDate, text, nullptr);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// For 3725 seconds the parts are 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so the text is
// "01:02:05".
std::string PageClockText(SInt32 seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                int(seconds % 60));
  return text;
}

void ShowPagesAlert(const std::string& text) {
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "note";
  q.source = "BackupSettings";
  q.texts = {text};
  // Logged before the question is put, so the message is on record even when nobody sees the
  // alert.
  platform::Logf(platform::LogLevel::kWarning, "%s", text.c_str());
  IgnoreError(platform::Ask(q).result, "a note has nothing to choose");
}

// Empty while the module has no preferences file; AttachedForm then keeps full paths.
std::string PagesDatabaseFolder() {
  const BackupModuleState& module = BackupModule();
  return module.prefsFile ? module.prefsFile->GetPlace().databaseFolder : std::string();
}

void FillFolderSizes(void* dialog, const std::string& folder) {
  // An empty folder or a failed query shows 0 for both sizes; the reset after a failure keeps
  // half-filled values off the page.
  SInt64 freeBytes = 0, totalBytes = 0;
  if (!folder.empty()) {
    VFolder f(folder);
    if (f.GetVolumeSizes(&freeBytes, &totalBytes) != kFileNoError) freeBytes = totalBytes = 0;
  }
  SetFormDialogText(dialog, "txt_UsedSize", MegabyteText(totalBytes - freeBytes));
  SetFormDialogText(dialog, "txt_FreeSize", MegabyteText(freeBytes));
}

void FillAttachedList(void* dialog, const BackupSettings& s) {
  FillTextArrayFromStringList(dialog, "lst_JointedFile", s.IncludesFiles);
}

void FillFilesPage(void* dialog, const BackupSettings& s) {
  const std::string structure = OpenStructurePath();
  SetFormDialogText(dialog, "txt_StructFileName", PageNameOfPath(structure));
  SetFormDialogText(dialog, "txt_StructFileSize",
                    MegabyteText(std::max<SInt64>(0, PageFileBytes(structure))));
  // The alternate structure is looked for beside the structure, under the same name with ".q7a".
  // When it is not there, its name and size stay empty and its box is disabled.
  const std::string alternate = PageWithExtension(structure, ".q7a");
  const SInt64 alternateBytes = PageFileBytes(alternate);
  SetFormDialogText(dialog, "txt_AltStructFileName",
                    alternateBytes >= 0 ? PageNameOfPath(alternate) : std::string());
  SetFormDialogText(dialog, "txt_AltStructFileSize",
                    alternateBytes >= 0 ? MegabyteText(alternateBytes) : std::string());
  EnablePageObject(dialog, "chk_AltStructFile", alternateBytes >= 0);
  std::vector<std::string> segments;
  ListDataSegmentPaths(&segments);
  // The sizes of all segments are added up. The max keeps the -1 of a missing segment from
  // lowering the sum.
  SInt64 dataBytes = 0;
  for (const std::string& segment : segments)
    dataBytes += std::max<SInt64>(0, PageFileBytes(segment));
  SetFormDialogText(dialog, "txt_DataFileName",
                    segments.empty() ? std::string() : PageNameOfPath(segments.front()));
  SetFormDialogText(dialog, "txt_DataFileSize", MegabyteText(dataBytes));
  SetFormDialogLong(dialog, "chk_StructFile", s.IncludeStructureFile);
  SetFormDialogLong(dialog, "chk_DataFile", s.IncludeDataFile);
  SetFormDialogLong(dialog, "chk_AltStructFile", s.IncludeAltStructFile);
  FillAttachedList(dialog, s);
  SetFormDialogText(dialog, "txt_DestFolder", s.DestinationFolder);
  FillFolderSizes(dialog, s.DestinationFolder);

  const BackupModuleState& module = BackupModule();
  // Set number 0 is taken as no backup made so far, and the page then shows "N.A." in place of
  // date, time and names.
  if (s.CurrentBackupSet != 0) {
    SetFormDialogText(dialog, "txt_LastSaveDate", PageDateText(s.LastBackupDate));
    // 0 is a real time, midnight, so only a negative value leaves the text empty.
    SetFormDialogText(dialog, "txt_LastSaveTime",
                      s.LastBackupTime >= 0 ? PageClockText(s.LastBackupTime) : std::string());
    SetFormDialogText(dialog, "txt_LastBkName", s.LastBackupPath);
    SetFormDialogText(dialog, "txt_LastLogBkName", s.LastBackupLogPath);
    SetFormDialogText(dialog, "txt_LastBkStatusExpl", GetBackupResultText(module.lastResult));
  } else {
    for (const char* name :
         {"txt_LastSaveDate", "txt_LastSaveTime", "txt_LastBkName", "txt_LastLogBkName"})
      SetFormDialogText(dialog, name, "N.A.");
    SetFormDialogText(dialog, "txt_LastBkStatusExpl", std::string());
  }
  DateRecord nextDate;
  SInt32 nextTime = 0;
  // The frequency is tested first, so no next time is asked for when backups are off. The date and
  // time are used only when this is true.
  const bool next = s.Frequency != kBackupNever && GetNextBackupTime(&nextDate, &nextTime);
  SetFormDialogText(dialog, "txt_NextSaveDate", next ? PageDateText(nextDate) : std::string());
  SetFormDialogText(dialog, "txt_NextSaveTime", next ? PageClockText(nextTime) : std::string());
}

void FillAdvancedPage(void* dialog, const BackupSettings& s) {
  ShowFormDialogObject(dialog, "txt_Hours1", true);
  ShowFormDialogObject(dialog, "pop_StartingTime", true);
  SetFormDialogLong(dialog, "chk_KeepLastBackup", s.SetNumberEnable);
  SetFormDialogLong(dialog, "txt_SetNumber", s.SetNumberValue);
  SetFormDialogLong(dialog, "chk_AbortAfter", s.AbortIfBackupFail);
  SetFormDialogLong(dialog, "txt_NumberAttempts", s.RetryCountBeforeAbort);
  SetFormDialogLong(dialog, "chk_BackupIfDataChange", s.BackupIfDataChange);
  SetFormDialogLong(dialog, "chk_EraseOldBackup", s.EraseOldBackupBefore);
  // The setting appears in the box and in this pop-up. ReadPagesBack takes it from the pop-up,
  // where item 1 stands for false.
  SetFormDialogLong(dialog, "pop_DelOldBk", s.EraseOldBackupBefore ? 2 : 1);
  // Two radio buttons show one setting and are set as opposites. Only this first one is read back,
  // and the "ard2_" pair below works the same way.
  SetFormDialogLong(dialog, "brd1_AlwaysWait", s.WaitForEndOfTransaction);
  SetFormDialogLong(dialog, "brd1_AbortAfterWait", !s.WaitForEndOfTransaction);
  const SInt32 timeout = s.TransactionTimeout;
  // Minutes are used only when they divide the timeout evenly: 120 seconds show as 2 with item 2,
  // but 90 seconds stay 90 with item 1. Dividing regardless would turn 90 seconds into 1 minute at
  // the next accept.
  const bool timeoutInSeconds = timeout % 60 != 0;
  SetFormDialogLong(dialog, "txt_BkTimeOut", timeoutInSeconds ? timeout : timeout / 60);
  SetFormDialogLong(dialog, "pop_BkAbortUM", timeoutInSeconds ? 1 : 2);
  SetFormDialogLong(dialog, "ard2_RetryToScheduled", s.TryBackupAtTheNextScheduledDate);
  SetFormDialogLong(dialog, "ard2_RetryAfter", !s.TryBackupAtTheNextScheduledDate);
  const SInt32 retry = s.TryToBackupAfter;
  // Chooses the largest of three units that divides evenly: 7200 seconds show as 2 with item 3,
  // 5400 as 90 with item 2, and 45 as 45 with item 1.
  const SInt32 retryUnit = retry % 60 != 0 ? 1 : retry % 3600 != 0 ? 2 : 3;
  SetFormDialogLong(dialog, "txt_BkRetry",
                    retryUnit == 1   ? retry
                    : retryUnit == 2 ? retry / 60
                                     : retry / 3600);
  SetFormDialogLong(dialog, "pop_BkRetryUM", retryUnit);
  SetFormDialogLong(dialog, "pop_CompressionRate",
                    ItemOfValue(kCompressionValues, s.CompressionRate));
  SetFormDialogLong(dialog, "pop_Redundancy", ItemOfValue(kRedundancyValues, s.Redundancy));
  SetFormDialogLong(dialog, "pop_Interlacing", ItemOfValue(kInterlacingValues, s.Interlacing));
  // A size of 0 selects item 1. Any other is looked up by its text, the number, a space and the
  // unit, so this wording has to agree with the items of the string list; a size not listed is
  // shown in front of them.
  if (s.FileSegmentationDefaultSize != 0)
    SelectOrShow(dialog, "pop_Segment",
                 std::to_string(s.FileSegmentationDefaultSize) + " " +
                     shell::ApplicationStringText(kBackupPromptList, kMegabyteUnitItem),
                 PageListItems(kSegmentSizeList));
  else
    SetFormDialogLong(dialog, "pop_Segment", 1);
  // Box and name show the log that is open now, not a value from the settings.
  const bool logInUse = LogFileIsOpen();
  SetFormDialogLong(dialog, "chk_UseLogFile", logInUse);
  SetFormDialogText(dialog, "txt_LogFileName", logInUse ? GetLogFilePath() : std::string());
  SetFormDialogLong(dialog, "chk_AutoRestore", s.AutomaticRestore);
  SetFormDialogLong(dialog, "chk_AutoLogIntegration", s.AutomaticLogIntegration);
  SetFormDialogLong(dialog, "chk_AutoRestDBStart", s.AutomaticRestart);
}

void FillSchedulerPage(void* dialog, const BackupSettings& s) {
  // Read once and shared by the ten pop-ups of hours: hourly, daily, monthly and one for each
  // weekday.
  const std::vector<std::string> times = PageListItems(kTimeOfDayList);
  // Every button is written, on or off, so exactly one is on for a frequency from kBackupNever to
  // kBackupMonthly.
  for (SInt32 f = kBackupNever; f <= kBackupMonthly; ++f)
    SetFormDialogLong(dialog, kFrequencyRadios[f], s.Frequency == f);
  SetFormDialogLong(dialog, "txt_BkHours", s.HourlyEvery);
  SelectOrShow(dialog, "pop_StartingTime", BackupTimeText(s.HourlyStartingAt), times);
  SetFormDialogLong(dialog, "txt_BkDays", s.DailyEvery);
  SelectOrShow(dialog, "pop_DailySaveHour", BackupTimeText(s.DailyHour), times);
  SetFormDialogLong(dialog, "txt_BkWeeks", s.WeeklyEvery);
  for (size_t day = 0; day < kWeekdays.size(); ++day) {
    SetFormDialogLong(dialog, WeekdayBox(day), s.Weekly[day].Save);
    SelectOrShow(dialog, WeekdayHour(day), BackupTimeText(s.Weekly[day].Hour), times);
  }
  SetFormDialogLong(dialog, "txt_BkMonth", s.MonthlyEvery);
  SetFormDialogLong(dialog, "pop_MonthlySaveDay", s.MonthlyDay);
  SelectOrShow(dialog, "pop_MonthlySaveHour", BackupTimeText(s.MonthlyHour), times);
}

// Has to run before the values are set, because SelectOrShow looks for its text among the items
// put in here.
void FillPopUps(void* dialog) {
  const struct {
    const char* name;
    SInt16 list;
  } lists[] = {{"pop_Interlacing", kInterlacingList},     {"pop_Redundancy", kRedundancyList},
               {"pop_CompressionRate", kCompressionList}, {"pop_Segment", kSegmentSizeList},
               {"pop_StartingTime", kTimeOfDayList},      {"pop_DailySaveHour", kTimeOfDayList},
               {"pop_MonthlySaveHour", kTimeOfDayList},   {"pop_MonthlySaveDay", kMonthDayList},
               {"pop_DelOldBk", kEraseOldSetsList},       {"pop_BkRetryUM", kRetryUnitList},
               {"pop_BkAbortUM", kAbortUnitList}};
  for (const auto& l : lists) FillTextArrayFromStringList(dialog, l.name, PageListItems(l.list));
  const std::vector<std::string> times = PageListItems(kTimeOfDayList);
  for (size_t day = 0; day < kWeekdays.size(); ++day)
    FillTextArrayFromStringList(dialog, WeekdayHour(day), times);
}

// A file's path as the attached list keeps it: inside the database's
// folder "./" and "/" separators, elsewhere the full colon path.
std::string AttachedForm(const std::string& path, const std::string& databaseFolder) {
  // With the folder "Disk:Base:", "Disk:Base:Docs:a.txt" becomes "./Docs/a.txt" and
  // "Disk:Other:a.txt" stays as it is. The folder is expected to end in a colon; otherwise the
  // rest would begin with a second slash.
  if (databaseFolder.empty() || path.compare(0, databaseFolder.size(), databaseFolder) != 0)
    return path;
  std::string rest = path.substr(databaseFolder.size());
  std::replace(rest.begin(), rest.end(), ':', '/');
  return "./" + rest;
}

// Meant for comparisons, where names that differ only in case count as one file; the path that is
// stored keeps its case. The cast is needed because tolower is undefined for negative character
// values.
std::string PageFolded(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The module keeps ownership. The pointer is null while no settings are loaded, and callers test
// for that before use.
BackupSettings* PageSettings() { return BackupModule().settings.get(); }

void AttachFolder(void* dialog) {
  BackupSettings* s = PageSettings();
  if (!s) return;
  // The unique_ptr frees the chosen folder on every way out; null means that nothing was chosen.
  std::unique_ptr<VFolder> chosen(
      VSystem::GetFolderDialog(shell::ApplicationStringText(kBackupPromptList, 1), nullptr));
  if (!chosen) return;
  std::string path;
  chosen->GetFullPath(&path);
  if (path.empty()) return;
  // The final colon makes the searches below match whole folder names: "Disk:Ba" would be found in
  // "Disk:Base:", but "Disk:Ba:" is not.
  if (path.back() != ':') path += ':';
  const std::string database = PagesDatabaseFolder();
  // Refuses the database's folder, a folder that contains it, and paths that contain its
  // Preferences. With the database in "Disk:Work:Base:", "Disk:Work:" is refused and
  // "Disk:Work:Base:Docs:" is accepted.
  const bool refused = path == database ||
                       (!database.empty() && database.find(path) != std::string::npos) ||
                       path.find(database + "Preferences") != std::string::npos;
  if (refused) {
    ShowBackupAlert(kFolderRefusedItem, path);
    return;
  }
  // A folder already in the list is not added twice, and no alert is shown for it.
  if (std::find(s->IncludesFiles.begin(), s->IncludesFiles.end(), path) == s->IncludesFiles.end())
    s->IncludesFiles.push_back(path);
  FillAttachedList(dialog, *s);
}

void AttachFile(void* dialog) {
  BackupSettings* s = PageSettings();
  if (!s) return;
  std::unique_ptr<VFile> chosen(VSystem::GetFileDialog(std::string(), nullptr, 'AFBk'));
  if (!chosen) return;
  std::string path;
  chosen->GetFullPath(&path);
  if (path.empty()) return;
  const std::string database = PagesDatabaseFolder();
  // The comparisons below put both sides through AttachedForm, so that a relative entry and a full
  // path to the same file match.
  const std::string added = AttachedForm(path, database);
  std::vector<std::string> forbidden;
  const std::string structure = OpenStructurePath();
  // The database's own files cannot be attached: the structure with its ".q7r" and ".rsr"
  // companions, the data segments and the log. Without an open structure the extensions alone
  // would enter the list as names, hence the test.
  if (!structure.empty()) {
    forbidden.push_back(structure);
    forbidden.push_back(PageWithExtension(structure, ".q7r"));
    forbidden.push_back(PageWithExtension(structure, ".rsr"));
  }
  std::vector<std::string> segments;
  ListDataSegmentPaths(&segments);
  forbidden.insert(forbidden.end(), segments.begin(), segments.end());
  const std::string log = GetLogFilePath();
  if (!log.empty()) forbidden.push_back(log);
  bool refused = false;
  for (const std::string& f : forbidden)
    refused = refused || PageFolded(AttachedForm(f, database)) == PageFolded(added);
  // Entries already in the "./" form do not begin with the database's folder, so they pass through
  // AttachedForm unchanged. A file listed before is refused with the same alert as a forbidden
  // one.
  for (const std::string& listed : s->IncludesFiles)
    refused = refused || PageFolded(AttachedForm(listed, database)) == PageFolded(added);
  if (refused) {
    ShowPagesAlert(std::string(kFileRefusedAlert) + path);
    return;
  }
  s->IncludesFiles.push_back(added);
  FillAttachedList(dialog, *s);
}

void ChooseDestination(void* dialog) {
  std::unique_ptr<VFolder> chosen(
      VSystem::GetFolderDialog(shell::ApplicationStringText(kBackupPromptList, 1), nullptr));
  if (!chosen) return;
  std::string path;
  chosen->GetFullPath(&path);
  // A backslash is taken as the sign of a folder that is not local, and the destination then stays
  // as it was.
  if (path.find('\\') != std::string::npos) {
    ShowPagesAlert(kNotALocalFolderAlert);
    return;
  }
  // Only the page changes here. ReadPagesBack later takes the path into the settings and adds a
  // final colon if it is missing.
  SetFormDialogText(dialog, "txt_DestFolder", path);
  FillFolderSizes(dialog, path);
}

// The box already shows its new state when this runs, so backing out has to set it back: choosing
// no file unticks it, and declining to stop the log ticks it again. ApplyLogChoice acts on the
// final state at the accept.
void LogBoxClicked(void* dialog) {
  if (PageTicked(dialog, "chk_UseLogFile")) {
    FSRef file;
    bool existing = false;
    if (ChooseLogFileDialog(&file, &existing)) {
      SetFormDialogText(dialog, "txt_LogFileName", FSRefGetColonPath(file));
    } else {
      SetFormDialogText(dialog, "txt_LogFileName", std::string());
      SetFormDialogLong(dialog, "chk_UseLogFile", 0);
    }
  } else if (ConfirmStopLogFile()) {
    SetFormDialogText(dialog, "txt_LogFileName", std::string());
  } else {
    SetFormDialogLong(dialog, "chk_UseLogFile", 1);
  }
}

void ChooseLog(void* dialog) {
  FSRef file;
  bool existing = false;
  if (!ChooseLogFileDialog(&file, &existing)) return;
  // An existing file may have the same path as the log in use. ApplyLogChoice would then see no
  // change in the text, and this flag is what makes it replace the log all the same.
  if (existing) BackupSettingsPages().logFileChosen = true;
  SetFormDialogText(dialog, "txt_LogFileName", FSRefGetColonPath(file));
}

// An empty path leaves a log that already waits untouched. The path is kept in the module first,
// so when SetPendingLogFileName fails, which is only logged, it still counts for
// ConfirmBackupForPendingLog.
void SetPendingLog(const std::string& path) {
  if (path.empty()) return;
  BackupModule().pendingLogFilePath = path;
  if (OSErr err = SetPendingLogFileName(path); err != noErr)
    platform::Logf(platform::LogLevel::kWarning,
                   "the log file %s could not be kept for the next backup (%d)", path.c_str(),
                   int(err));
}

// Combines the box with whether a log is open. Ticked with the same log open changes nothing, and
// ticked with another closes the old log and leaves the new one waiting. Ticked with none open
// only leaves it waiting, and unticked closes an open log.
void ApplyLogChoice(void* dialog) {
  const std::string text = GetFormDialogText(dialog, "txt_LogFileName");
  const bool inUse = LogFileIsOpen();
  if (PageTicked(dialog, "chk_UseLogFile")) {
    if (inUse) {
      if (BackupSettingsPages().logFileChosen || text != GetLogFilePath()) {
        IgnoreError(CloseLogFile(), "the close reports its own failure; the new log waits");
        SetPendingLog(text);
      }
    } else {
      SetPendingLog(text);
    }
  } else if (inUse) {
    IgnoreError(CloseLogFile(), "the close reports its own failure");
  }
}

// The counterpart of the three fill functions: a change in how they show a value needs its inverse
// here. IncludesFiles is left out because adding and removing already changed it in the settings.
void ReadPagesBack(void* dialog, BackupSettings* s) {
  s->IncludeStructureFile = PageTicked(dialog, "chk_StructFile");
  s->IncludeDataFile = PageTicked(dialog, "chk_DataFile");
  s->IncludeAltStructFile = PageTicked(dialog, "chk_AltStructFile");
  s->SetNumberEnable = PageTicked(dialog, "chk_KeepLastBackup");
  s->SetNumberValue = GetFormDialogLong(dialog, "txt_SetNumber");
  std::string destination = GetFormDialogText(dialog, "txt_DestFolder");
  // A folder is kept with its final colon, but an empty destination stays empty and does not turn
  // into ":".
  if (!destination.empty() && destination.back() != ':') destination += ':';
  s->DestinationFolder = destination;
  s->CompressionRate =
      ValueOfItem(kCompressionValues, GetFormDialogLong(dialog, "pop_CompressionRate"));
  s->Redundancy = ValueOfItem(kRedundancyValues, GetFormDialogLong(dialog, "pop_Redundancy"));
  s->Interlacing = ValueOfItem(kInterlacingValues, GetFormDialogLong(dialog, "pop_Interlacing"));
  // atoi stops at the first character after the digits, so the unit is ignored: a text starting
  // with "700 " gives 700. A text that starts with no number gives 0.
  s->FileSegmentationDefaultSize = std::atoi(PageSelectedText(dialog, "pop_Segment").c_str());
  // The result when no other button is on, which is why the loop starts at hourly. The first
  // ticked button wins.
  s->Frequency = kBackupNever;
  for (SInt32 f = kBackupHourly; f <= kBackupMonthly; ++f)
    if (PageTicked(dialog, kFrequencyRadios[f])) {
      s->Frequency = f;
      break;
    }
  s->HourlyEvery = GetFormDialogLong(dialog, "txt_BkHours");
  s->DailyEvery = GetFormDialogLong(dialog, "txt_BkDays");
  s->WeeklyEvery = GetFormDialogLong(dialog, "txt_BkWeeks");
  s->MonthlyEvery = GetFormDialogLong(dialog, "txt_BkMonth");
  // Hours are read from the text, so a time that is no regular item survives: "08:17" gives 8 *
  // 3600 + 17 * 60 = 29820 seconds.
  s->HourlyStartingAt = BackupTimeFromText(PageSelectedText(dialog, "pop_StartingTime"));
  s->DailyHour = BackupTimeFromText(PageSelectedText(dialog, "pop_DailySaveHour"));
  for (size_t day = 0; day < kWeekdays.size(); ++day) {
    s->Weekly[day].Save = PageTicked(dialog, WeekdayBox(day).c_str());
    s->Weekly[day].Hour = BackupTimeFromText(PageSelectedText(dialog, WeekdayHour(day)));
  }
  s->MonthlyHour = BackupTimeFromText(PageSelectedText(dialog, "pop_MonthlySaveHour"));
  s->MonthlyDay = GetFormDialogLong(dialog, "pop_MonthlySaveDay");
  s->BackupIfDataChange = PageTicked(dialog, "chk_BackupIfDataChange");
  s->EraseOldBackupBefore = GetFormDialogLong(dialog, "pop_DelOldBk") != 1;
  const SInt32 retry = GetFormDialogLong(dialog, "txt_BkRetry");
  const SInt32 retryUnit = GetFormDialogLong(dialog, "pop_BkRetryUM");
  // Undoes the unit chosen in FillAdvancedPage: 90 with item 2 gives 5400 seconds, and 2 with item
  // 3 gives 7200.
  s->TryToBackupAfter = retryUnit == 3 ? retry * 3600 : retryUnit == 2 ? retry * 60 : retry;
  const SInt32 timeout = GetFormDialogLong(dialog, "txt_BkTimeOut");
  s->TransactionTimeout = GetFormDialogLong(dialog, "pop_BkAbortUM") == 2 ? timeout * 60 : timeout;
  s->WaitForEndOfTransaction = PageTicked(dialog, "brd1_AlwaysWait");
  s->TryBackupAtTheNextScheduledDate = PageTicked(dialog, "ard2_RetryToScheduled");
  s->RetryCountBeforeAbort = GetFormDialogLong(dialog, "txt_NumberAttempts");
  s->AbortIfBackupFail = PageTicked(dialog, "chk_AbortAfter");
  s->AutomaticRestore = PageTicked(dialog, "chk_AutoRestore");
  s->AutomaticLogIntegration = PageTicked(dialog, "chk_AutoLogIntegration");
  s->AutomaticRestart = PageTicked(dialog, "chk_AutoRestDBStart");
}

}  // namespace

// One state for the whole process, made at first use. SetUpBackupPages resets it, so it serves one
// dialog at a time.
BackupSettingsPagesState& BackupSettingsPages() {
  static BackupSettingsPagesState state;
  return state;
}

// The shift by 20 bits counts whole units of 1048576 bytes and rounds down: 3000000 bytes give 2.
// A negative size counts as 0.
std::string MegabyteText(SInt64 bytes) {
  return std::to_string(std::max<SInt64>(0, bytes) >> 20) + " " +
         shell::ApplicationStringText(kBackupPromptList, kMegabyteUnitItem);
}

// 30600 seconds give "08:30". Seconds beyond the full minute are dropped, and the remainder by 100
// holds the hours to two digits.
std::string BackupTimeText(SInt32 seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", int(seconds / 3600 % 100), int(seconds / 60 % 60));
  return text;
}

// Needs two numbers around a colon, hours from 0 to 23 and minutes from 0 to 59. "08:30" gives
// 30600; "24:00" or a text without a colon gives 0, which is also the value of midnight.
SInt32 BackupTimeFromText(const std::string& text) {
  int hours = 0, minutes = 0;
  if (std::sscanf(text.c_str(), "%d:%d", &hours, &minutes) != 2) return 0;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return 0;
  return SInt32(hours * 3600 + minutes * 60);
}

// Works out each object's state from the boxes and radio buttons alone, so it can be called after
// any change. It touches no values: a disabled field keeps its content and is still read back at
// the accept.
void ApplyBackupPagesEnabling(void* dialog) {
  const bool hourly = PageTicked(dialog, "brd_EveryXHoursBackup");
  const bool daily = PageTicked(dialog, "brd_EveryDayBackup");
  const bool weekly = PageTicked(dialog, "brd_EveryWeekBackup");
  const bool monthly = PageTicked(dialog, "brd_EveryMonthBackup");
  EnablePageObject(dialog, "txt_BkHours", hourly);
  EnablePageObject(dialog, "pop_StartingTime", hourly);
  EnablePageObject(dialog, "txt_BkDays", daily);
  EnablePageObject(dialog, "pop_DailySaveHour", daily);
  EnablePageObject(dialog, "txt_BkWeeks", weekly);
  for (size_t day = 0; day < kWeekdays.size(); ++day) {
    EnablePageObject(dialog, WeekdayBox(day), weekly);
    // A day's hour needs both the weekly schedule and that day's own box.
    EnablePageObject(dialog, WeekdayHour(day),
                     weekly && PageTicked(dialog, WeekdayBox(day).c_str()));
  }
  EnablePageObject(dialog, "txt_BkMonth", monthly);
  EnablePageObject(dialog, "pop_MonthlySaveDay", monthly);
  EnablePageObject(dialog, "pop_MonthlySaveHour", monthly);
  EnablePageObject(dialog, "txt_SetNumber", PageTicked(dialog, "chk_KeepLastBackup"));
  EnablePageObject(dialog, "txt_NumberAttempts", PageTicked(dialog, "chk_AbortAfter"));
  const bool abortAfter = PageTicked(dialog, "brd1_AbortAfterWait");
  EnablePageObject(dialog, "txt_BkTimeOut", abortAfter);
  EnablePageObject(dialog, "pop_BkAbortUM", abortAfter);
  const bool retryAfter = PageTicked(dialog, "ard2_RetryAfter");
  EnablePageObject(dialog, "txt_BkRetry", retryAfter);
  EnablePageObject(dialog, "pop_BkRetryUM", retryAfter);
  EnablePageObject(dialog, "b_Choose_Log", PageTicked(dialog, "chk_UseLogFile"));
}

void SetUpBackupPages(void* dialog) {
  BackupSettingsPagesState& state = BackupSettingsPages();
  state.dialog = dialog;
  // A flag left from an earlier dialog would make ApplyLogChoice close a log that nobody replaced.
  state.logFileChosen = false;
  const BackupSettings* s = PageSettings();
  if (!s) return;
  // Paired with LeaveFormDialog below, so no return may come between the two.
  EnterFormDialog(dialog);
  FillPopUps(dialog);
  FillFilesPage(dialog, *s);
  FillAdvancedPage(dialog, *s);
  FillSchedulerPage(dialog, *s);
  // Comes last because it reads the boxes and radio buttons that the fill functions have just set.
  ApplyBackupPagesEnabling(dialog);
  LeaveFormDialog(dialog);
}

void BackupPagesObjectEvent(void* dialog, const std::string& object, bool* accept) {
  if (object == "Apply") {
    // The accept flag works both ways: a refusal made earlier is kept, and a weekly schedule
    // without a single day turns the flag to false. The pointer may be null, and the check is then
    // left out.
    if (accept && *accept && PageTicked(dialog, "brd_EveryWeekBackup")) {
      bool anyDay = false;
      for (size_t day = 0; day < kWeekdays.size(); ++day)
        anyDay = anyDay || PageTicked(dialog, WeekdayBox(day).c_str());
      if (!anyDay) {
        *accept = false;
        ShowPagesAlert(kWeeklyWithoutDayAlert + 1);
      }
    }
  } else if (object == "b_Choose_Bk") {
    ChooseDestination(dialog);
  } else if (object == "b_AddFolder") {
    AttachFolder(dialog);
  } else if (object == "b_Add") {
    AttachFile(dialog);
  } else if (object == "b_Remove") {
    BackupSettings* s = PageSettings();
    const SInt32 selected = GetFormDialogLong(dialog, "lst_JointedFile");
    // Item n of the list is element n - 1. The range test turns a click with nothing selected into
    // no action.
    if (s && selected >= 1 && size_t(selected) <= s->IncludesFiles.size()) {
      s->IncludesFiles.erase(s->IncludesFiles.begin() + (selected - 1));
      FillAttachedList(dialog, *s);
    }
  } else if (object == "chk_UseLogFile") {
    LogBoxClicked(dialog);
    // The click may have set the box back, so the enabling has to follow it to see the final
    // state.
    ApplyBackupPagesEnabling(dialog);
  } else if (object == "b_Choose_Log") {
    ChooseLog(dialog);
  } else if (object == "chk_AbortAfter" || object == "chk_KeepLastBackup" ||
             object.rfind("brd", 0) == 0 || object.rfind("ard2_", 0) == 0 ||
             object.rfind("chk_", 0) == 0) {
    // Reached through name prefixes, and "brd" covers the "brd1_" buttons too. As "chk_" also
    // matches "chk_UseLogFile", that box has to be tested in an earlier branch.
    ApplyBackupPagesEnabling(dialog);
  }
}

SInt32 AcceptBackupPages(void* dialog) {
  BackupModuleState& module = BackupModule();
  if (!module.settings) return 0;
  ApplyLogChoice(dialog);
  ReadPagesBack(dialog, module.settings.get());
  // Without a preferences file the settings in memory have still changed, and the result is 0, as
  // it is when no settings are loaded.
  return module.prefsFile ? module.prefsFile->WriteBackupPrefs() : 0;
}

bool ConfirmBackupForPendingLog() {
  if (!BackupModule().pendingLogFilePath) return false;
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "confirm";
  q.source = "STR# 3100 item 131";
  q.texts = {shell::ApplicationStringText(kBackupStrings, 131)};
  q.defaultItem = 1;
  q.cancelItem = 2;
  // Only item 1 of a question that was answered without error requests the backup; every other
  // outcome counts as no. True says that the backup was requested, not that it has run.
  const platform::Answer answer = platform::Ask(q);
  if (answer.result != noErr || answer.item != 1) return false;
  SetBackupRequested(true);
  return true;
}
