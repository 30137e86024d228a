// The folder location commands: the system's well-known folders, the
// temporary folder, the application's own folders, the application package,
// the database folder and the web folder.
//
// Folder paths are full colon paths ending with exactly one ':', except the
// POSIX form of an application folder (ending with '/') and the application
// package (no separator). A folder that cannot be found gives an empty path.
//
// The path builders below serve the plug-in host and the XML layer as well:
// they write a length-prefixed string, empty on failure and also when the
// path would not fit in 255 characters (a path cut short names another
// folder). The commands themselves answer the whole path.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The full path, with ':' appended, of the folder a volume reference and a
// folder id name.
void FolderPathFromSpec(SInt16 volume, SInt32 folderID, StringPtr out);
// The application folder of a shell::GetAppFolder kind: in POSIX form its
// POSIX path ending with '/', else its colon path ending with ':'.
void AppFolderPathText(StringPtr out, SInt32 kind, bool create, bool posixForm);
// The application folder of a selector: 0 the application data folder,
// 1 the folder beside the program's own (always created), 2 the folder
// inside the database folder (always created), 4 the database folder, 5 the
// database folder in POSIX form. Any other selector: empty.
void AppFolderPathBySelector(StringPtr out, SInt32 selector, bool create);
// The database folder (the folder of the structure file; the working folder
// while no database is open), ending with ':'.
void DatabaseFolderPath(StringPtr out);
// The folder two levels above the folder of the running executable, with no
// separator appended.
void ApplicationPackagePath(StringPtr out);

// The same paths whole, for the commands ("" when there is none).
std::string AppFolderPathBySelectorText(SInt32 selector, bool create);
std::string DatabaseFolderPathText();
std::string ApplicationPackagePathText();
// The path of a folder reference, with exactly one ':' at its end.
std::string FolderPathText(const FSRef& folder);

// What the web folder command needs of the web server; app/WebRequestCommandServices.cpp installs
// them. Empty: no web root is set (fnfErr).
struct WebFolderHooks {
  // The web root setting: '/'-separated folder names, empty or "/" for none.
  std::string (*rootSetting)() = nullptr;
  // The running process's web folder, set from the setting first when it
  // is not set yet; that setting's file-system error when it fails.
  OSErr (*processWebFolder)(const std::string& setting, FSRef* folder) = nullptr;
};
WebFolderHooks& FolderLocationWebHooks();

// 485 APPLICATION FOLDER (OK 1 when there is one), 486 TEMPORARY FOLDER,
// 487 SYSTEM FOLDER, 491 APPLICATION PACKAGE, 715 WEB FOLDER (OK 0 when
// the web folder cannot be set).
void Command485(CommandArgs* args, const CommandConstants& constants);
void Command486(CommandArgs* args, const CommandConstants& constants);
void Command487(CommandArgs* args, const CommandConstants& constants);
void Command491(CommandArgs* args, const CommandConstants& constants);
void Command715(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
