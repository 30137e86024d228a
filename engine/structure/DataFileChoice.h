// Choosing the data file of the structure being opened: the data file named
// at start-up or by a restore, the last data file path stored in the
// structure, the default name beside the structure, or one picked or created
// through the data file question. After a restore that kept the previous
// files aside (".rollback" copies), those are put back first. A backup
// archive or log backup picked in the question starts a restore instead.
//
// The question is asked through ChoiceServices; on a server nobody answers
// it, so the default is cancel: the opening stops rather than creating or
// opening a data file no one chose.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// Answers of AskForDataFile.
enum DataFileAnswer : SInt16 {
  kDataFileCancelled = 1,
  kDataFileOpenChosen = 2,
  kDataFileCreate = 3,
};

// What choosing the data file asks of the layers above:
// app/DatabaseChoice.cpp, app/OpeningAnswers.cpp, app/OpeningChecks.cpp and
// app/BackupRestoreServices.cpp fill it. A member with a default here works
// before its owner is wired in; an empty askForDataFile answers cancelled.
struct ChoiceServices {
  // The data file named at start-up or by a restore; cleared by the opening.
  std::optional<FSRef> namedDataFile;
  // Set by the open-database dialog when the user chose to create a data
  // file there: no question is asked, the data file is created.
  bool createChosen = false;
  // The option key held: the question is asked even when a data file exists.
  bool (*optionKeyDown)() = [] { return false; };
  // The data file question: an answer and, for kDataFileOpenChosen, the file.
  // Default: cancelled (logged).
  DataFileAnswer (*askForDataFile)(FSRef* file) = nullptr;
  // The restore just run: its identifier (0 none), every file it wrote and
  // the current log file.
  SInt64 (*restoreIdentifier)() = [] { return SInt64(0); };
  std::vector<FSRef> (*restoredFiles)() = [] { return std::vector<FSRef>(); };
  std::optional<FSRef> (*currentLogFile)() = [] { return std::optional<FSRef>(); };
  // Tells the restore journal a file was rolled back under a new name.
  void (*noteRollback)(const FSRef& file, const std::string& suffix) = [](const FSRef&,
                                                                          const std::string&) {};
  // Starts a restore from a backup archive or log backup; the opening then
  // answers 3. Default: nothing restored (logged).
  void (*restoreFromBackup)(const FSRef& backup) = nullptr;
  // A data file named at start-up or by a restore is not the one the
  // structure records (or, recording none, its default data file), and that
  // one exists: may the named one become the structure's data file, which
  // every later opening of the structure then serves? Asked before anything
  // is written. Default: no (logged), and the opening is refused.
  bool (*confirmRepointing)(const FSRef& named, const FSRef& recorded) = nullptr;
};
ChoiceServices& DataFileChoiceServices();

// Finds and opens the data file of the open structure. defaultName: the
// data file's name in the structure's folder. Result (also LastFileError):
// 0, 1 cancelled, 3 reported, or a file error for the caller to show.
// *newDataFile is set when the data file was created.
[[nodiscard]] OSErr ChooseAndOpenDataFile(bool* rebuildAllIndexes, SInt16* interruptedIndex,
                                          const std::string& defaultName, bool* newDataFile);

// The data file question through the services.
DataFileAnswer AskForDataFile(FSRef* file);

// " YYYY-MM-DD HHhMMmSS" for a moment given in seconds since 1904.
std::string RollbackSuffix(UInt32 macSeconds);
// Puts back the ".rollback" copies a restore kept aside: each restored file
// that has one is renamed with the suffix before its extension, and the copy
// takes its name. Best effort: a failed rename leaves both files as they were.
void RollBackRestoredFiles(UInt32 macSeconds);
