#include "shell/AppFolders.h"

#include <cstdlib>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/SystemInfo.h"
#include "platform/VolumeFolderIds.h"

namespace shell {
namespace {

// Item numbers of STR# 10135 and the names used when an item is empty.
constexpr SInt16 kExtensionsNameItem = 5;
constexpr SInt16 kAppDataNameItem = 10;
constexpr SInt16 kComponentsNameItem = 12;
constexpr SInt16 kInsideAppDataNameItem = 14;
constexpr SInt16 kInsideStructureNameItem = 15;
constexpr SInt16 kMacPluginsNameItem = 1;
constexpr SInt16 kWindowsPluginsNameItem = 2;

constexpr const char* kPluginsName = "Plugins";
constexpr const char* kCacheName = "Cache";
constexpr const char* kClientUpgradeName = "UpgradeQ7Client";
constexpr const char* kAliasSuffix = "_alias";

// Folders are made for the server's own user only: what they hold (the
// settings, exported users, plug-in caches) is nobody else's business.
constexpr UInt16 kFolderMode = 0700;

struct AppFolderState {
  AppFolderPlaces places;
  AppFolderHooks hooks;
  bool appDataChosen = false;
  bool appDataLocal = false;
  std::string appDataPosixPath;
};

AppFolderState& Folders() {
  static AppFolderState state;
  return state;
}

std::string FolderNameItem(SInt16 item, const char* fallback) {
  Str255 text{};
  GetIndString(text, kAppFolderNamesList, item);
  if (text[0] == 0) return fallback;
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string ExecutablePath() {
  if (!Folders().places.executablePath.empty()) return Folders().places.executablePath;
  std::string exe;
  if (!platform::GetExecutablePath(&exe)) return std::string();
  return exe;
}

std::string SupportRoot(AppDomain domain) {
  const AppFolderPlaces& places = Folders().places;
  if (domain == AppDomain::kLocal)
    return places.localSupportRoot.empty() ? std::string("/var/lib") : places.localSupportRoot;
  if (!places.userSupportRoot.empty()) return places.userSupportRoot;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] == '/' ? home : "") + "/.local/share";
}

bool FolderExists(const FSRef& ref) {
  bool isFolder = false;
  return FSRefExists(ref, &isFolder) == noErr && isFolder;
}

// The folder as an answer of GetAppFolder: made (its last level only) when
// asked and missing.
std::unique_ptr<VFolder> AnswerFolder(const FSRef& ref, bool create) {
  if (ref.posixPath.empty()) return nullptr;
  if (!FolderExists(ref)) {
    if (!create) return nullptr;
    FSRef parent;
    if (FSGetParentRef(ref, &parent) != noErr || !FolderExists(parent)) return nullptr;
    if (FSCreateFolderPath(ref) != noErr) return nullptr;
    IgnoreError(FSSetPermissionMode(ref, kFolderMode),
                "the folder was just made by this process under its restrictive umask");
    if (!FolderExists(ref)) return nullptr;
  }
  return std::make_unique<VFolder>(ref);
}

FSRef ChildOf(const FSRef& folder, const std::string& name) {
  FSRef child;
  if (folder.posixPath.empty() || FSMakeChildRef(folder, name, &child) != noErr) return FSRef{};
  return child;
}

FSRef ParentOf(const FSRef& ref) {
  FSRef parent;
  if (ref.posixPath.empty() || FSGetParentRef(ref, &parent) != noErr) return FSRef{};
  return parent;
}

FSRef ExecutableFolder() { return ParentOf(FSRef{ExecutablePath()}); }

FSRef FolderOfOpenFile(bool (*hook)(FSRef*)) {
  FSRef file;
  if (!hook || !hook(&file)) return FSRef{};
  return ParentOf(file);
}

FSRef RefOf(const std::unique_ptr<VFolder>& folder) {
  std::string posix;
  if (!folder || !folder->GetPosixPath(&posix)) return FSRef{};
  return FSRef{posix};
}

// A folder inside the folder of another kind, which is asked with the same
// create flag.
std::unique_ptr<VFolder> Inside(SInt32 baseKind, const std::string& name, bool create) {
  if (name.empty()) return nullptr;
  const FSRef base = RefOf(GetAppFolder(baseKind, create));
  if (base.posixPath.empty()) return nullptr;
  return AnswerFolder(ChildOf(base, name), create);
}

std::unique_ptr<VFolder> InsideProgramTree(const std::string& name, bool create) {
  const FSRef tree = ParentOf(ExecutableFolder());
  if (tree.posixPath.empty()) return nullptr;
  return AnswerFolder(ChildOf(tree, name), create);
}

}  // namespace

AppFolderPlaces& CurrentAppFolderPlaces() { return Folders().places; }
AppFolderHooks& CurrentAppFolderHooks() { return Folders().hooks; }

std::unique_ptr<VFolder> GetAppFolder(SInt32 kind, bool create) {
  switch (kind) {
    case kAppFolderExecutable: return AnswerFolder(ExecutableFolder(), create);
    case kAppFolderAboveBundle:
      return AnswerFolder(ParentOf(ParentOf(ParentOf(ExecutableFolder()))), create);
    case kAppFolderDataFile:
      return AnswerFolder(FolderOfOpenFile(Folders().hooks.dataFile), create);
    case kAppFolderStructure:
      return AnswerFolder(FolderOfOpenFile(Folders().hooks.structureFile), create);
    case kAppFolderAppData: return GetAppDataFolder(create);
    case kAppFolderExtensions:
      return InsideProgramTree(FolderNameItem(kExtensionsNameItem, "Q7 Extensions"), create);
    case kAppFolderWindowsPlugins:
      return Inside(kAppFolderStructure, FolderNameItem(kWindowsPluginsNameItem, "WinQ7X"), create);
    case kAppFolderMacPlugins:
      return Inside(kAppFolderStructure, FolderNameItem(kMacPluginsNameItem, "ZorO7Z"), create);
    case kAppFolderComponents:
      return Inside(kAppFolderExtensions, FolderNameItem(kComponentsNameItem, "Components"),
                    create);
    case kAppFolderInsideAppData:
      return Inside(kAppFolderAppData, FolderNameItem(kInsideAppDataNameItem, ""), create);
    case kAppFolderClientUpgrade: return InsideProgramTree(kClientUpgradeName, create);
    case kAppFolderStructurePlugins:
    case kAppFolderStructurePlugins2: return Inside(kAppFolderStructure, kPluginsName, create);
    case kAppFolderStructurePluginCache:
      return Inside(kAppFolderStructurePlugins2, kCacheName, create);
    case kAppFolderPlugins:
    case kAppFolderPlugins2: return InsideProgramTree(kPluginsName, create);
    case kAppFolderPluginCache: return Inside(kAppFolderPlugins2, kCacheName, create);
    case kAppFolderInsideStructure:
      return Inside(kAppFolderStructure, FolderNameItem(kInsideStructureNameItem, ""), create);
    case kAppFolderInsideStructureCache:
      return Inside(kAppFolderInsideStructure, kCacheName, create);
    default: return nullptr;
  }
}

std::string AppFolderPath(SInt32 kind) {
  const std::unique_ptr<VFolder> folder = GetAppFolder(kind, false);
  if (!folder) return std::string();
  std::string path;
  folder->GetFullPath(&path);
  if (!path.empty() && path.back() != ':') path += ':';
  return path;
}

std::unique_ptr<VFolder> FindAppSupportFolder(AppDomain domain, bool create) {
  const FSRef support{SupportRoot(domain)};
  if (!FolderExists(support)) {
    if (!create || FSCreateFolderPath(support) != noErr) return nullptr;
    IgnoreError(FSSetPermissionMode(support, kFolderMode),
                "the folder was just made by this process under its restrictive umask");
  }
  const std::string name = FolderNameItem(kAppDataNameItem, "Q7");
  const FSRef alias = ChildOf(support, name + kAliasSuffix);
  if (!alias.posixPath.empty() && FSIsAliasFile(alias)) {
    FSRef target;
    bool isFolder = false;
    if (FSResolveAliasFile(alias, &target, &isFolder) == noErr && isFolder)
      return std::make_unique<VFolder>(target);
  }
  return AnswerFolder(ChildOf(support, name), create);
}

bool IsAppDataFolderUsable(const VFolder* folder) {
  if (!folder) return false;
  std::string posix;
  if (!folder->GetPosixPath(&posix)) return false;
  const FSRef ref{posix};
  return FolderExists(ref) && FSCanWrite(ref);
}

std::unique_ptr<VFolder> GetAppDataFolder(bool create) {
  AppFolderState& state = Folders();
  if (state.appDataChosen) return std::make_unique<VFolder>(FSRef{state.appDataPosixPath});
  struct Try {
    AppDomain domain;
    bool create;
  };
  // The last two tries create the folder whatever the caller asked, so a
  // server always has somewhere to keep its files; the last is taken even
  // when it cannot be written, and the caller's writes then fail there.
  const Try tries[] = {{AppDomain::kUser, create},
                       {AppDomain::kLocal, create},
                       {AppDomain::kLocal, true},
                       {AppDomain::kUser, true}};
  std::unique_ptr<VFolder> chosen;
  AppDomain domain = AppDomain::kUser;
  for (size_t i = 0; i < std::size(tries) && !chosen; ++i) {
    std::unique_ptr<VFolder> folder = FindAppSupportFolder(tries[i].domain, tries[i].create);
    if (IsAppDataFolderUsable(folder.get()) || (i + 1 == std::size(tries) && folder)) {
      chosen = std::move(folder);
      domain = tries[i].domain;
    }
  }
  if (!chosen) return nullptr;
  std::string posix;
  if (!chosen->GetPosixPath(&posix)) return nullptr;
  state.appDataChosen = true;
  state.appDataLocal = domain == AppDomain::kLocal;
  state.appDataPosixPath = posix;
  return chosen;
}

bool IsAppDataFolderLocal() { return Folders().appDataChosen && Folders().appDataLocal; }

void DefaultFolderForFileName(const std::string& name, SInt16* volume, SInt32* dirID) {
  *volume = 0;
  *dirID = 0;
  bool relative = name.empty() || name.front() == ':';
  if (!relative) {
    relative = true;
    const SInt16 length = SInt16(std::min<size_t>(name.size(), 255));
    for (SInt16 i = SInt16(length - 1); i >= 0; --i) {
      if (CharacterByteType(name.data(), i, smSystemScript) == smLastByte) continue;
      if (name[size_t(i)] == ':') {
        relative = false;
        break;
      }
    }
  }
  if (!relative) return;
  const FSRef folder = FolderOfOpenFile(Folders().hooks.structureFile);
  if (folder.posixPath.empty() || FSGetFolderID(folder, volume, dirID) != noErr) {
    *volume = 0;
    *dirID = 0;
  }
}

OSErr GetAppFolderLocation(SInt32 kind, OSType signature, SInt16* volume, SInt32* dirID) {
  SInt32 folderKind = -1;
  switch (kind) {
    case 0:
      folderKind = signature == 'MQ7X' ? kAppFolderMacPlugins : kAppFolderWindowsPlugins;
      break;
    case 3: folderKind = kAppFolderPlugins2; break;
    case 4: folderKind = kAppFolderClientUpgrade; break;
    case 5: folderKind = kAppFolderStructurePlugins2; break;
    case 6: folderKind = kAppFolderStructurePluginCache; break;
    case 7: folderKind = kAppFolderPluginCache; break;
    case 8: folderKind = kAppFolderInsideStructure; break;
    case 9: folderKind = kAppFolderInsideStructureCache; break;
    default: return fnfErr;
  }
  const FSRef folder = RefOf(GetAppFolder(folderKind, false));
  if (folder.posixPath.empty()) return fnfErr;
  return FSGetFolderID(folder, volume, dirID);
}

void ResetAppFoldersForTests() { Folders() = AppFolderState{}; }

}  // namespace shell
