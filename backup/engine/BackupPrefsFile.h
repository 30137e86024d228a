// Backup.xml: every backup setting of a database and the record of its last
// backup, in the folder "Preferences:Backup:" beside the structure. One file
// serves every data file used with the structure: the record of the last
// backup is kept per data file, as parallel lists under "DataBase/" keyed by
// the data file's full path; the settings are shared.
//
// The file's layout, its words and its namespace are written down in
// docs/formats/backup-settings.md.
//
// Settings must never be lost silently: a damaged file is shown (its path and
// the parser's message) and read as the defaults, and the next write keeps it
// aside as "Backup.xml.damaged" before writing a new one. A destination that
// is missing at loading (a volume not mounted yet) is only replaced when a
// person answers; the daemon keeps the setting and writes nothing.
#pragma once

#include <string>

#include "backup/engine/BackupSettings.h"
#include "framework/core/DateRecord.h"
#include "platform/MacTypes.h"

class BackupScheduler;

// The namespace URI of the document element.
inline constexpr const char kBackupPrefsNamespace[] = "urn:q7server:backup-settings:1";
// The name a damaged file is kept aside under when the settings are written.
inline constexpr const char kDamagedBackupPrefsName[] = "Backup.xml.damaged";
// ReadBackupPrefs: the file is missing or cannot be read.
inline constexpr SInt32 kBackupPrefsMissing = 208;

// Where the settings of one data file belong.
struct BackupPrefsPlace {
  // The structure's folder: a colon path ending with ':'.
  std::string databaseFolder;
  // The data file's full colon path: the key of its entry.
  std::string dataFilePath;
  // The data file's creation: the last backup of the defaults.
  DateRecord dataFileCreationDate;
  SInt32 dataFileCreationTime = 0;
};

class BackupPrefsFile {
 public:
  // settings must outlive this object; scheduler may be null (its missed
  // count is reset after every read and write).
  BackupPrefsFile(BackupSettings* settings, BackupScheduler* scheduler, BackupPrefsPlace place);

  const BackupPrefsPlace& GetPlace() const { return fPlace; }
  // Opens or creates the database's log file when a missing settings file
  // is created with defaults. Empty: nothing is opened.
  void (*openLogFile)() = nullptr;

  // databaseFolder + "Preferences:Backup:Backup.xml".
  std::string GetBackupPrefsFilePath() const;

  // Reads the file when it exists (and asks for a destination that is not a
  // folder); else takes the defaults, and with createDefaults writes them
  // with a weekly schedule. 0, or ReadBackupPrefs's result.
  SInt32 LoadBackupPrefs(bool createDefaults);
  // 0, or kBackupPrefsMissing. A damaged file is shown and read as the
  // defaults (0).
  SInt32 ReadBackupPrefs(const std::string& path);
  // Writes this data file's entry and every setting; a new file is made
  // only when the settings are not the defaults. 0 or a file error.
  SInt32 WriteBackupPrefs();

  // The defaults; weekly: a weekly schedule (Frequency 3, Daily/Every 7).
  void SetBackupDefaults(bool weekly);
  bool IsDefaultBackupSettings() const;

  // The destination folder the file names now (a colon path ending with
  // ':'), read without touching the settings held; empty when the file is
  // missing, damaged or names none.
  std::string ReadDestinationFolder() const;

  // DestinationFolder as the file holds it: "/A/B/" inside the structure's
  // folder, else the full path; and back.
  std::string RelativeDestination(const std::string& folder) const;
  std::string AbsoluteDestination(const std::string& stored) const;

 private:
  // Answers whether the settings are to be written again.
  bool CheckDestinationFolder();

  BackupSettings* fSettings;
  BackupScheduler* fScheduler;
  BackupPrefsPlace fPlace;
};
