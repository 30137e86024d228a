/*
 * Answers folder locations as text, from the system's folder lookup, the application's folder
 * objects or the command path resolver. Selector commands check the number against a table, look
 * the folder up and turn it into a path, with an empty string standing for failure throughout. The
 * std::string builders do the work; the StringPtr versions wrap them and pass the result through
 * SfToPString. The web folder also depends on hooks kept in one shared object, which have to be
 * installed before a web root can count.
 */
#include "language/commands/FolderLocationCommands.h"

#include <cstring>
#include <memory>
#include <string>

#include "framework/system/PathConversions.h"
#include "framework/system/VFolder.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/core/CommandDispatcher.h"
#include "platform/Files.h"
#include "platform/VolumeFolderIds.h"
#include "shell/AppFolders.h"

namespace language::commands {

namespace {

// A system folder selector: the folder type, its domain and whether a
// missing folder is made.
struct SfSystemFolderEntry {
  OSType type;
  SInt16 domain;
  bool create;
};

// The array index is the selector a method passes, so an entry inserted or removed in the middle
// changes the meaning of the later numbers. Selectors 8 and 9 give the same folder.
constexpr SfSystemFolderEntry kSfSystemFolders[] = {
    {kSystemFolderType, kLocalDomain, false},       // 0
    {kFontsFolderType, kLocalDomain, false},        // 1
    {kPreferencesFolderType, kLocalDomain, true},   // 2
    {kPreferencesFolderType, kUserDomain, true},    // 3
    {kStartupFolderType, kLocalDomain, true},       // 4
    {kStartupFolderType, kUserDomain, true},        // 5
    {kShutdownFolderType, kLocalDomain, true},      // 6
    {kShutdownFolderType, kUserDomain, true},       // 7
    {kAppleMenuFolderType, kLocalDomain, false},    // 8
    {kAppleMenuFolderType, kLocalDomain, false},    // 9
    {kExtensionFolderType, kLocalDomain, false},    // 10
    {kControlPanelFolderType, kLocalDomain, false}  // 11
};

// An application folder selector: the folder kind, whether it is always
// made, and whether its path is the POSIX one.
struct SfAppFolderEntry {
  // A negative kind marks a selector without a folder.
  SInt32 kind;
  bool alwaysCreate;
  bool posixForm;
};

// Indexed by selector as well. The empty entry at 3 keeps 4 and 5 in place; these two name the
// same folder and differ only in the form of the path.
constexpr SfAppFolderEntry kSfAppFolders[] = {
    {shell::kAppFolderAppData, false, false},          // 0
    {shell::kAppFolderProgramTreeFiles, true, false},  // 1
    {shell::kAppFolderInsideStructure, true, false},   // 2
    {-1, false, false},                                // 3: none
    {shell::kAppFolderStructure, false, false},        // 4
    {shell::kAppFolderStructure, false, true},         // 5
};

// The buffer must have room for 256 bytes, the length byte and up to 255 characters. The length is
// cleared first, so text of 256 characters or more leaves an empty string and not a shortened
// path.
void SfToPString(const std::string& text, StringPtr out) {
  out[0] = 0;
  if (text.size() > 255) return;
  out[0] = UInt8(text.size());
  if (!text.empty()) std::memcpy(out + 1, text.data(), text.size());
}

std::string SfWellKnownFolderPath(SInt16 domain, OSType type, bool create) {
  FSRef folder;
  if (FSFindFolder(domain, type, create, &folder) != noErr) return std::string();
  return FolderPathText(folder);
}

// The folder object lives only for this call. The POSIX form gains a '/' when it lacks one, so
// "/a/db" becomes "/a/db/" and "/" stays as it is; the colon form is passed on just as GetFullPath
// gives it.
std::string SfAppFolderText(SInt32 kind, bool create, bool posixForm) {
  const std::unique_ptr<VFolder> folder = shell::GetAppFolder(kind, create);
  if (!folder) return std::string();
  std::string path;
  if (posixForm) {
    if (!folder->GetPosixPath(&path) || path.empty()) return std::string();
    if (path.back() != '/') path += '/';
    return path;
  }
  folder->GetFullPath(&path);
  return path;
}

void SfSetPathResult(CommandArgs* args, const std::string& path) {
  SetTextResult(args, path.data(), SInt32(path.size()));
}

// The selector of parameter 1, the default when it is not given.
SInt32 SfSelectorParam(const CommandArgs* args) {
  // Without a parameter the selector is 0, so APPLICATION FOLDER and APPLICATION FOLDER(0) answer
  // alike.
  return args->count >= 1 ? ParamLong(args, 1) : 0;
}

}  // namespace

std::string FolderPathText(const FSRef& folder) {
  // A reference without a POSIX path names no folder, and must not turn into a lone ':'.
  if (folder.posixPath.empty()) return std::string();
  std::string path = FSRefGetColonPath(folder);
  if (!path.empty() && path.back() != ':') path += ':';
  return path;
}

void FolderPathFromSpec(SInt16 volume, SInt32 folderID, StringPtr out) {
  FSRef folder;
  // A failed lookup is converted as empty text, so the caller's buffer is set on both outcomes.
  SfToPString(FSMakeRefFromFolderID(volume, folderID, &folder) == noErr ? FolderPathText(folder)
                                                                        : std::string(),
              out);
}

void AppFolderPathText(StringPtr out, SInt32 kind, bool create, bool posixForm) {
  SfToPString(SfAppFolderText(kind, create, posixForm), out);
}

std::string AppFolderPathBySelectorText(SInt32 selector, bool create) {
  // The range is checked before the table is indexed, since the selector comes straight from a
  // method or another caller.
  if (selector < 0 || selector >= SInt32(std::size(kSfAppFolders))) return std::string();
  const SfAppFolderEntry& entry = kSfAppFolders[selector];
  if (entry.kind < 0) return std::string();
  // The table can only add creation: selectors 1 and 2 make their folder even when the caller
  // passes false.
  return SfAppFolderText(entry.kind, create || entry.alwaysCreate, entry.posixForm);
}

void AppFolderPathBySelector(StringPtr out, SInt32 selector, bool create) {
  SfToPString(AppFolderPathBySelectorText(selector, create), out);
}

std::string DatabaseFolderPathText() {
  // A one-character name in the database folder, as every command resolves
  // it; without the name, the folder's path keeps its ':'.
  FSSpec spec;
  // fnfErr is as good as noErr here, because the item need not exist for its spec to be filled;
  // other errors mean there is no folder to name.
  const OSErr err = ResolveCommandPath("x", &spec);
  std::string path;
  if ((err != noErr && err != fnfErr) || !FSSpecToHFSPath(spec, &path) || path.size() < 2)
    return std::string();
  // Removes exactly one character, which is why the name looked up must be one character long:
  // "Disk:db:x" becomes "Disk:db:".
  path.pop_back();
  return path;
}

void DatabaseFolderPath(StringPtr out) { SfToPString(DatabaseFolderPathText(), out); }

std::string ApplicationPackagePathText() {
  // Climbs two parents: from pkg/Contents/MacOS to pkg/Contents, then to pkg. An unset executable
  // folder or a failed step gives an empty path.
  const FSRef executableFolder = shell::AppFolderPlace(shell::kAppFolderExecutable);
  FSRef above;
  FSRef package;
  if (executableFolder.posixPath.empty() || FSGetParentRef(executableFolder, &above) != noErr ||
      FSGetParentRef(above, &package) != noErr)
    return std::string();
  return FSRefGetColonPath(package);
}

void ApplicationPackagePath(StringPtr out) { SfToPString(ApplicationPackagePathText(), out); }

// One object for the whole process, returned by reference so that callers can install or replace
// the hooks. Both pointers are null until then, and Command715 tests each before calling it.
WebFolderHooks& FolderLocationWebHooks() {
  static WebFolderHooks hooks;
  return hooks;
}

// 485: an application folder by selector; OK tells whether there is one.
void Command485(CommandArgs* args, const CommandConstants&) {
  // Passing false leaves creation to the table, so asking for selector 0 does not make the
  // application data folder.
  const std::string path = AppFolderPathBySelectorText(SfSelectorParam(args), false);
  SfSetPathResult(args, path);
  SetOK(path.empty() ? 0 : 1);
}

// 486: the temporary items folder.
void Command486(CommandArgs* args, const CommandConstants&) {
  SfSetPathResult(args, SfWellKnownFolderPath(kLocalDomain, kTemporaryFolderType, true));
}

// 487: a system folder by selector.
void Command487(CommandArgs* args, const CommandConstants&) {
  const SInt32 selector = SfSelectorParam(args);
  // Stays empty for a selector outside the table, so the method gets an empty text. OK is not
  // touched in either case.
  std::string path;
  if (selector >= 0 && selector < SInt32(std::size(kSfSystemFolders))) {
    const SfSystemFolderEntry& entry = kSfSystemFolders[selector];
    path = SfWellKnownFolderPath(entry.domain, entry.type, entry.create);
  }
  SfSetPathResult(args, path);
}

// 491: the application package.
void Command491(CommandArgs* args, const CommandConstants&) {
  SfSetPathResult(args, ApplicationPackagePathText());
}

// 715: the web folder, the database folder while no web root is set.
void Command715(CommandArgs* args, const CommandConstants&) {
  // OK starts at 0 and becomes 1 only at the end, so the early return on an error leaves it at 0.
  SetOK(0);
  const WebFolderHooks& hooks = FolderLocationWebHooks();
  const std::string setting = hooks.rootSetting ? hooks.rootSetting() : std::string();
  std::string path;
  // An empty setting and "/" both mean no web root. With a real setting but no processWebFolder
  // hook the result is fnfErr and an empty path, not the database folder.
  if (!setting.empty() && setting != "/") {
    FSRef folder;
    const OSErr err =
        hooks.processWebFolder ? hooks.processWebFolder(setting, &folder) : OSErr(fnfErr);
    if (err != noErr) {
      SfSetPathResult(args, std::string());
      return;
    }
    path = FolderPathText(folder);
  } else {
    path = DatabaseFolderPathText();
  }
  SfSetPathResult(args, path);
  SetOK(1);
}

void RegisterFolderLocationCommands() {
  // The number registered here is the one the dispatcher finds the routine by, so it has to match
  // the command's own number.
  RegisterCommandRoutine(485, Command485);
  RegisterCommandRoutine(486, Command486);
  RegisterCommandRoutine(487, Command487);
  RegisterCommandRoutine(491, Command491);
  RegisterCommandRoutine(715, Command715);
}

}  // namespace language::commands
