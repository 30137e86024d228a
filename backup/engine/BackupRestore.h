// Bringing a database back from its archives: the last full backup put in
// place of a damaged data file at opening, any archive unpacked into a
// folder of the administrator's choice, and the rollback that unpacks the
// last full backup beside the live data file for the next opening.
//
// Nothing live is touched before the archive was read whole: the archived
// segments are unpacked into a folder beside the live ones first (the
// unpacker moves them in whole or not at all), and only then are the damaged
// segments renamed (or deleted) and the restored ones moved into their
// place. A damaged archive, a full disk or a cancel leaves every file as it
// was, and the status says why.
#pragma once

#include <string>
#include <vector>

#include "backup/archive/ArchiveProgress.h"
#include "platform/MacTypes.h"

// Statuses (those of the archive reader besides).
inline constexpr SInt32 kRestoreMissing = 208;    // no archive, or one without every segment
inline constexpr SInt32 kRestoreCancelled = 218;  // a person or a progress callback stopped it

// What a restore says of an archive whose writing stopped before its end.
inline constexpr char kIncompleteArchiveText[] = "incomplete: the backup was interrupted";

// Added to a live segment's path for the copy a rollback unpacks beside it.
inline constexpr char kRollbackExtension[] = ".rollback";
// Added to an archive's path for the default folder of a manual restore.
inline constexpr char kRestoreFolderSuffix[] = "-Restore";

// The archive of the last full backup of the open data file: the file the
// structure's 'LBKP' names when it exists; else the LastBackupPath of the
// data file's entry in the Backup.xml that 'BXPP' names. 0 with the path, 0
// with an empty path when Backup.xml holds no entry of this data file, 208
// when Backup.xml is missing, unreadable or its lists' counts differ.
[[nodiscard]] SInt32 FindLastBackupArchive(std::string* path);
// The colon path of every segment of the open data file, in segment order.
void ListDataSegmentPaths(std::vector<std::string>* list);

// The restore's state across the restart a rollback asks for.
struct BackupRestoreState {
  // The last action of the log to keep; 0: no rollback asked.
  UInt64 rollbackTarget = 0;
  // The live paths of the segments unpacked beside them with ".rollback".
  std::vector<std::string> rollbackFiles;
  // The log in use when the rollback was asked: copied whole and cut at the
  // next opening.
  std::string rollbackLogPath;
  // The database a rollback asks to open again (colon paths), taken once by
  // the next opening; empty when none waits.
  std::string reopenStructurePath;
  std::string reopenDataPath;
  // Where the last restore found its archive (for the journal and the log).
  std::string lastArchive;
  // Why the last manual restore failed, beside its status, when the status
  // alone does not say it (kIncompleteArchiveText); empty otherwise.
  std::string lastFailure;
};
BackupRestoreState& BackupRestore();

// What the restore reaches outside this file: the unpacking's progress display and the dialogs of
// the two restores. app/BackupRestoreServices.cpp installs them. Empty progress: no display; empty
// dialogs: the restores run at once with the default choices.
struct BackupRestoreHooks {
  // The progress display of the unpacking (RestoreProgressCallback).
  ArchiveProgressCallback progress = nullptr;
  // The dialogs that run the two restores, when installed: the restore at
  // opening (its result; RestoreLastBackup runs in its process) and the
  // manual restore (its result, the destination chosen). Empty: the
  // restores run at once with the default choices.
  SInt32 (*restoreAtOpening)() = nullptr;
  SInt32 (*manualRestore)(const std::string& archivePath, std::string* destination) = nullptr;
};
BackupRestoreHooks& RestoreHooks();

// " YYYY-MM-DD HHhMMmSS": the suffix renamed files take (before their
// extension) for the moment given in seconds since 1904.
std::string DatedNameSuffix(UInt32 macSeconds);

// "RestoreProcess"'s work for the last full backup. Without a rollback
// target: every data segment is restored from the archive, the damaged ones
// renamed with one dated suffix (deleted with deleteDamaged); the data file
// must be open (its segments are closed here). With a target: each segment
// is unpacked beside its live file with ".rollback" added, and the live
// paths listed for the next opening. 0, 208 (no archive, or an archive
// without every segment), 218, or the reader's or the files' error; on any
// error no live file was touched.
[[nodiscard]] SInt32 RestoreLastBackup(bool deleteDamaged);

// A manual restore: the archive unpacked whole into *destination (made when
// missing; ':' added), then the restored "Backup.XML" of its
// "Preferences:Backup:" set aside as "Backup_.XML" so the restored copy
// does not take over the backups of the live database. 0, 208 when the
// folder cannot be made, 218, or the reader's error (the folder then holds
// nothing of the archive).
[[nodiscard]] SInt32 RestoreArchiveIntoFolder(const std::string& archivePath,
                                              std::string* destination);
std::string DefaultRestoreFolder(const std::string& archivePath);

// An archive (".qbk", ".qbl") given as the data file: restored into its
// default folder, then an alert with STR# 3100 item 80 and a log line naming
// the folder (the desktop showed it), or item 83 for a failure (nothing for
// a cancel). The opening that gave it is not done. *restoredInto, when
// given, gets the folder restored into (colon path; empty on a failure).
SInt32 ChooseRestoreFromArchive(const std::string& archivePath,
                                std::string* restoredInto = nullptr);
// Why a restore failed, from its result, for the person who asked.
std::string RestoreFailureText(SInt32 status);
// Alerts of the module: an item of STR# 3100, the text after it.
void ShowBackupAlert(SInt16 item, const std::string& detail);

// At opening, for a damaged data file with a backup: restores the last full
// backup (the damaged segments kept under the dated suffix) and, on
// success, makes the module's last restore date and time now.
[[nodiscard]] SInt32 RunRestoreAtOpening();
// Sets the rollback target (the last action to keep) and the log to cut
// there (the one in use, else, while it is closed, the one the data file
// names), then restores the
// last full backup beside the live files; on success the database is kept
// as the one to open again and the program's restart is asked (the run
// ends and the next opening puts the files in place and replays the log to
// the target). On failure the target is cleared again, no file was
// changed, and the alert of STR# 3100 item 83 names the archive and the
// status (none for a cancel).
[[nodiscard]] SInt32 StartRollback(UInt64 target);
