/*
 * Turns a folder kind into a place on disk, creating the folder on request. PlaceOfKind does the
 * work and calls itself for kinds that lie inside another kind; the public functions wrap its
 * answer as a folder, a colon path or a volume and folder id. Between the helpers a reference with
 * an empty path means "no such folder" and passes through each step unharmed. Places, hooks and
 * the chosen application data folder share one static state, so places must be set before that
 * folder is first asked for: afterwards the remembered choice wins.
 */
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
constexpr SInt16 kProgramTreeFilesNameItem = 16;
constexpr SInt16 kMacPluginsNameItem = 1;
constexpr SInt16 kWindowsPluginsNameItem = 2;

constexpr const char* kPluginsName = "Plugins";
constexpr const char* kCacheName = "Cache";
constexpr const char* kClientUpgradeName = "UpgradeQ7Client";
constexpr const char* kAliasSuffix = "_alias";

// Folders are made for the server's own user only: what they hold (the
// settings, exported users, plug-in caches) is nobody else's business.
constexpr UInt16 kFolderMode = 0700;

// appDataLocal and appDataPosixPath mean something only once appDataChosen is true. A path is kept
// rather than a VFolder, so that each caller can be given an object of its own.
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

// text is a Pascal string: its first byte is the length and the characters follow. It starts
// zeroed, so a list that yields nothing counts as an empty item and gives the fallback. An empty
// fallback makes an empty name, which ChildOf turns into no folder.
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
  // A relative or empty value is passed over, since the XDG convention accepts absolute paths
  // only.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] == '/' ? home : "") + "/.local/share";
}

// A plain file at that path counts as no folder.
bool FolderExists(const FSRef& ref) {
  bool isFolder = false;
  return FSRefExists(ref, &isFolder) == noErr && isFolder;
}

// An empty folder or name gives an empty reference, as does a failed call. Callers can therefore
// nest ChildOf and ParentOf and test just the final result.
FSRef ChildOf(const FSRef& folder, const std::string& name) {
  FSRef child;
  if (folder.posixPath.empty() || name.empty() || FSMakeChildRef(folder, name, &child) != noErr)
    return FSRef{};
  return child;
}

FSRef ParentOf(const FSRef& ref) {
  FSRef parent;
  if (ref.posixPath.empty() || FSGetParentRef(ref, &parent) != noErr) return FSRef{};
  return parent;
}

FSRef ExecutableFolder() {
  const std::string exe = ExecutablePath();
  return exe.empty() ? FSRef{} : ParentOf(FSRef{exe});
}

// The hook is asked at each call and nothing is kept, so the answer follows the database that is
// open now. A hook that is not installed and one that answers false look the same to the caller.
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

// The folder at ref when it exists; with create, its last level is made when
// missing. An empty reference when neither.
FSRef ExistingOrMade(const FSRef& ref, bool create) {
  if (ref.posixPath.empty()) return FSRef{};
  if (FolderExists(ref)) return ref;
  // The parent must already exist, which limits creation to one level: for a missing gone/deeper
  // nothing is made when gone is missing too.
  if (!create || !FolderExists(ParentOf(ref)) || FSCreateFolderPath(ref) != noErr) return FSRef{};
  IgnoreError(FSSetPermissionMode(ref, kFolderMode),
              "the folder was just made by this process under its restrictive umask");
  return FolderExists(ref) ? ref : FSRef{};
}

// Where the folder of a kind is. With check, only when it exists (or was made
// on create) at every level; without, where it would be, found from what
// exists below it. Kinds built on another kind ask for that kind first.
FSRef PlaceOfKind(SInt32 kind, bool create, bool check) {
  // Decides the last step for a place: with check it must exist or be made, without check it
  // passes through untouched.
  const auto settle = [&](const FSRef& ref) { return check ? ExistingOrMade(ref, create) : ref; };
  // The base is asked for with the same flags, so folders are made from the outside in. With
  // create, kind 20 first makes Plugins beside the structure and then Cache inside it; if the base
  // fails, nothing is tried below it.
  const auto inside = [&](SInt32 baseKind, const std::string& name) {
    const FSRef base = PlaceOfKind(baseKind, create, check);
    return base.posixPath.empty() ? FSRef{} : settle(ChildOf(base, name));
  };
  // The tree is the parent of the executable's folder: x/y/tree/app/q7server gives x/y/tree, and
  // the name is looked for there.
  const auto inTree = [&](const std::string& name) {
    return settle(ChildOf(ParentOf(ExecutableFolder()), name));
  };
  switch (kind) {
    case kAppFolderExecutable: return settle(ExecutableFolder());
    case kAppFolderAboveBundle: return settle(ParentOf(ParentOf(ParentOf(ExecutableFolder()))));
    case kAppFolderDataFile: return settle(FolderOfOpenFile(Folders().hooks.dataFile));
    case kAppFolderStructure: return settle(FolderOfOpenFile(Folders().hooks.structureFile));
    // The check flag plays no part here, because GetAppDataFolder does its own choosing and may
    // create a folder even when create is false.
    case kAppFolderAppData: return RefOf(GetAppDataFolder(create));
    case kAppFolderExtensions: return inTree(FolderNameItem(kExtensionsNameItem, "Q7 Extensions"));
    case kAppFolderWindowsPlugins:
      return inside(kAppFolderStructure, FolderNameItem(kWindowsPluginsNameItem, "WinQ7X"));
    case kAppFolderMacPlugins:
      return inside(kAppFolderStructure, FolderNameItem(kMacPluginsNameItem, "ZorO7Z"));
    case kAppFolderComponents:
      return inside(kAppFolderExtensions, FolderNameItem(kComponentsNameItem, "Components"));
    case kAppFolderInsideAppData:
      // The empty fallback means that this kind has no place until the string list names one;
      // kinds 24 and 26 work the same way.
      return inside(kAppFolderAppData, FolderNameItem(kInsideAppDataNameItem, ""));
    case kAppFolderClientUpgrade: return inTree(kClientUpgradeName);
    case kAppFolderStructurePlugins:
    case kAppFolderStructurePlugins2: return inside(kAppFolderStructure, kPluginsName);
    case kAppFolderStructurePluginCache: return inside(kAppFolderStructurePlugins2, kCacheName);
    case kAppFolderPlugins:
    case kAppFolderPlugins2: return inTree(kPluginsName);
    case kAppFolderPluginCache: return inside(kAppFolderPlugins2, kCacheName);
    case kAppFolderInsideStructure:
      return inside(kAppFolderStructure, FolderNameItem(kInsideStructureNameItem, ""));
    case kAppFolderInsideStructureCache: return inside(kAppFolderInsideStructure, kCacheName);
    case kAppFolderProgramTreeFiles: return inTree(FolderNameItem(kProgramTreeFilesNameItem, ""));
    default: return FSRef{};
  }
}

}  // namespace

AppFolderPlaces& CurrentAppFolderPlaces() { return Folders().places; }
AppFolderHooks& CurrentAppFolderHooks() { return Folders().hooks; }

std::unique_ptr<VFolder> GetAppFolder(SInt32 kind, bool create) {
  const FSRef place = PlaceOfKind(kind, create, true);
  if (place.posixPath.empty()) return nullptr;
  return std::make_unique<VFolder>(place);
}

FSRef AppFolderPlace(SInt32 kind) { return PlaceOfKind(kind, false, false); }

std::string AppFolderPath(SInt32 kind) {
  const std::unique_ptr<VFolder> folder = GetAppFolder(kind, false);
  if (!folder) return std::string();
  std::string path;
  folder->GetFullPath(&path);
  // The colon is added only when missing, so the path never gains a second one here.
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
  // The link is tried before the folder of the plain name, so "Q7_alias" wins over an existing
  // "Q7". A link that cannot be resolved or leads to a file is passed over, and the plain folder
  // is used.
  const FSRef alias = ChildOf(support, name + kAliasSuffix);
  if (!alias.posixPath.empty() && FSIsAliasFile(alias)) {
    FSRef target;
    bool isFolder = false;
    if (FSResolveAliasFile(alias, &target, &isFolder) == noErr && isFolder)
      return std::make_unique<VFolder>(target);
  }
  const FSRef folder = ExistingOrMade(ChildOf(support, name), create);
  if (folder.posixPath.empty()) return nullptr;
  return std::make_unique<VFolder>(folder);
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
  // After the first success the remembered path is returned without a new look at the disk, and
  // create no longer has an effect.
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
    // With create false and neither folder present, the first two tries find nothing and the third
    // makes the local one. If that fails or cannot be written, the fourth accepts the user's
    // folder without the usability test.
    if (IsAppDataFolderUsable(folder.get()) || (i + 1 == std::size(tries) && folder)) {
      chosen = std::move(folder);
      domain = tries[i].domain;
    }
  }
  if (!chosen) return nullptr;
  std::string posix;
  if (!chosen->GetPosixPath(&posix)) return nullptr;
  // The choice is recorded only once its path is known; an earlier return leaves it open, and the
  // next call goes through the tries again.
  state.appDataChosen = true;
  state.appDataLocal = domain == AppDomain::kLocal;
  state.appDataPosixPath = posix;
  return chosen;
}

// Also false while no folder has been chosen yet.
bool IsAppDataFolderLocal() { return Folders().appDataChosen && Folders().appDataLocal; }

void DefaultFolderForFileName(const std::string& name, SInt16* volume, SInt32* dirID) {
  *volume = 0;
  *dirID = 0;
  bool relative = name.empty() || name.front() == ':';
  if (!relative) {
    // The name counts as relative until a true ':' is found. The scan covers at most the first 255
    // bytes, the length limit of a Pascal string.
    relative = true;
    const SInt16 length = SInt16(std::min<size_t>(name.size(), 255));
    for (SInt16 i = SInt16(length - 1); i >= 0; --i) {
      // The second byte of a double-byte character can have the value of ':' without being a
      // separator. In such a script the ':' in "\x81:Notes" is skipped and the name stays
      // relative.
      if (CharacterByteType(name.data(), i, smSystemScript) == smLastByte) continue;
      if (name[size_t(i)] == ':') {
        relative = false;
        break;
      }
    }
  }
  if (!relative) return;
  const FSRef folder = FolderOfOpenFile(Folders().hooks.structureFile);
  // Both outputs are zeroed again on failure, so the caller never gets half of a pair.
  if (folder.posixPath.empty() || FSGetFolderID(folder, volume, dirID) != noErr) {
    *volume = 0;
    *dirID = 0;
  }
}

OSErr GetAppFolderLocationRef(SInt32 kind, OSType signature, FSRef* folder) {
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
    // Unlisted codes, 1 and 2 among them, return before the output is written. A listed code whose
    // folder is missing gives the same error but leaves an empty reference.
    default: return fnfErr;
  }
  *folder = RefOf(GetAppFolder(folderKind, false));
  return folder->posixPath.empty() ? OSErr(fnfErr) : OSErr(noErr);
}

OSErr GetAppFolderLocation(SInt32 kind, OSType signature, SInt16* volume, SInt32* dirID) {
  FSRef folder;
  const OSErr err = GetAppFolderLocationRef(kind, signature, &folder);
  // On an error from the lookup, volume and dirID keep the values the caller had in them.
  if (err != noErr) return err;
  return FSGetFolderID(folder, volume, dirID);
}

// Replaces the whole state, hooks included, so a test that needs a database must install its hooks
// again afterwards.
void ResetAppFoldersForTests() { Folders() = AppFolderState{}; }

}  // namespace shell
