// Which database the server opens: the document of the command line (a
// structure, or a data file whose stored preferences name its structure),
// the database a restore asked to reopen, or what the open-database question
// answers, which may create a new database. The listener of the server
// session calls ChooseAndOpenDatabase once per run of the session.
//
// Nobody sits at a server: the open-database question answers from the
// command line and the server's settings. It opens the command line's
// structure while that has not failed in this run; with
// "create-missing-structure = yes" it creates the database named on the
// command line when neither that structure nor its default data file exists,
// at most once per run; otherwise it cancels and the opening ends.
#pragma once

#include <optional>
#include <string>

#include "app/ServerSession.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace app {

inline constexpr const char* kCreateMissingStructureSetting = "create-missing-structure";

// Answers of AskForDatabase.
enum DatabaseAnswer : SInt16 {
  kDatabaseCancelled = 1,
  kDatabaseOpenChosen = 2,
  kDatabaseCreate = 3,
};

// The backup module's part of the choice of a database. app/BackupRestoreServices.cpp and
// app/BackupModuleServices.cpp fill them as the module is installed and put the defaults back as it
// is removed. The defaults, those of a server without the module: no database to reopen, nothing to
// clear, no scheduler to arm.
struct DatabaseChoiceHooks {
  // The database a restore asked to reopen, with its create flag, taken
  // (and forgotten) by a later call of ChooseAndOpenDatabase.
  std::optional<FSRef> (*takeDatabaseToReopen)(bool* create) = [](bool*) {
    return std::optional<FSRef>();
  };
  // The date and time of the last restore, cleared before the question.
  void (*clearRestoreDateTime)() = [] {};
  // The backup scheduler, armed once a database is open.
  void (*armBackupScheduler)() = [] {};
};
DatabaseChoiceHooks& CurrentDatabaseChoiceHooks();

// The command line the choice answers from; the listener sets it before the
// first call.
void SetDatabaseChoiceCommandLine(const ServerOptions& options);

// Decides which database to open and opens (or creates) it. True when the
// database is open and the running process holds a security token; on false
// OpeningRefusal() (app/DatabaseOpening.h) says why.
bool ChooseAndOpenDatabase();

// The structure to open at start-up (first call only): the command line's
// document when it is a structure, or the structure a data file document
// names, that data file becoming the named data file. False when there is
// none. The document is forgotten in every case.
bool TakeStartupDocument(FSRef* structure);

// The structure a data file names in its stored preferences; false when the
// data file cannot be read or the file it names is not a structure. The data
// file is closed again in every case.
bool FindStructureOfDataFile(const FSRef& dataFile, FSRef* structure);

// A document's file type: its Finder type, else (where files lose it, as in
// copies) the one its name's extension stands for: ".Q7B" a structure
// ('BAS5'), ".Q7D" a data file ('dat5'); 0 when neither tells.
OSType DocumentFileType(const FSRef& document);

// The open-database question: kDatabaseOpenChosen with *structure set,
// kDatabaseCreate with *structure the database to make (and *create set),
// else kDatabaseCancelled.
DatabaseAnswer AskForDatabase(FSRef* structure, bool* create, SInt16 mode);

// The switch to the command line's user and group, done once: before the
// first file of a creation is made, else after the opening. False (and
// *message the line to print) when it was asked for and failed.
bool SwitchToCommandLineUser(std::string* message);

// The structure the server serves (a POSIX path; empty when none).
const std::string& ServedStructurePath();

// Registers the setting and installs the creation's user switch in the data
// file creation; safe to call more than once.
void ConnectDatabaseChoice();

}  // namespace app
