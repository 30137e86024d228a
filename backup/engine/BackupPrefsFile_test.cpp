/*
 * Drives the reading, writing and defaulting of Backup.xml against real files in a scratch folder,
 * one fresh folder per test. The usual path is to fill one settings object, write it through a
 * BackupPrefsFile, and read it back through a second object, so that what is compared has come
 * from the disk. State is shared in two places: the file itself and the path that the open
 * structure's preferences remember for it. Alerts and folder dialogs are answered by a responder,
 * whose answers must be queued before the call that asks.
 */
#include "backup/engine/BackupPrefsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "backup/engine/BackupScheduler.h"
#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "engine/structure/PreferenceStreams.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/ResponderTestSupport.h"

namespace {

using Nodes = std::vector<std::pair<std::string, std::string>>;

// A structure open in memory (its preferences hold 'BXPP'), the framework
// started, the resources we ship, and a database folder "Db" in a scratch
// folder of real files.
class BackupPrefs : public prefsettingstest::PreferenceSettingsTest, public ScratchFolder {
 protected:
  // The structure and the framework come up before the folder because place_ is built from the
  // scratch folder's paths, and every test hands place_ to the class.
  void SetUp() override {
    PreferenceSettingsTest::SetUp();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    OpenShippedResources();
    ASSERT_TRUE(MakeScratchFolder("q7bkprefs."));
    std::filesystem::create_directory(Posix("Db"));
    // The final colon matters: the path of Backup.xml is made by appending
    // "Preferences:Backup:Backup.xml" directly to this text.
    place_.databaseFolder = Colon("Db:");
    place_.dataFilePath = Colon("Db:Base.Q7D");
    // The order is day, month, year, so this is 2 January 2026. The time below it counts seconds
    // from midnight: 3600 is 01:00.
    place_.dataFileCreationDate = DateRecord{2, 1, 2026};
    place_.dataFileCreationTime = 3600;
  }
  // Undoes SetUp in reverse order. GoogleTest calls it even when an ASSERT in SetUp has failed, so
  // it can run on a setup that stopped halfway.
  void TearDown() override {
    RemoveScratchFolder();
    TermFramework();
    PreferenceSettingsTest::TearDown();
  }

  // One file in two spellings: a slash path relative to the scratch folder for the file helpers,
  // and a full colon path for the class and for comparison with the path stored in the structure.
  std::string PrefsName() const { return "Db/Preferences/Backup/Backup.xml"; }
  std::string PrefsPath() const { return Colon("Db:Preferences:Backup:Backup.xml"); }
  std::string PrefsText() const { return ReadFile(PrefsName()); }
  // A Backup.xml holding exactly these nodes (paths under /PreferencesQ7/Backup/).
  void WriteNodes(const Nodes& nodes) const {
    std::filesystem::create_directories(Posix("Db/Preferences/Backup"));
    VFile file(PrefsPath());
    VXmlPrefsFile prefs(&file, kBackupPrefsNamespace);
    // A file already there is loaded first, so its other nodes survive and only those passed in
    // are set. Callers that need a file with nothing else in it remove the old one beforehand;
    // ListsOfUnequalCountsAreNotFound instead relies on the merge to change a single count.
    ASSERT_TRUE(prefs.LoadFromFile());
    for (const auto& [path, text] : nodes)
      ASSERT_TRUE(prefs.SetString("/PreferencesQ7/Backup/" + path, text)) << path;
    ASSERT_EQ(prefs.SaveToFile(), 0);
  }
  // Empty while no settings file has been named in the structure, which the tests use to tell a
  // load that wrote a file from one that did not.
  static std::string StoredPrefsPath() {
    std::string path;
    GetBackupSettingsPath(&path);
    return path;
  }

  BackupPrefsPlace place_;
};

// Every field away from its default.
BackupSettings Unusual(const std::string& destination) {
  BackupSettings s;
  s.LastBackupPath = "Disk:Backups:Base[0007].QBK";
  s.LastBackupLogPath = "Disk:Backups:Base[0007-0002].QBL";
  s.CurrentBackupSet = 7;
  // A leap day, and below it the last second of a day (23:59:59), so that both conversions to text
  // and back are tried at an edge.
  s.LastBackupDate = DateRecord{29, 2, 2028};
  s.LastBackupTime = 86399;
  s.IncludeStructureFile = false;
  s.IncludeDataFile = false;
  s.IncludeAltStructFile = true;
  s.DestinationFolder = destination;
  // One path in the relative "./" form and one full path: both have to come back as they were
  // given.
  s.IncludesFiles = {"./Extras/", "Other:Notes.txt"};
  s.Frequency = kBackupMonthly;
  s.HourlyEvery = 6;
  s.HourlyStartingAt = 1800;
  s.DailyEvery = 3;
  s.DailyHour = 7200;
  s.WeeklyEvery = 2;
  // Days differ in both members: even indexes are saved, and the times run 60, 3660, 7260 up to
  // 21660. A day stored under its neighbour's name would break the comparison.
  for (size_t d = 0; d < 7; ++d) s.Weekly[d] = {d % 2 == 0, SInt32(d) * 3600 + 60};
  s.MonthlyEvery = 4;
  s.MonthlyHour = 5 * 3600;
  s.MonthlyDay = kBackupLastDayOfMonth;
  s.WaitForEndOfTransaction = true;
  s.TransactionTimeout = 95;
  s.TryBackupAtTheNextScheduledDate = true;
  s.TryToBackupAfter = 300;
  s.AbortIfBackupFail = true;
  s.RetryCountBeforeAbort = 2;
  s.AutomaticRestore = true;
  s.AutomaticLogIntegration = false;
  s.AutomaticRestart = false;
  s.BackupIfDataChange = true;
  s.SetNumberEnable = false;
  s.SetNumberValue = 9;
  // This field and the next two are stored as words, so a round trip needs values that have a word
  // of their own. A redundancy of 5, for instance, is written as None and could not come back as
  // 5.
  s.CompressionRate = 2;
  s.Redundancy = 8;
  s.Interlacing = 64;
  s.FileSegmentationDefaultSize = 650;
  s.EraseOldBackupBefore = true;
  s.CheckArchiveFileDuringBackup = false;
  s.BackupJournalVerboseMode = false;
  return s;
}

// Runs once with a destination inside the structure's folder and once with one outside it, since
// the two are stored in different forms but must read back as the same full path.
TEST_F(BackupPrefs, EveryFieldRoundTripsAndTheFileIsNamedInTheStructure) {
  std::filesystem::create_directories(Posix("Elsewhere/Saves"));
  for (const std::string& destination : {Colon("Db:Backups:"), Colon("Elsewhere:Saves:")}) {
    SCOPED_TRACE(destination);
    BackupSettings written = Unusual(destination);
    BackupPrefsFile writer(&written, nullptr, place_);
    ASSERT_EQ(writer.WriteBackupPrefs(), 0);
    EXPECT_EQ(StoredPrefsPath(), PrefsPath());

    // Starts from the defaults, while every written field differs from them, so a field that the
    // write or the read forgets makes the comparison fail.
    BackupSettings read;
    BackupPrefsFile reader(&read, nullptr, place_);
    ASSERT_EQ(reader.ReadBackupPrefs(PrefsPath()), 0);
    EXPECT_TRUE(read == written);
    // Repeated after the full comparison because a failed EXPECT_TRUE shows no values, while these
    // two print the texts that differ.
    EXPECT_EQ(read.DestinationFolder, destination);
    EXPECT_EQ(read.IncludesFiles, written.IncludesFiles);
  }
  // Inside the structure's folder the destination is stored relative to it.
  BackupSettings inside = Unusual(Colon("Db:Backups:"));
  // The loop ended with the outside destination in the file, so the inside one has to be written
  // again before the text is searched.
  BackupPrefsFile writer(&inside, nullptr, place_);
  ASSERT_EQ(writer.WriteBackupPrefs(), 0);
  // The leading ">" pins the start of the value: a full path that merely ends in "/Backups/" would
  // not match.
  EXPECT_NE(PrefsText().find(">/Backups/</DestinationFolder>"), std::string::npos) << PrefsText();
  // The last day of the month goes out as the number 29, although the words "Last day of month"
  // are understood when reading.
  EXPECT_NE(PrefsText().find(">29</Day>"), std::string::npos);
  EXPECT_NE(PrefsText().find("xmlns=\"urn:q7server:backup-settings:1\""), std::string::npos);
}

TEST_F(BackupPrefs, DefaultsInBothVariants) {
  // Starts with every field away from its default, so a field that SetBackupDefaults leaves
  // untouched shows up in the checks.
  BackupSettings s = Unusual("Disk:");
  BackupPrefsFile prefs(&s, nullptr, place_);
  prefs.SetBackupDefaults(false);
  EXPECT_EQ(s.Frequency, kBackupNever);
  EXPECT_EQ(s.DailyEvery, 1);
  EXPECT_EQ(s.HourlyEvery, 12);
  EXPECT_EQ(s.DestinationFolder, place_.databaseFolder);
  // With no backup made yet, the data file's creation stands in as the moment of the last one; the
  // set number 0 is what tells that there was none.
  EXPECT_EQ(s.LastBackupDate, place_.dataFileCreationDate);
  EXPECT_EQ(s.LastBackupTime, place_.dataFileCreationTime);
  EXPECT_TRUE(s.IncludesFiles.empty());
  EXPECT_TRUE(s.LastBackupPath.empty());
  EXPECT_EQ(s.CurrentBackupSet, 0);
  EXPECT_TRUE(s.Weekly[6].Save);
  EXPECT_FALSE(s.Weekly[0].Save);
  EXPECT_EQ(s.TransactionTimeout, 180);
  EXPECT_EQ(s.TryToBackupAfter, 60);
  EXPECT_EQ(s.RetryCountBeforeAbort, 5);
  EXPECT_TRUE(s.AutomaticLogIntegration && s.AutomaticRestart && s.SetNumberEnable);
  EXPECT_EQ(s.SetNumberValue, 3);
  EXPECT_TRUE(s.CheckArchiveFileDuringBackup && s.BackupJournalVerboseMode);
  // A copy is needed because prefs holds a pointer to s, and the next call overwrites s in place.
  BackupSettings never = s;

  prefs.SetBackupDefaults(true);
  EXPECT_EQ(s.Frequency, kBackupWeekly);
  EXPECT_EQ(s.DailyEvery, 7);
  // The weekly variant differs in these two only.
  s.Frequency = never.Frequency;
  s.DailyEvery = never.DailyEvery;
  EXPECT_TRUE(s == never);
}

TEST_F(BackupPrefs, WordsAndMissingNodes) {
  const struct {
    const char* name;
    Nodes nodes;
    // A pointer to member lets each row name the field it checks, so one loop serves them all.
    SInt32 BackupSettings::*field;
    SInt32 expected;
  } cases[] = {
      {"Redundancy Medium",
       {{"Settings/Advanced/Redundancy", "Medium"}},
       &BackupSettings::Redundancy,
       16},
      {"only Redondancy high",
       {{"Settings/Advanced/Redondancy", "high"}},
       &BackupSettings::Redundancy,
       8},
      {"Redundancy before Redondancy",
       {{"Settings/Advanced/Redundancy", "Low"}, {"Settings/Advanced/Redondancy", "High"}},
       &BackupSettings::Redundancy,
       32},
      {"CompressionRate Fast",
       {{"Settings/Advanced/CompressionRate", "Fast"}},
       &BackupSettings::CompressionRate,
       1},
      {"CompressionRate COMPACT",
       {{"Settings/Advanced/CompressionRate", "COMPACT"}},
       &BackupSettings::CompressionRate,
       2},
      {"Interlacing high",
       {{"Settings/Advanced/Interlacing", "hIgH"}},
       &BackupSettings::Interlacing,
       64},
      {"Frequency weekly in any case",
       {{"Settings/Scheduler/Frequency", "wEEKly"}},
       &BackupSettings::Frequency,
       3},
      {"Frequency unknown word",
       {{"Settings/Scheduler/Frequency", "Fortnightly"}},
       &BackupSettings::Frequency,
       0},
      {"Monthly/Day last day",
       {{"Settings/Scheduler/Monthly/Day", "Last day of month"}},
       &BackupSettings::MonthlyDay,
       29},
      {"Monthly/Day number",
       {{"Settings/Scheduler/Monthly/Day", "12"}},
       &BackupSettings::MonthlyDay,
       12},
      {"missing RetryCountBeforeAbort reads 5",
       {{"Settings/Scheduler/Frequency", "Daily"}},
       &BackupSettings::RetryCountBeforeAbort,
       5},
      {"a missing number keeps the field",
       {{"Settings/Scheduler/Frequency", "Daily"}},
       &BackupSettings::SetNumberValue,
       77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, WriteNodes would merge into the previous row's file, and the rows about
    // missing nodes would find leftovers.
    std::filesystem::remove(Posix(PrefsName()));
    WriteNodes(c.nodes);
    BackupSettings s;
    // No row expects -5, so a field the read leaves alone cannot pass by chance. The next two
    // lines work in opposite ways: a missing retry count must turn 1 into 5, while a missing
    // SetNumberValue must leave 77 standing.
    s.Redundancy = s.CompressionRate = s.Interlacing = s.Frequency = s.MonthlyDay = -5;
    s.RetryCountBeforeAbort = 1;
    s.SetNumberValue = 77;
    BackupPrefsFile prefs(&s, nullptr, place_);
    ASSERT_EQ(prefs.ReadBackupPrefs(PrefsPath()), 0);
    // With both spellings present, Low under "Redundancy" gives 32 and High under "Redondancy" is
    // ignored; the second spelling counts when the first is absent, and then gives 8.
    EXPECT_EQ(s.*c.field, c.expected);
  }
  // The booleans with their own defaults, and one that keeps its field.
  std::filesystem::remove(Posix(PrefsName()));
  WriteNodes({{"Settings/Scheduler/Frequency", "Daily"}});
  BackupSettings s;
  // Each starting value is the opposite of what a missing node gives. IncludeDataFile is the
  // exception: its node has no default of its own, so false must stay false.
  s.BackupJournalVerboseMode = s.CheckArchiveFileDuringBackup = false;
  s.AbortIfBackupFail = true;
  s.IncludeDataFile = false;
  BackupPrefsFile prefs(&s, nullptr, place_);
  ASSERT_EQ(prefs.ReadBackupPrefs(PrefsPath()), 0);
  EXPECT_TRUE(s.BackupJournalVerboseMode);
  EXPECT_TRUE(s.CheckArchiveFileDuringBackup);
  EXPECT_FALSE(s.AbortIfBackupFail);
  EXPECT_FALSE(s.IncludeDataFile);
  // A missing file is reported to the caller, unlike a damaged one, which reads as the defaults
  // and returns 0.
  EXPECT_EQ(prefs.ReadBackupPrefs(Colon("Db:Missing.xml")), kBackupPrefsMissing);
}

TEST_F(BackupPrefs, WordsAreWrittenByTheirTables) {
  const struct {
    SInt32 compression, redundancy, interlacing, frequency;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, ">None</CompressionRate>"}, {7, 0, 0, 0, ">Fast</CompressionRate>"},
      {0, 16, 0, 0, ">Medium</Redundancy>"},   {0, 5, 0, 0, ">None</Redundancy>"},
      {0, 0, 32, 0, ">Medium</Interlacing>"},  {0, 0, 3, 0, ">None</Interlacing>"},
      {0, 0, 0, 1, ">Hourly</Frequency>"},     {0, 0, 0, 12, ">Never</Frequency>"},
  };
  // Numbers without a word fall back by field: compression 7 becomes Fast, whereas redundancy 5
  // and interlacing 3 become None and frequency 12 becomes Never.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BackupSettings s = Unusual(place_.databaseFolder);
    s.CompressionRate = c.compression;
    s.Redundancy = c.redundancy;
    s.Interlacing = c.interlacing;
    s.Frequency = c.frequency;
    BackupPrefsFile prefs(&s, nullptr, place_);
    ASSERT_EQ(prefs.WriteBackupPrefs(), 0);
    // Searching with the closing tag ties the word to its element, since several elements can hold
    // None in the same file.
    EXPECT_NE(PrefsText().find(c.text), std::string::npos) << PrefsText();
  }
}

TEST_F(BackupPrefs, EachDataFileKeepsItsOwnEntry) {
  BackupSettings first = Unusual(place_.databaseFolder);
  BackupPrefsFile firstFile(&first, nullptr, place_);
  ASSERT_EQ(firstFile.WriteBackupPrefs(), 0);

  // A second data file with the same structure: its entry is not found.
  BackupPrefsPlace other = place_;
  other.dataFilePath = Colon("Db:Copy.Q7D");
  BackupSettings second = Unusual(place_.databaseFolder);
  BackupPrefsFile secondFile(&second, nullptr, other);
  // The object starts with set 7 and two archive paths, so the empty values below prove that a key
  // not found clears the record of the last backup instead of keeping what was held.
  ASSERT_EQ(secondFile.ReadBackupPrefs(PrefsPath()), 0);
  EXPECT_EQ(second.CurrentBackupSet, 0);
  EXPECT_TRUE(second.LastBackupPath.empty());
  EXPECT_TRUE(second.LastBackupLogPath.empty());
  EXPECT_TRUE(second.LastBackupDate.IsEmpty());
  EXPECT_EQ(second.LastBackupTime, 0);
  EXPECT_EQ(second.Interlacing, 64) << "the settings themselves are shared";

  second.CurrentBackupSet = 2;
  // Leaves a single entry, keyed by the second data file: the checks below require Base.Q7D to be
  // gone from the text and no second item in the lists.
  ASSERT_EQ(secondFile.WriteBackupPrefs(), 0);
  const std::string text = PrefsText();
  EXPECT_NE(text.find("Copy.Q7D"), std::string::npos);
  EXPECT_EQ(text.find("Base.Q7D"), std::string::npos) << text;
  const size_t entries = text.find("<DataBase");
  ASSERT_NE(entries, std::string::npos);
  // The search is confined to this element because the settings carry a list of their own,
  // IncludesFiles, with two entries.
  const std::string lists = text.substr(entries, text.find("</DataBase>") - entries);
  EXPECT_EQ(lists.find("Item2"), std::string::npos) << lists;

  // The same data file again: its entry is replaced in place.
  second.CurrentBackupSet = 3;
  // The key now matches, so set 2 becomes 3 in the same entry; the fresh object below shows that
  // the value is on disk.
  ASSERT_EQ(secondFile.WriteBackupPrefs(), 0);
  BackupSettings again;
  BackupPrefsFile againFile(&again, nullptr, other);
  ASSERT_EQ(againFile.ReadBackupPrefs(PrefsPath()), 0);
  EXPECT_EQ(again.CurrentBackupSet, 3);
}

TEST_F(BackupPrefs, ListsOfUnequalCountsAreNotFound) {
  const std::string key = place_.dataFilePath;
  // The key is Item1 and every list has an Item1, yet the names count 2 and the other lists 1.
  // Parallel lists of different lengths cannot be matched by index, so the entry is treated as not
  // found.
  WriteNodes({{"DataBase/DatabaseName/ItemsCount", "2"},
              {"DataBase/DatabaseName/Item1", key},
              {"DataBase/DatabaseName/Item2", "Disk:Other.Q7D"},
              {"DataBase/LastBackupPath/ItemsCount", "1"},
              {"DataBase/LastBackupPath/Item1", "Disk:B[0001].QBK"},
              {"DataBase/LastBackupLogPath/ItemsCount", "1"},
              {"DataBase/LastBackupLogPath/Item1", ""},
              {"DataBase/CurrentBackupSet/ItemsCount", "1"},
              {"DataBase/CurrentBackupSet/Item1", "4"},
              {"DataBase/LastBackupDate/ItemsCount", "1"},
              {"DataBase/LastBackupDate/Item1", "2026-03-01T00:00:00"},
              {"DataBase/LastBackupTime/ItemsCount", "1"},
              {"DataBase/LastBackupTime/Item1", "00-00-0000T02:00:00"}});
  BackupSettings s;
  // Neither the 4 in the file nor the 0 of an entry not found, so the check tells a cleared field
  // from one that was skipped.
  s.CurrentBackupSet = 9;
  BackupPrefsFile prefs(&s, nullptr, place_);
  ASSERT_EQ(prefs.ReadBackupPrefs(PrefsPath()), 0);
  EXPECT_EQ(s.CurrentBackupSet, 0);
  EXPECT_TRUE(s.LastBackupPath.empty());

  // Equal counts: the entry is found.
  WriteNodes({{"DataBase/DatabaseName/ItemsCount", "1"}});
  // Just the count changed. The second name is still in the file but lies beyond the count of 1,
  // so it no longer matters.
  ASSERT_EQ(prefs.ReadBackupPrefs(PrefsPath()), 0);
  EXPECT_EQ(s.CurrentBackupSet, 4);
  EXPECT_EQ(s.LastBackupPath, "Disk:B[0001].QBK");
  EXPECT_EQ(s.LastBackupDate, (DateRecord{1, 3, 2026}));
  // The time is stored behind a zero date, and its 02:00:00 reads as 2 * 3600 = 7200 seconds.
  EXPECT_EQ(s.LastBackupTime, 7200);
}

TEST_F(BackupPrefs, ADamagedFileIsShownReadAsDefaultsAndKeptAsideOnWrite) {
  std::filesystem::create_directories(Posix("Db/Preferences/Backup"));
  // Three elements are opened and none is closed, which no XML parser accepts.
  const std::string damaged = "<PreferencesQ7><Backup><Settings>";
  WriteFile(PrefsName(), damaged);
  // The name for keeping a file aside is already taken, so the write below has to replace this
  // older one.
  WriteFile("Db/Preferences/Backup/Backup.xml.damaged", "an older damaged file");
  BackupSettings s = Unusual(place_.databaseFolder);
  BackupPrefsFile prefs(&s, nullptr, place_);
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kAlert, "BackupPrefsDamaged", platform::ItemAnswer(1));
    ASSERT_EQ(prefs.ReadBackupPrefs(PrefsPath()), 0);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    // An ASSERT, as the lines below index into the list; so is the check on the number of texts.
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].texts.size(), 2u);
    EXPECT_EQ(asked[0].texts[0], PrefsPath());
    EXPECT_FALSE(asked[0].texts[1].empty()) << "the parser's message";
  }
  BackupSettings defaults;
  BackupPrefsFile defaultsFile(&defaults, nullptr, place_);
  // Compared with SetBackupDefaults rather than a plain BackupSettings, because the destination
  // and the last backup's date are taken from the place.
  defaultsFile.SetBackupDefaults(false);
  EXPECT_TRUE(s == defaults);

  // Moves one setting off its default of 3: a new file is made only for settings that differ from
  // the defaults.
  s.SetNumberValue = 6;
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kAlert, "BackupPrefsDamaged", platform::ItemAnswer(1));
    // The write meets the damaged file again and shows it again, hence a second scripted alert.
    ASSERT_EQ(prefs.WriteBackupPrefs(), 0);
  }
  EXPECT_EQ(ReadFile("Db/Preferences/Backup/Backup.xml.damaged"), damaged);
  BackupSettings read;
  BackupPrefsFile reader(&read, nullptr, place_);
  ASSERT_EQ(reader.ReadBackupPrefs(PrefsPath()), 0);
  EXPECT_EQ(read.SetNumberValue, 6);
}

TEST_F(BackupPrefs, LoadingAMissingFile) {
  BackupSettings s = Unusual(place_.databaseFolder);
  BackupPrefsFile prefs(&s, nullptr, place_);
  // Without createDefaults the defaults stay in memory: no file appears and no path is stored in
  // the structure.
  ASSERT_EQ(prefs.LoadBackupPrefs(false), 0);
  EXPECT_EQ(s.Frequency, kBackupNever);
  EXPECT_FALSE(Exists(PrefsName()));
  EXPECT_TRUE(StoredPrefsPath().empty());

  // Static because openLogFile is a plain function pointer: a lambda converts to one only without
  // captures, and a static local needs none. The assignment below resets it when the test is
  // repeated in one process.
  static int opened = 0;
  opened = 0;
  prefs.openLogFile = [] { ++opened; };
  ASSERT_EQ(prefs.LoadBackupPrefs(true), 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(s.Frequency, kBackupWeekly);
  EXPECT_TRUE(Exists(PrefsName()));
  EXPECT_EQ(StoredPrefsPath(), PrefsPath());
  EXPECT_NE(PrefsText().find(">Weekly</Frequency>"), std::string::npos);
}

TEST_F(BackupPrefs, LoadingNamesTheFileAndResetsTheMissedCount) {
  BackupSettings s = Unusual(place_.databaseFolder);
  BackupScheduler scheduler;
  BackupPrefsFile prefs(&s, &scheduler, place_);
  ASSERT_EQ(prefs.WriteBackupPrefs(), 0);
  // The write has just stored the path, so it is cleared to show that loading stores it too. The
  // missed backup is likewise counted after the write, which resets the count itself.
  SetBackupSettingsPath("");
  scheduler.CountMissedBackup();
  BackupSettings loaded;
  BackupPrefsFile loader(&loaded, &scheduler, place_);
  ASSERT_EQ(loader.LoadBackupPrefs(false), 0);
  EXPECT_EQ(StoredPrefsPath(), PrefsPath());
  EXPECT_EQ(scheduler.GetMissedBackups(), 0);
  EXPECT_TRUE(loaded == s);
}

TEST_F(BackupPrefs, ADestinationThatIsNotAFolder) {
  std::filesystem::create_directories(Posix("Chosen"));
  // This folder really exists, so when it is turned down in the first case the reason is its
  // network-style name and not a missing folder.
  std::filesystem::create_directories(Posix("net\\\\share"));
  // "Db:NotAFolder:" then names something that exists but is a plain file, which must be handled
  // like a missing folder.
  WriteFile("Db/NotAFolder", "a file where the folder was");
  const std::string chosen = Colon("Chosen:");
  const struct {
    const char* name;
    std::string destination;
    std::vector<std::pair<platform::QuestionKind, platform::Answer>> script;
    std::string expected;  // empty: the setting is kept and nothing written
  } cases[] = {
      {"yes, then a network path, then a folder",
       Colon("Unmounted:Backups:"),
       {{platform::QuestionKind::kAlert, platform::ItemAnswer(1)},
        {platform::QuestionKind::kFileDialog, {noErr, 0, Colon("net\\\\share:")}},
        {platform::QuestionKind::kAlert, platform::ItemAnswer(1)},
        {platform::QuestionKind::kFileDialog, {noErr, 0, chosen}}},
       chosen},
      {"yes, then the dialog cancelled",
       Colon("Unmounted:Backups:"),
       {{platform::QuestionKind::kAlert, platform::ItemAnswer(1)},
        {platform::QuestionKind::kFileDialog, platform::CancelAnswer()}},
       Colon("Db:")},
      {"no: the database's folder",
       Colon("Db:NotAFolder:"),
       {{platform::QuestionKind::kAlert, platform::ItemAnswer(2)}},
       Colon("Db:")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackupSettings s = Unusual(c.destination);
    {
      BackupPrefsFile writer(&s, nullptr, place_);
      // Writing does not question the destination, which is how the unusable one gets into the
      // file.
      ASSERT_EQ(writer.WriteBackupPrefs(), 0);
    }
    BackupSettings loaded;
    BackupPrefsFile prefs(&loaded, nullptr, place_);
    {
      platform::test::ScriptedResponder responder;
      // Answers are queued in the order of the questions. In the first case: yes, the network
      // folder, yes again as the question returns, then Chosen. Item 1 opens the folder dialog;
      // item 2, or cancelling the dialog, falls back to the database's folder.
      for (const auto& [kind, answer] : c.script) responder.Expect(kind, "", answer);
      ASSERT_EQ(prefs.LoadBackupPrefs(false), 0);
    }
    EXPECT_EQ(loaded.DestinationFolder, c.expected);
    BackupSettings reread;
    BackupPrefsFile reader(&reread, nullptr, place_);
    // Reads through a new object, so the replacement must have been saved during the load and not
    // just set in memory.
    ASSERT_EQ(reader.ReadBackupPrefs(PrefsPath()), 0);
    EXPECT_EQ(reread.DestinationFolder, c.expected) << "written";
  }
}

TEST_F(BackupPrefs, TheDaemonKeepsAMissingDestinationAndWritesNothing) {
  BackupSettings s = Unusual(Colon("Unmounted:Backups:"));
  BackupPrefsFile writer(&s, nullptr, place_);
  ASSERT_EQ(writer.WriteBackupPrefs(), 0);
  // The whole text is kept, so that a change anywhere in the file is noticed and not just one to
  // the destination.
  const std::string before = PrefsText();
  BackupSettings loaded;
  BackupPrefsFile prefs(&loaded, nullptr, place_);
  ASSERT_EQ(prefs.LoadBackupPrefs(false), 0);  // no script: the daemon's policy
  // The same missing volume that is replaced when someone answers is left as it is here, so the
  // setting is still there once the volume is mounted.
  EXPECT_EQ(loaded.DestinationFolder, Colon("Unmounted:Backups:"));
  EXPECT_EQ(PrefsText(), before);
}

}  // namespace
