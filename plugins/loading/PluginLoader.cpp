// The loader keeps the plug-in's resource file open from the moment its
// descriptor is read until it is refused (closed again) or released with
// the others at unloading. Resources are read only within their bytes: a
// damaged 'QBNX', 'Q7ID' or 'CPEL' refuses what it describes with a log
// line, never reads past its end.
#include "plugins/loading/PluginLoader.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "framework/system/SortOrder.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/PluginRoutines.h"
#include "platform/CodeLibraries.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "plugins/loading/BuiltInEntries.h"
#include "plugins/loading/PluginTable.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/PluginTrust.h"

namespace plugins {

namespace {

constexpr SInt16 kErrorCodeTexts = 90;
constexpr SInt16 kMissingChartCommands = 79;
constexpr SInt16 kFirstLineDuplicate = 1;
constexpr SInt16 kFirstLineLoadFailed = 100;
constexpr size_t kPluginListEntry = 64;
// The name field takes bytes 0 to 61 of an entry: a length byte and at most 61 characters, which
// is how ReadPluginList derives its limit.
constexpr size_t kPluginListFileAt = 62;
// 4 bytes of type, 3 of extension and 33 of name make the 40.
constexpr Size kFileTypeRecord = 40;
constexpr const char* kEntryName = "QsevenPack";

// The names stand index for index beside the language's structureVariants: ReadPluginList fills
// both together and ReleasePlugins empties both.
struct LoaderState {
  std::vector<std::string> listNames;
};
LoaderState& Loader() {
  static LoaderState state;
  return state;
}

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A Pascal string counts its characters in one byte, so text beyond 255 bytes is cut.
void ToPascal(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The fallback depends on which file is current at the moment of the call.
SInt16 ApplicationFile() {
  const SInt16 file = shell::AppGlobals().applicationResFile;
  return file > 0 ? file : CurResFile();
}

// A resource's bytes as a string view of the handle; empty for none.
std::string_view Bytes(Handle h) {
  // The view owns nothing and points into the handle's block, so it must be used before that block
  // can move or be released.
  if (!h || !*h) return {};
  return std::string_view(*h, size_t(GetHandleSize(h)));
}

// 'Q7ID' id of the current file: the version after its name; false when
// missing or too short.
bool ReadVersion(SInt16 id, SInt16* version) {
  const std::string_view bytes = Bytes(Get1Resource('Q7ID', id));
  // A length byte, the name and two version bytes must fit. With a name of 5 characters the
  // version sits at offsets 6 and 7, so 8 bytes are needed.
  if (bytes.empty() || bytes.size() < size_t(UInt8(bytes[0])) + 3) return false;
  *version = SInt16(
      platform::ReadBE16(reinterpret_cast<const UInt8*>(bytes.data()) + UInt8(bytes[0]) + 1));
  return true;
}

// The signature is the first two bytes of 'Q7SG' 0. CheckPluginCompatibility uses it as the id of
// the 'Q7ID' to look up.
bool ReadSignature(SInt16* signature) {
  const std::string_view bytes = Bytes(Get1Resource('Q7SG', 0));
  if (bytes.size() < 2) return false;
  *signature = SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(bytes.data())));
  return true;
}

// The registration of a built-in module over the application's own
// command-name list; false when the list is required and missing.
bool RegisterBuiltIn(const char* name, SInt16 id, SInt16 entryKind, bool inUse, bool themes,
                     bool required) {
  // Get1Resource searches the current file only, so the application's file has to be current
  // first. It is left current; LoadPlugins restores the caller's file at its end.
  UseResFile(ApplicationFile());
  const bool hasList = Get1Resource('STR#', id) != nullptr;
  // The test comes before RegisterPlugin, so a required module without its list leaves no entry
  // behind.
  if (!hasList && required) return false;
  Str255 pascal;
  ToPascal(name, pascal);
  PluginRegistration r;
  r.name = pascal;
  r.pluginId = id;
  r.namesListId = id;
  r.entryKind = entryKind;
  // The module's code, when app/ gave it (BuiltInEntries.h); without it the
  // registration is made without an entry, as the name-only one is, so its
  // commands tokenize and refuse to run.
  r.entry = BuiltInEntry(id);
  const SInt16 number = RegisterPlugin(r);
  if (number <= 0) return false;
  PluginEntry* entry = PluginAt(number);
  entry->inUse = inUse ? 1 : 0;
  // Set after the registration to override what that stored. LoadPlugin leaves this field alone,
  // and the tests expect 1 for bundles and 0 for built-ins.
  entry->lowMemoryExempt = 0;
  if (hasList) {
    // Command n of the module is routine firstRoutine + n, counted from 1: command 13 of the chart
    // module is at firstRoutine + 13.
    const SInt16 first = entry->firstRoutine;
    (void)RegisterPluginCommands(number, id);
    if (themes) BuildPluginThemes(number, first);
  }
  return true;
}

void LogRefusal(const FSRef& item, const std::string& why) {
  platform::Logf(platform::LogLevel::kWarning, "plug-in %s is not loaded: %s",
                 item.posixPath.c_str(), why.c_str());
}

// The plug-in's code: its bundle's shared object and entry.
bool LoadCode(const FSRef& bundle, PluginRegistration* r, std::string* why, OSErr* error) {
  // The registration is written only once both the library and its entry point are found. Each
  // failure sets the log reason and the error code for the caller's dialog, and leaves no library
  // loaded.
  OSType type = 0;
  OSType creator = 0;
  if (!platform::GetBundlePackageInfo(bundle.posixPath, &type, &creator) ||
      (type != 'Q7CB' && type != 'BNDL')) {
    *why = "its package type is neither 'Q7CB' nor 'BNDL'";
    *error = paramErr;
    return false;
  }
  void* library = platform::LoadCodeLibrary(platform::BundleExecutablePath(bundle.posixPath));
  if (!library) {
    *why = "its shared object cannot be loaded";
    *error = fnfErr;
    return false;
  }
  auto entry =
      reinterpret_cast<PluginEntryPoint>(platform::FindCodeSymbol(library, kEntryName, true));
  if (!entry) {
    (void)platform::UnloadCodeLibrary(library);
    *why = std::string("it exports no ") + kEntryName;
    *error = fnfErr;
    return false;
  }
  // The library now belongs to the registration: LoadPlugin unloads it if the table refuses the
  // entry, otherwise ReleasePlugins does.
  r->connection = library;
  r->entry = entry;
  r->entryKind = kEntryBundle;
  return true;
}

// Decides whether a duplicate ends its folder's walk. Kinds 0 and 3 belong together, as do 1 and
// 5, so 5 against 3 is false; a kind outside these four matches nothing, not even itself.
bool SameFamily(SInt16 a, SInt16 b) {
  const auto low = [](SInt16 k) { return k == 0 || k == 3; };
  const auto high = [](SInt16 k) { return k == 1 || k == 5; };
  return (low(a) && low(b)) || (high(a) && high(b));
}

// Adds the plug-in's 'ExtW' file types to the file-type table, in the
// application's own record form (language/commands/DocumentDialogs.h): 40
// bytes, the type, three characters of extension, a zero-terminated name.
void AddPluginFileTypes() {
  const SInt16 count = Count1Resources('ExtW');
  for (SInt16 i = 1; i <= count; ++i) {
    const std::string_view bytes = Bytes(Get1IndResource('ExtW', i));
    // Only whole records are taken: 95 bytes give those at 0 and 40, and the 15 bytes left over
    // are ignored.
    for (size_t at = 0; at + size_t(kFileTypeRecord) <= bytes.size(); at += kFileTypeRecord) {
      const auto* record = reinterpret_cast<const UInt8*>(bytes.data() + at);
      // The name starts at offset 7 and 32 bytes of it are copied, up to offset 38. The 33rd byte
      // of the buffer stays zero, so the name is terminated even when the record's own is not.
      char name[33] = {0};
      std::memcpy(name, record + 7, sizeof name - 1);
      (void)language::commands::AddFileType(platform::ReadBE32(record),
                                            reinterpret_cast<const char*>(record + 4), name);
    }
  }
}

// The entry's access group from the structure's 'grac' of its id (its
// first int32), when the structure has one; the resource is let go after.
void ReadAccessGroup(PluginEntry* entry) {
  const SInt16 id = entry->pluginId;
  const std::string_view group = Bytes(GetPseudoResource('grac', id, false));
  // A missing or shorter resource leaves the entry's group as it was.
  if (group.size() >= 4)
    entry->accessGroup = SInt32(platform::ReadBE32(reinterpret_cast<const UInt8*>(group.data())));
  // This comes after the value is taken, because the view above points into the resource's own
  // memory.
  if (Handle h = GetLoadedPseudoResource('grac', id)) MakePseudoResourcePurgeable(h);
}

}  // namespace

void ReloadPluginGroup(SInt16 pluginId) {
  // The whole table is searched rather than stopping at the first match, since ids from
  // kFirstSharedPluginId up may occur more than once.
  for (SInt16 n = 1; n <= CountPlugins(); ++n)
    if (PluginEntry* entry = PluginAt(n); entry != nullptr && entry->pluginId == pluginId)
      ReadAccessGroup(entry);
}

const std::vector<std::string>& PluginListNames() { return Loader().listNames; }

// Has to run before LoadPlugins: LoadPlugin only fills in slots that already exist here. Both
// lists are emptied first, so a missing or too short 'CPEL' leaves no names from an earlier
// structure.
void ReadPluginList() {
  auto& variants = language::PluginRoutineTables().structureVariants;
  variants.clear();
  Loader().listNames.clear();
  const std::string_view bytes = Bytes(Get1PseudoResource('CPEL', 0));
  if (bytes.size() < 4) return;
  const SInt32 count = SInt32(platform::ReadBE32(reinterpret_cast<const UInt8*>(bytes.data())));
  // The stored count is compared with what the bytes can hold. In 132 bytes two entries fit, so a
  // count of 9 reads 2 and a count of -1 reads none.
  const size_t fits = (bytes.size() - 4) / kPluginListEntry;
  if (count < 0 || size_t(count) > fits)
    platform::Logf(platform::LogLevel::kWarning,
                   "the structure's plug-in list says %d entries and holds %d: %d are read",
                   int(count), int(fits), int(std::min<size_t>(fits, size_t(std::max(count, 0)))));
  const size_t read = std::min<size_t>(fits, size_t(std::max(count, 0)));
  for (size_t i = 0; i < read; ++i) {
    const auto* entry = reinterpret_cast<const UInt8*>(bytes.data() + 4 + i * kPluginListEntry);
    // The length byte may claim more than its field holds; 200 is cut to 61, which keeps the read
    // inside this entry.
    const size_t length = std::min<size_t>(entry[0], kPluginListFileAt - 1);
    Loader().listNames.emplace_back(reinterpret_cast<const char*>(entry + 1), length);
    // One slot is pushed for each name, so that index i means the same plug-in in both lists.
    variants.push_back(-1);
  }
}

// Each side keeps a 'Q7ID' under its own signature with its own version, and may keep one under
// the other's signature with the lowest version it accepts. Take an application of signature 1,
// version 8, that accepts signature 2 from version 3: a plug-in at version 2 gives -2, and one at
// version 3 that asks for application version 9 gives -3.
SInt16 CheckPluginCompatibility(SInt16 applicationFile, SInt16 pluginFile) {
  const SInt16 saved = CurResFile();
  SInt16 result = 0;
  SInt16 appSignature = 0;
  SInt16 appVersion = 0;
  SInt16 plSignature = 0;
  SInt16 plVersion = 0;
  SInt16 wanted = 0;
  UseResFile(applicationFile);
  if (!ReadSignature(&appSignature) || !ReadVersion(appSignature, &appVersion)) {
    result = -4;
  } else {
    UseResFile(pluginFile);
    if (!ReadSignature(&plSignature) || !ReadVersion(plSignature, &plVersion)) {
      result = -5;
    } else {
      UseResFile(applicationFile);
      // Equal signatures are tested first, because the lookup would then find the application's
      // own version and take it for a minimum.
      if (plSignature == appSignature || !ReadVersion(plSignature, &wanted)) {
        result = -1;
      } else if (plVersion < wanted) {
        result = -2;
      } else {
        UseResFile(pluginFile);
        if (!ReadVersion(appSignature, &wanted)) {
          // The error belongs to the lookup just made and is read before UseResFile below can
          // replace it. A plug-in without this record sets no minimum, so resNotFound counts as
          // compatible.
          const OSErr err = ResError();
          result = err == resNotFound ? 0 : err;
        } else {
          result = appVersion < wanted ? -3 : 0;
        }
      }
    }
  }
  UseResFile(saved);
  return result;
}

// The checks go from cheap to costly: item, trust, resources, compatibility, duplicates, and only
// then the code. A candidate refused earlier thus never has its shared object loaded. From the
// opening of the resource file on, every path restores the caller's current file.
LoadOutcome LoadPlugin(const FSRef& item, const FSRef& folder, SInt16 kind) {
  bool isFolder = false;
  FSCatalogInfo info;
  if (FSRefExists(item, &isFolder) != noErr) return LoadOutcome::kNotLoaded;
  if (!isFolder) {
    // A plain file is code for another platform: only bundles load.
    if (FSGetCatalogInfo(item, &info) == noErr && info.fileType == 'Q7CB')
      LogRefusal(item, "a plug-in file that is no bundle is code for another platform");
    return LoadOutcome::kNotLoaded;
  }
  OSType packageType = 0;
  OSType creator = 0;
  if (!platform::GetBundlePackageInfo(item.posixPath, &packageType, &creator)) {
    LogRefusal(item, "it is a folder without Contents, no bundle");
    return LoadOutcome::kNotLoaded;
  }
  // Stands before the bundle's resource file is opened and its code is loaded, and must stay
  // there.
  if (!shell::IsTrustedPluginItem(item, folder, true, "plug-in")) return LoadOutcome::kNotLoaded;
  std::string base = LastComponent(item.posixPath);
  // "Sum.bundle" becomes "Sum". A name that is just ".bundle" is kept, since cutting it would
  // leave an empty base.
  if (base.size() > 7 && base.compare(base.size() - 7, 7, ".bundle") == 0)
    base.resize(base.size() - 7);
  const std::string resourcePath = item.posixPath + "/Contents/Resources/" + base + ".rsrc";
  // Taken before the opening, which can itself change the current file.
  const SInt16 saved = CurResFile();
  const SInt16 file = platform::OpenResFileAtPath(resourcePath, fsRdPerm);
  if (file <= 0) {
    LogRefusal(item, "it has no resource file Contents/Resources/" + base + ".rsrc");
    UseResFile(saved);
    return LoadOutcome::kNotLoaded;
  }
  PluginRegistration r;
  Str255 name = {0};
  std::string why;
  OSErr loadError = noErr;
  LoadOutcome outcome = LoadOutcome::kNotLoaded;
  const auto refuse = [&](const std::string& reason) {
    LogRefusal(item, reason);
    return LoadOutcome::kNotLoaded;
  };
  // The loop runs once; it lets each refusal break to the shared ending, which closes the file
  // unless the plug-in was loaded.
  do {
    UseResFile(file);
    // Fetched by index because the id is not known yet: the descriptor's resource id is the
    // plug-in's id, and its resource name the plug-in's name.
    Handle descriptor = Get1IndResource('QBNX', 1);
    if (!descriptor) {
      outcome = refuse("it has no 'QBNX' descriptor");
      break;
    }
    // The names list id is read from offsets 8 and 9, hence the 10 bytes.
    if (GetHandleSize(descriptor) < 10) {
      outcome = refuse("its 'QBNX' descriptor is damaged (shorter than 10 bytes)");
      break;
    }
    SInt16 id = 0;
    ResType type = 0;
    GetResInfo(descriptor, &id, &type, name);
    r.pluginId = id;
    r.namesListId = SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*descriptor) + 8));
    // An unnamed descriptor borrows the first theme's name, which follows the two-byte count in
    // 'THM#'. The length byte is copied with it, at most 256 bytes, which a Str255 holds. If the
    // bytes do not reach that far, the name stays empty.
    if (name[0] == 0) {
      const std::string_view themes = Bytes(Get1Resource('THM#', id));
      if (themes.size() >= 3 && themes.size() >= 3 + size_t(UInt8(themes[2])))
        std::memcpy(name, themes.data() + 2, size_t(UInt8(themes[2])) + 1);
    }
    if (!Get1Resource('STR#', r.namesListId)) {
      outcome = refuse("it has no command names ('STR#' " + std::to_string(r.namesListId) + ")");
      break;
    }
    const SInt16 compatible = CheckPluginCompatibility(ApplicationFile(), file);
    if (compatible != 0 && compatible != -5) {
      outcome = refuse("it does not suit this application (compatibility " +
                       std::to_string(compatible) + ")");
      break;
    }
    bool skip = false;
    bool duplicate = false;
    // Below kFirstSharedPluginId the id identifies a plug-in, from there on its name. The first
    // match decides. With id 14000 twice: kind 0 then 3 is skipped, 3 then 0 is kAlreadyLoaded,
    // and 5 then 3 is refused while loading goes on. Built-in entries are in the table too and
    // count as matches.
    for (const PluginEntry& other : PluginTable().entries) {
      if (id < kFirstSharedPluginId && other.pluginId == id && other.loadKind < kind) {
        skip = true;
        break;
      }
      const bool same = id < kFirstSharedPluginId
                            ? other.pluginId == id
                            : other.pluginId >= kFirstSharedPluginId &&
                                  CompareVariableNames(other.name, name) == kCompareEqual;
      if (same) {
        duplicate = true;
        if (SameFamily(other.loadKind, kind)) outcome = LoadOutcome::kAlreadyLoaded;
        break;
      }
    }
    if (skip) {
      outcome = LoadOutcome::kSkipped;
      break;
    }
    // Only a duplicate within the same family is shown to the user as well as logged.
    if (duplicate) {
      LogRefusal(item, "a plug-in with its " +
                           std::string(id < kFirstSharedPluginId ? "id " + std::to_string(id)
                                                                 : "name " + Text(name)) +
                           " is loaded already");
      if (outcome == LoadOutcome::kAlreadyLoaded)
        shell::ShowFileErrorMessage(kFirstLineDuplicate, kErrDuplicatePlugin, name);
      else
        outcome = LoadOutcome::kNotLoaded;
      break;
    }
    if (!LoadCode(item, &r, &why, &loadError)) {
      outcome = refuse(why);
      Str255 fileName;
      ToPascal(LastComponent(item.posixPath), fileName);
      shell::ShowFileErrorMessage(kFirstLineLoadFailed, loadError, fileName);
      break;
    }
    r.name = name;
    r.fileSpec = item;
    r.resourceFile = file;
    r.loadKind = kind;
    const SInt16 number = RegisterPlugin(r);
    // No table entry owns the library yet, so it is unloaded here; the resource file is closed by
    // the shared ending.
    if (number <= 0) {
      (void)platform::UnloadCodeLibrary(r.connection);
      outcome = refuse("the plug-in table cannot grow");
      break;
    }
    PluginEntry* entry = PluginAt(number);
    if (id < kFirstSharedPluginId) ReadAccessGroup(entry);
    entry->inUse = 1;
    // Made current again because AddPluginFileTypes, further down, finds its 'ExtW' resources in
    // the current file only.
    UseResFile(file);
    (void)RegisterPluginCommands(number, r.namesListId);
    BuildPluginThemes(number, entry->firstRoutine);
    auto& variants = language::PluginRoutineTables().structureVariants;
    // Every listed name that matches takes this file, not just the first, and names compare as the
    // language does, so "sum" matches "Sum".
    for (size_t i = 0; i < variants.size() && i < Loader().listNames.size(); ++i) {
      Str255 listed;
      ToPascal(Loader().listNames[i], listed);
      if (CompareVariableNames(listed, name) == kCompareEqual) variants[i] = file;
    }
    AddPluginFileTypes();
    PluginTable().lastResourceFile = file;
    platform::Logf(platform::LogLevel::kInfo, "plug-in %s (%s, id %d) is loaded",
                   Text(name).c_str(), item.posixPath.c_str(), int(id));
    outcome = LoadOutcome::kLoaded;
  } while (false);
  // A loaded plug-in's file stays open; its entry holds the reference and ReleasePlugins closes
  // it.
  if (outcome != LoadOutcome::kLoaded) CloseResFile(file);
  UseResFile(saved);
  return outcome;
}

// False means only that a duplicate ended the walk. A missing or distrusted folder gives true, so
// the remaining folders are still tried.
bool LoadPluginsInFolder(const FSRef& folder, SInt16 kind) {
  bool isFolder = false;
  if (folder.posixPath.empty() || FSRefExists(folder, &isFolder) != noErr || !isFolder) return true;
  if (!shell::IsTrustedPluginItem(folder, FSRef{}, false, "the plug-in folder")) return true;
  FSRef item;
  // Items are counted from 1, and the first error from FSGetFolderItem ends the walk.
  for (SInt32 i = 1; FSGetFolderItem(folder, i, &item) == noErr; ++i)
    if (LoadPlugin(item, folder, kind) == LoadOutcome::kAlreadyLoaded) return false;
  return true;
}

OSErr LoadPlugins() {
  const SInt16 saved = CurResFile();
  // The starting value before any plug-in loads; LoadPlugin replaces it with the file of each one
  // it loads.
  PluginTable().lastResourceFile = ApplicationFile();
  PluginTable().freeProcedure = nullptr;
  OSErr err = noErr;
  if (!RegisterBuiltIn("Q7 Chart", kChartPluginId, kEntryBuiltIn, true, true, true)) {
    Str255 none = {0};
    PluginAlert(kErrorCodeTexts, kMissingChartCommands, none);
    err = resNotFound;
  }
  // Neither module requires its command list, so a false here means the table took no entry, hence
  // memFullErr.
  if (err == noErr && (!RegisterBuiltIn("Q7 Name-Only Commands", kNameOnlyPluginId, kEntryNameOnly,
                                        false, true, false) ||
                       !RegisterBuiltIn("Q7 Quick Report", kQuickReportPluginId, kEntryBuiltIn,
                                        true, false, false)))
    err = memFullErr;
  // Does nothing once err is set, so the first error is the one returned and the calls below need
  // no test of their own.
  const auto walk = [&err](const FSRef& folder, SInt16 kind) {
    if (err == noErr && !LoadPluginsInFolder(folder, kind)) err = kErrDuplicatePlugin;
  };
  FSRef folder;
  // The order of folders matters to the duplicate rule: kind 0 is walked before kind 3, so a
  // plug-in beside the structure makes the application's one of the same id be skipped quietly.
  if (err == noErr && shell::DatabasePluginsAllowed()) {
    if (shell::GetAppFolderLocationRef(kLoadKindStructurePlugins, 0, &folder) == noErr)
      walk(folder, kLoadKindStructurePlugins);
    const FSRef structureFolder = shell::AppFolderPlace(shell::kAppFolderStructure);
    const FSRef applicationFolder = shell::AppFolderPlace(shell::kAppFolderExecutable);
    // When structure and application share a folder, the named folder is not walked.
    if (structureFolder.posixPath != applicationFolder.posixPath &&
        shell::GetAppFolderLocationRef(kLoadKindStructureNamed, 'MQ7X', &folder) == noErr)
      walk(folder, kLoadKindStructureNamed);
  }
  if (shell::GetAppFolderLocationRef(kLoadKindApplication, 0, &folder) == noErr)
    walk(folder, kLoadKindApplication);
  // Walked with the same kind as the application's folder, so a plug-in present in both ends the
  // loading with kErrDuplicatePlugin.
  walk(shell::TrustedPluginFolder(), kLoadKindApplication);
  UseResFile(saved);
  language::PluginRoutineTables().routines.shrink_to_fit();
  return err;
}

// Built-in entries have neither library nor resource file and pass through untouched. A library
// that fails to unload is logged, and its file is closed all the same.
void ReleasePlugins() {
  for (PluginEntry& entry : PluginTable().entries) {
    if (entry.connection && !platform::UnloadCodeLibrary(entry.connection))
      platform::Logf(platform::LogLevel::kWarning, "plug-in %s did not unload",
                     entry.fileSpec.posixPath.c_str());
    if (entry.resourceFile > 0) CloseResFile(entry.resourceFile);
  }
  // Only after the loop, which reads the libraries and file numbers from these tables.
  ClearPluginTables();
  Loader().listNames.clear();
  // The slots hold numbers of resource files that are now closed, so they must not outlive the
  // release.
  language::PluginRoutineTables().structureVariants.clear();
}

}  // namespace plugins
