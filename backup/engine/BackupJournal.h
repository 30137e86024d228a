// The backup journal: plain text files recording, entry by entry, what the
// backup module and the log layer did (backups and their archives, failed
// backups with their errors, restores, log integrations, new log files, the
// scheduler's start and stop, integrations stopped by locked records).
//
// Each entry opens the file, appends its lines and closes it again, so the
// file is whole after every entry. Lines are Mac Roman, ended by CR LF and
// at most 2,047 bytes with their line end; each entry ends with an empty
// line. The journal is numbered: "Backup Journal.txt" is written as
// "Backup Journal[001].txt", moves on to the next number once its file has
// grown past 10,485,760 bytes and deletes the file ten numbers below, so at
// most ten files remain. A new journal continues from the highest numbered
// file of its folder, never writing again to a lower number.
//
// Journal failures never stop the caller: entries answer 213 when the file
// cannot be made or opened, else the status of the last write.
#pragma once

#include <string>
#include <vector>

#include "backup/engine/BackupScheduler.h"
#include "platform/MacTypes.h"

class VFileErrorStack;

// An entry could not open its file.
inline constexpr SInt32 kJournalCannotOpen = 213;
// A journal file past this size moves on to the next number.
inline constexpr SInt64 kJournalFileLimit = 10485760;
// The most bytes of one line, its CR LF included.
inline constexpr size_t kJournalLineLimit = 2047;

// A byte count given as text, as the journal shows it: "1024B", "1.50KB",
// "12.25MB", "2.00GB" (the quotient cut, never rounded, after two decimals).
std::string JournalFormatSize(const std::string& byteCount);

class BackupJournal {
 public:
  // path: the journal's colon path, its name holding ".txt". Finds the
  // journal number; nothing is created before the first entry.
  explicit BackupJournal(const std::string& path);

  SInt32 GetJournalNumber() const { return fNumber; }
  // The colon path of the numbered file entries go to now.
  const std::string& GetJournalFilePath() const { return fFilePath; }
  SInt32 GetLastStatus() const { return fStatus; }
  // Whether a file name is one of this journal's files, whatever its number
  // (the letter case aside: a case-blind volume takes it for the same file).
  bool IsJournalFileName(const std::string& name) const;

  // Old archives and old log backups: names of the files deleted. Content:
  // entry names with their size texts (JournalFormatSize), in step. An
  // empty scheduled date leaves its line out.
  SInt32 JournalFullBackup(
      const std::string& archivePath, const std::vector<std::string>& oldArchives,
      const std::string& logBackupPath, const std::vector<std::string>& oldLogBackups,
      const std::vector<std::string>& contentNames, const std::vector<std::string>& contentSizes,
      const BackupMoment& scheduled, const BackupMoment& start, const BackupMoment& end);
  // Also writes the errors JournalErrorStack gathered (message, then path).
  SInt32 JournalBackupAborted(const std::string& errorText, const BackupMoment& scheduled,
                              const BackupMoment& start, const BackupMoment& end);
  // Written before a backup writes anything: a start that no other entry
  // follows tells the next opening that the backup was interrupted.
  SInt32 JournalBackupStarted(const std::string& archivePath, const BackupMoment& scheduled,
                              const BackupMoment& start);
  // What the opening did about an interrupted backup: the files of its
  // partial set it removed, and the log backups of the set it kept (one may
  // hold the only copy of a log the backup had already replaced). Stamped
  // now.
  SInt32 JournalBackupInterrupted(const std::vector<std::string>& removed,
                                  const std::vector<std::string>& keptLogBackups);
  // Whether the newest entry of the journal is a backup's start (false when
  // the journal has no file yet or cannot be read).
  bool LastEntryIsBackupStart() const;
  SInt32 JournalAutomaticRestore(const std::string& archivePath, const BackupMoment& start,
                                 const BackupMoment& end);
  SInt32 JournalAutomaticLogIntegration(const std::string& logPath, const BackupMoment& start,
                                        const BackupMoment& end);
  SInt32 JournalManualLogIntegration(const std::string& logPath, const BackupMoment& start,
                                     const BackupMoment& end);
  SInt32 JournalNewLogFile(const BackupMoment& start);
  // Stamped with the current moment.
  SInt32 JournalSchedulerStarted();
  SInt32 JournalSchedulerStopped();
  SInt32 JournalLockedRecords(const std::vector<std::string>& tables,
                              const std::vector<SInt32>& lockedCounts);

  // Keeps a copy of each error for the next entry (the list is emptied after
  // every entry).
  void JournalErrorStack(const VFileErrorStack& errors);

 private:
  struct PendingError {
    std::string message;
    std::string path;
  };

  std::string NumberedPath(SInt32 number) const;
  SInt32 JournalEnsureFile();
  // Opens the file at its end, calls write, adds the empty line, closes.
  template <typename Lines>
  SInt32 WriteEntry(Lines write);
  // A UTF-8 line; WriteLineBytes takes Mac Roman bytes.
  void JournalFlushLine(const std::string& line);
  void WriteLineBytes(std::string bytes);
  void WriteValueLine(const std::string& label, const std::string& value);
  void JournalWriteDateTimeLine(const std::string& label, const BackupMoment& moment);
  void WriteNameList(const std::string& label, const std::vector<std::string>& names);

  std::string fPath;
  std::string fFilePath;
  SInt32 fNumber = 1;
  SInt32 fStatus = 0;
  SInt16 fRefNum = 0;
  std::vector<PendingError> fErrors;
};
