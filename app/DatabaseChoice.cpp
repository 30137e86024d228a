// Which database the server opens, and its opening or creation.
#include "app/DatabaseChoice.h"

#include <cctype>
#include <cstdio>

#include "app/BackupModuleServices.h"
#include "app/BackupRestoreServices.h"
#include "app/DatabaseOpening.h"
#include "app/SecurityServices.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/FileExtension.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/VPrefsXMLData.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Log.h"
#include "platform/Privileges.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ServerSettings.h"
#include "shell/ui/AppWindows.h"

namespace app {
namespace {

struct DatabaseChoiceState {
  ServerOptions commandLine;
  // Calls of ChooseAndOpenDatabase in this run.
  SInt32 calls = 0;
  // The database opened, but the process holds no token.
  bool failed = false;
  // The command line's structure failed to open in this run.
  bool commandLineFailed = false;
  // A creation was tried in this run.
  bool creationTried = false;
  bool switched = false;
  std::string served;
};
DatabaseChoiceState& Choice() {
  static DatabaseChoiceState state;
  return state;
}

bool IsStructureType(OSType type) { return type == 'BAS5' || type == 'BASY'; }

bool DatabaseIsOpen() { return shell::AppGlobals().databaseOpen != 0; }

// The structure at a path opened through the opening; the command line's
// one is not offered again once it failed.
void OpenChosen(const FSRef& structure) {
  OpenDatabase(structure);
  if (DatabaseIsOpen()) {
    Choice().served = structure.posixPath;
  } else if (structure.posixPath == Choice().commandLine.structurePath) {
    Choice().commandLineFailed = true;
  }
}

// A new database at `chosen`. The creation leaves it open as the creation
// brings it up; the server then closes it and opens it again through the
// opening, so that it is served exactly as it will be on the next run.
void CreateAndOpen(const FSRef& chosen) {
  DatabaseChoiceState& c = Choice();
  c.creationTried = true;
  // The files of the new database belong to the user the server runs as.
  std::string message;
  if (!SwitchToCommandLineUser(&message)) {
    std::fputs(message.c_str(), stderr);
    NoteOpeningRefusal("no database is created with the privileges the server was to drop");
    return;
  }
  FSRef folder, made;
  if (FSGetParentRef(chosen, &folder) != noErr ||
      FSMakeChildRef(folder, NewStructureName(FSRefGetName(chosen)), &made) != noErr) {
    NoteOpeningRefusal("no database can be created at " + chosen.posixPath);
    return;
  }
  platform::Logf(platform::LogLevel::kInfo, "creating the database %s", made.posixPath.c_str());
  CreateDatabase(chosen);
  const OSErr err = LastFileError();
  if (!DatabaseIsOpen()) {
    NoteOpeningRefusal("the database " + made.posixPath + " cannot be created (error " +
                       std::to_string(err) + ")");
    return;
  }
  if (const OSErr closed = CheckpointAndCloseDataFile(); closed != noErr)
    platform::Logf(platform::LogLevel::kWarning,
                   "the new data file closed without its checkpoint (error %d)", int(closed));
  if (VSecurityManager::CurrentProcessToken() != nullptr) SecurityManager().Logout();
  CloseDatabaseSecurity();
  ForgetMenuBars();
  OpenTableStructures().Clear();
  CloseCreatedDatabase();
  shell::AppGlobals().databaseOpen = 0;
  OpenChosen(made);
}

// The policy's answer to the open-database question, given the command line.
DatabaseAnswer DaemonDatabaseAnswer(const std::string& structure, bool* dataFileInTheWay) {
  const DatabaseChoiceState& c = Choice();
  *dataFileInTheWay = false;
  if (structure.empty()) return kDatabaseCancelled;
  if (FSRefExists(FSRef{structure}) == noErr)
    return c.commandLineFailed ? kDatabaseCancelled : kDatabaseOpenChosen;
  if (c.creationTried) return kDatabaseCancelled;
  *dataFileInTheWay = FSRefExists(FSRef{ReplaceNameExtension(structure, "Q7D")}) != fnfErr;
  return kDatabaseCreate;
}

// The choice ended with nothing open and nothing said yet.
void NoteNothingOpened() {
  if (!OpeningRefusal().empty()) return;
  const std::string& structure = Choice().commandLine.structurePath;
  NoteOpeningRefusal(structure.empty() ? std::string("no database was named")
                                       : "no database at " + structure);
}

}  // namespace

void SetDatabaseChoiceCommandLine(const ServerOptions& options) {
  DatabaseChoiceState& c = Choice();
  c = DatabaseChoiceState{};
  c.commandLine = options;
}

OSType DocumentFileType(const FSRef& document) {
  FSCatalogInfo info;
  if (FSGetCatalogInfo(document, &info) == noErr && info.fileType != 0) return info.fileType;
  const std::string name = FSRefGetName(document);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string extension = name.substr(dot + 1);
  for (char& ch : extension) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (extension == "Q7B") return 'BAS5';
  if (extension == "Q7D") return 'dat5';
  return 0;
}

bool FindStructureOfDataFile(const FSRef& dataFile, FSRef* structure) {
  std::string path;
  bool found = false;
  if (ProbeDataFile(dataFile) == noErr && AttachDataFile(dataFile, true) == noErr) {
    found = GetStructurePath(&path) == noErr && !path.empty();
    IgnoreError(CloseDataSegments(), "opened read-only to read one setting");
  }
  FSRef named;
  if (found && FSMakeRefFromColonPath(path, &named) == noErr && FSRefExists(named) == noErr &&
      IsStructureType(DocumentFileType(named))) {
    *structure = named;
    return true;
  }
  return false;
}

bool TakeStartupDocument(FSRef* structure) {
  DatabaseChoiceState& c = Choice();
  ChoiceServices& choice = DataFileChoiceServices();
  if (!c.commandLine.dataPath.empty()) choice.namedDataFile = FSRef{c.commandLine.dataPath};
  const std::string& path = c.commandLine.structurePath;
  if (path.empty() || FSRefExists(FSRef{path}) != noErr) return false;
  const FSRef document{path};
  const OSType type = DocumentFileType(document);
  // The command line names a structure: a file that says nothing of its
  // kind is taken as one.
  if (type == 0 || IsStructureType(type)) {
    *structure = document;
    return true;
  }
  if (type == 'dat5') {
    if (FindStructureOfDataFile(document, structure)) {
      choice.namedDataFile = document;
      platform::Logf(platform::LogLevel::kInfo, "the data file %s names the structure %s",
                     path.c_str(), structure->posixPath.c_str());
      return true;
    }
    // A damaged data file names nothing: what is wrong with it is said.
    const std::string& damage = DataFileDamage();
    NoteOpeningRefusal("the data file " + path + " names no structure that can be opened" +
                       (damage.empty() ? std::string()
                                       : ": it is damaged: " + damage +
                                             "; nothing was changed in it, restore it from a "
                                             "backup"));
    return false;
  }
  NoteOpeningRefusal(path + " is neither a structure nor a data file");
  return false;
}

DatabaseAnswer AskForDatabase(FSRef* structure, bool* create, SInt16 mode) {
  *create = false;
  shell::CloseSplashWindow();
  const std::string& target = Choice().commandLine.structurePath;
  bool dataFileInTheWay = false;
  const DatabaseAnswer proposed = DaemonDatabaseAnswer(target, &dataFileInTheWay);
  const bool allowed = shell::ServerSettingOr(kCreateMissingStructureSetting, "no") == "yes";
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.label = "dialog";
  q.source = "open-database dialog";
  q.texts = {"open a database, create one or cancel (mode " + std::to_string(mode) + ")", target};
  q.defaultItem = proposed;
  q.cancelItem = kDatabaseCancelled;
  // Creating makes files at the named place: only when allowed and nothing
  // of the new database's is there.
  q.destroysData = proposed == kDatabaseCreate && !(allowed && !dataFileInTheWay);
  const platform::Answer answer = platform::Ask(q);
  DatabaseAnswer result = kDatabaseCancelled;
  if (!platform::IsCancelAnswer(q, answer) &&
      (answer.item == kDatabaseOpenChosen || answer.item == kDatabaseCreate)) {
    const std::string chosen = answer.text.empty() ? target : answer.text;
    if (!chosen.empty()) {
      *structure = FSRef{chosen};
      result = DatabaseAnswer(answer.item);
      *create = result == kDatabaseCreate;
    }
  }
  if (proposed == kDatabaseCreate && result != kDatabaseCreate) {
    if (allowed && dataFileInTheWay)
      platform::Logf(platform::LogLevel::kWarning,
                     "open-database dialog: no database is created at %s: its data file %s is "
                     "there and is kept",
                     target.c_str(), ReplaceNameExtension(target, "Q7D").c_str());
    else if (!allowed)
      platform::Logf(platform::LogLevel::kInfo,
                     "open-database dialog: nothing is created at %s; set %s = yes in the "
                     "server's settings to create a database there",
                     target.c_str(), kCreateMissingStructureSetting);
  }
  return result;
}

bool ChooseAndOpenDatabase() {
  DatabaseChoiceState& c = Choice();
  ++c.calls;
  c.failed = false;
  c.served.clear();
  NoteOpeningRefusal("");
  shell::AppGlobals().databaseOpen = 0;
  FSRef structure;
  bool found = false, create = false;
  if (c.calls == 1) {
    found = TakeStartupDocument(&structure);
    // A document that was there but is not a database ends the opening.
    if (!found && !OpeningRefusal().empty()) return false;
  } else if (std::optional<FSRef> reopen = TakeDatabaseToReopen(&create)) {
    structure = *reopen;
    found = true;
  }
  if (found) {
    if (create)
      CreateAndOpen(structure);
    else
      OpenChosen(structure);
    if (DatabaseIsOpen() && VSecurityManager::CurrentProcessToken() == nullptr) c.failed = true;
  } else {
    ClearRestoreDateTime();
    do {
      FSRef chosen;
      const DatabaseAnswer answer = AskForDatabase(&chosen, &create, 0);
      if (answer == kDatabaseOpenChosen)
        OpenChosen(chosen);
      else if (answer == kDatabaseCreate)
        CreateAndOpen(chosen);
      else
        break;
      if (DatabaseIsOpen() && VSecurityManager::CurrentProcessToken() == nullptr) c.failed = true;
    } while (!DatabaseIsOpen() && !c.failed);
  }
  if (DatabaseIsOpen()) {
    ArmBackupSchedulerOfModule();
  } else {
    NoteNothingOpened();
  }
  if (c.failed) NoteOpeningRefusal("the opening process holds no security token");
  return DatabaseIsOpen() && !c.failed;
}

bool SwitchToCommandLineUser(std::string* message) {
  DatabaseChoiceState& c = Choice();
  if (c.switched) return true;
  if (platform::SwitchUserAndGroup(c.commandLine.userName, c.commandLine.groupName, message) !=
      platform::PrivilegeSwitch::kDone)
    return false;
  c.switched = true;
  return true;
}

const std::string& ServedStructurePath() { return Choice().served; }

void ConnectDatabaseChoice() {
  shell::RegisterServerSettingKey(
      kCreateMissingStructureSetting,
      "yes: when the structure named on the command line and its data file do not exist, a new "
      "database is created there (default no)");
  // A new data file belongs to the user the server runs as.
  OpeningHooks().chooseNewDataFile = [](std::vector<NewSegmentSpec>* segments) -> OSErr {
    std::string message;
    if (!SwitchToCommandLineUser(&message)) {
      std::fputs(message.c_str(), stderr);
      platform::Log(platform::LogLevel::kError,
                    "no data file is created with the privileges the server was to drop");
      return kOpenRefused;
    }
    return ChooseProposedDataFile(segments);
  };
}

}  // namespace app
