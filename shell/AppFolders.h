// The application's folders: every folder the program keeps files in, beside
// itself or beside the open database, is found through GetAppFolder by a
// kind code. The installed tree looks like this (kind in brackets):
//
//   <program tree>/                     the parent of kind 0
//     app/q7server                      the executable; app/ is kind 0
//     Plugins/ [21, 22]   Plugins/Cache/ [23]
//     Q7 Extensions/ [6]  Q7 Extensions/Components/ [13]
//     UpgradeQ7Client/ [16]
//     Q7 Program Files/ [26]            STR# 10135 item 16
//
// Kind 1 lies three levels above kind 0. The application data folder [5] is
// "Q7" (STR# 10135 item 10) in the Application Support folder of the user
// domain ($XDG_DATA_HOME, else ~/.local/share) or of the local domain
// (/var/lib); a symbolic link "Q7_alias" there that leads to a folder
// names it instead. Kinds 2, 3 and those inside 3 follow the database open at
// the time of the call. Folders this module creates are 0700 (owner only):
// nothing here ever grants group or others a permission.
#pragma once

#include <memory>
#include <string>

#include "framework/system/VFolder.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

namespace shell {

enum AppFolderKind : SInt32 {
  kAppFolderExecutable = 0,
  kAppFolderAboveBundle = 1,
  kAppFolderDataFile = 2,
  kAppFolderStructure = 3,
  kAppFolderAppData = 5,
  kAppFolderExtensions = 6,
  kAppFolderWindowsPlugins = 9,
  kAppFolderMacPlugins = 10,
  kAppFolderComponents = 13,
  kAppFolderInsideAppData = 15,
  kAppFolderClientUpgrade = 16,
  kAppFolderStructurePlugins = 18,
  kAppFolderStructurePlugins2 = 19,
  kAppFolderStructurePluginCache = 20,
  kAppFolderPlugins = 21,
  kAppFolderPlugins2 = 22,
  kAppFolderPluginCache = 23,
  kAppFolderInsideStructure = 24,
  kAppFolderInsideStructureCache = 25,
  kAppFolderProgramTreeFiles = 26,
};

// The system domains whose Application Support folder may hold the
// application data folder.
enum class AppDomain { kUser, kLocal };

// Items of the folder-name list STR# 10135.
inline constexpr SInt16 kAppFolderNamesList = 10135;

// Where the folders come from: the executable's POSIX path and the two
// domains' Application Support folders. Empty fields take the running
// program's path, $XDG_DATA_HOME (else $HOME/.local/share) and /var/lib.
// Tests set them to a temporary tree.
struct AppFolderPlaces {
  std::string executablePath;
  std::string userSupportRoot;
  std::string localSupportRoot;
};
AppFolderPlaces& CurrentAppFolderPlaces();

// The open structure's and data file's files, read at each call (the engine sits above the shell).
// app/AppFolderServices.cpp installs both. Empty, like a false answer: no such file is open, and
// the callers leave it out.
struct AppFolderHooks {
  bool (*structureFile)(FSRef* file) = nullptr;
  bool (*dataFile)(FSRef* file) = nullptr;
};
AppFolderHooks& CurrentAppFolderHooks();

// The folder of a kind (table above). Without create: the folder when it
// exists, else none. With create: the folder when it exists or its last level
// could be created (0700), else none. Unknown kinds: none, nothing created.
// The caller owns the answer.
std::unique_ptr<VFolder> GetAppFolder(SInt32 kind, bool create);
// Where the folder of a kind is or would be, whether it exists or not (an
// empty reference when it has no place: no database open, an unknown kind).
FSRef AppFolderPlace(SInt32 kind);
// The colon path of GetAppFolder(kind, false), ending with ':'; empty when
// there is none.
std::string AppFolderPath(SInt32 kind);

// The application data folder. Chosen once per run (then remembered): the
// user domain's, else the local domain's, each created on request; then both
// created regardless. Folders are never opened to group or others: the last
// choice, the user domain's, is taken whatever IsAppDataFolderUsable says.
std::unique_ptr<VFolder> GetAppDataFolder(bool create);
// STR# 10135 item 10 ("Q7") inside a domain's Application Support folder, or
// the folder a "<name>_alias" link there leads to. None when missing and not
// created.
std::unique_ptr<VFolder> FindAppSupportFolder(AppDomain domain, bool create);
// The folder is given, exists and this process may write it.
bool IsAppDataFolderUsable(const VFolder* folder);
// The application data folder was taken from the local domain.
bool IsAppDataFolderLocal();

// Where a bare document name is looked for: the open structure's folder for
// an empty name, one starting with ':' or one without ':' (searched from the
// end, skipping the second bytes of double-byte characters); 0 and 0 for a
// full path or when no structure is open.
void DefaultFolderForFileName(const std::string& name, SInt16* volume, SInt32* dirID);

// The plug-in interface's folder codes: 0 gives kind 10 for the signature
// 'MQ7X', else 9; 3 -> 22, 4 -> 16, 5 -> 19, 6 -> 20, 7 -> 23, 8 -> 24,
// 9 -> 25. fnfErr (-43) for other codes and for a folder that does not exist.
[[nodiscard]] OSErr GetAppFolderLocation(SInt32 kind, OSType signature, SInt16* volume,
                                         SInt32* dirID);

// The same folder as a reference.
[[nodiscard]] OSErr GetAppFolderLocationRef(SInt32 kind, OSType signature, FSRef* folder);

// Forgets the chosen application data folder and the places set.
void ResetAppFoldersForTests();

}  // namespace shell
