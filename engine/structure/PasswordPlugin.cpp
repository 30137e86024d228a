// The plug-in is held by its shared object's handle for as long as it is
// loaded. The
// loaded flag is set only once the open request was accepted (and the
// identifier matched the binding), so every question asked while it is
// clear is answered by the database's own users and groups.
//
// Code the server runs must pass the trust check (shell/PluginTrust.h): a trusted
// folder, or a "PassCode.ppc", that fails it is refused
// and logged, and refusing a plug-in of a bound database refuses the
// database (-9936) rather than opening it with its own users.
#include "engine/structure/PasswordPlugin.h"

#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResources.h"
#include "platform/CodeLibraries.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/AppFolders.h"
#include "shell/PluginTrust.h"

namespace {

struct PasswordPluginState {
  void* library = nullptr;  // the shared object (platform/CodeLibraries.h)
  PasswordPluginEntry entry = nullptr;
  bool loaded = false;
  std::string folder;  // colon path of the folder it came from
};

PasswordPluginState& PluginState() {
  static PasswordPluginState state;
  return state;
}

void ForgetPlugin() { PluginState() = PasswordPluginState{}; }

// The folder that holds the application (kind 0).
FSRef PluginApplicationFolder() {
  const std::string colon = shell::AppFolderPath(shell::kAppFolderExecutable);
  FSRef folder;
  if (colon.empty() || FSMakeRefFromColonPath(colon, &folder) != noErr) return FSRef{};
  return folder;
}

// The structure's own file: the one recorded as the structure, else the current one.
SInt16 PluginStructureRefNum() {
  if (CPseudoResFile* base = GetBaseFile()) return base->RefNum();
  return CurPseudoResFile();
}

// The folder part of a POSIX path.
std::string PluginParentPath(const std::string& posix) {
  const size_t slash = posix.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : posix.substr(0, slash);
}

// The folder holding the open structure; empty when none is open.
FSRef PluginStructureFolder() {
  const CPseudoResFile* base = GetBaseFile();
  if (!base && CurPseudoResFile() > 0) base = FindPseudoResFile(CurPseudoResFile());
  if (!base) return FSRef{};
  FSRef file;
  if (FSMakeRefFromColonPath(base->Path(), &file) != noErr) return FSRef{};
  return FSRef{PluginParentPath(file.posixPath)};
}

void UnloadPluginLibrary(void* library) {
  if (library && !platform::UnloadCodeLibrary(library))
    platform::Logf(platform::LogLevel::kWarning, "the password plug-in did not unload");
}

// "PassCode.ppc" inside folder, when there is an item of that name.
bool FindPluginFile(const FSRef& folder, FSRef* file) {
  if (folder.posixPath.empty()) return false;
  if (FSMakeChildRef(folder, kPasswordPluginFileName, file) != noErr) return false;
  return FSRefExists(*file) == noErr;
}

// Loads the plug-in file into the state; false (logged) when it is not a
// loadable shared object with the entry point, or others may write it.
bool LoadPluginFile(const FSRef& file) {
  bool isFolder = false;
  if (FSRefExists(file, &isFolder) != noErr || isFolder) {
    platform::Logf(platform::LogLevel::kWarning,
                   "password plug-in %s is not a shared object: no plug-in is used",
                   file.posixPath.c_str());
    return false;
  }
  if (!shell::IsTrustedPluginItem(file, FSRef{PluginParentPath(file.posixPath)}, false,
                                  "password plug-in"))
    return false;
  void* library = platform::LoadCodeLibrary(file.posixPath);
  if (!library) {
    platform::Logf(platform::LogLevel::kWarning,
                   "password plug-in %s cannot be loaded as a shared object: no plug-in is used",
                   file.posixPath.c_str());
    return false;
  }
  auto entry = reinterpret_cast<PasswordPluginEntry>(
      platform::FindCodeSymbol(library, PASSWORD_PLUGIN_ENTRY_NAME, true));
  if (!entry) {
    platform::Logf(platform::LogLevel::kWarning,
                   "password plug-in %s has no entry point %s: no plug-in is used",
                   file.posixPath.c_str(), PASSWORD_PLUGIN_ENTRY_NAME);
    UnloadPluginLibrary(library);
    return false;
  }
  PluginState().library = library;
  PluginState().entry = entry;
  PluginState().folder = platform::ColonPathFromPosix(PluginParentPath(file.posixPath));
  return true;
}

// The identifier the structure is bound to; 0 when it is not bound.
SInt16 ReadPluginBinding(SInt16 structure) {
  if (structure <= 0) return 0;
  UsePseudoResFile(structure);
  Handle binding = Get1PseudoResource(kPasswordPluginBindingType, kPasswordPluginBindingId);
  if (!binding || GetHandleSize(binding) < 2) return 0;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*binding)));
}

// Stores the binding in the structure and writes the structure file.
OSErr WritePluginBinding(SInt16 structure, SInt16 identifier) {
  if (structure <= 0) return noErr;
  UsePseudoResFile(structure);
  Handle binding = NewHandleClear(2);
  if (!binding) return MemError();
  platform::WriteBE16(reinterpret_cast<UInt8*>(*binding), UInt16(identifier));
  AddPseudoResource(binding, kPasswordPluginBindingType, kPasswordPluginBindingId);
  OSErr err = PseudoResError();
  if (err != noErr) {
    DisposeHandle(binding);
    return err;
  }
  UpdatePseudoResFile(structure);
  return PseudoResError();
}

SInt16 CallPlugin(PasswordPluginBlock* block) { return PluginState().entry(block); }

// A question of two numbers: the plug-in's result, -1 when none is loaded.
SInt16 PluginQuestion(SInt16 request, SInt16 first, SInt16 second) {
  if (!PluginState().loaded) return -1;
  PasswordPluginBlock block{};
  block.request = request;
  block.first = first;
  block.second = second;
  return CallPlugin(&block);
}

}  // namespace

OSErr LoadPasswordPlugin(bool newDatabase) {
  const SInt16 savedFile = CurPseudoResFile();
  ClosePasswordPlugin();
  const SInt16 structure = PluginStructureRefNum();
  const SInt16 bound = newDatabase ? 0 : ReadPluginBinding(structure);

  if (!newDatabase) {
    FSRef beside;
    if (FindPluginFile(PluginStructureFolder(), &beside))
      platform::Logf(platform::LogLevel::kWarning,
                     "%s lies beside the structure and is ignored: plug-ins load only from the "
                     "application's folder and the trusted plug-in folder",
                     beside.posixPath.c_str());
  }
  FSRef file;
  bool found = false;
  for (const FSRef& folder : {PluginApplicationFolder(), shell::TrustedPluginFolder()})
    if (FindPluginFile(folder, &file)) {
      found = LoadPluginFile(file);
      break;
    }

  OSErr result = noErr;
  if (found) {
    PasswordPluginBlock block{};
    block.request = kPasswordPluginOpen;
    result = CallPlugin(&block);
    if (result == noErr && bound != 0 && SInt16(block.identifier & 0xFFFF) != bound) {
      platform::Logf(platform::LogLevel::kError,
                     "the password plug-in %s reports identifier %d, the database is bound to %d",
                     file.posixPath.c_str(), int(block.identifier & 0xFFFF), int(UInt16(bound)));
      result = kErrPasswordPluginRefused;
    }
    if (result == noErr) {
      PluginState().loaded = true;
      if (bound == 0) result = WritePluginBinding(structure, SInt16(block.identifier & 0xFFFF));
      if (result != noErr) ClosePasswordPlugin();
    } else {
      if (result != kErrPasswordPluginRefused)
        platform::Logf(platform::LogLevel::kError, "the password plug-in %s refused to open (%d)",
                       file.posixPath.c_str(), int(result));
      UnloadPluginLibrary(PluginState().library);
      ForgetPlugin();
    }
  } else if (bound != 0) {
    platform::Logf(platform::LogLevel::kError,
                   "the database is bound to password plug-in %d, which is not installed",
                   int(UInt16(bound)));
    result = kErrPasswordPluginRefused;
  }
  if (savedFile > 0) UsePseudoResFile(savedFile);
  SetPseudoResError(noErr);
  return result;
}

void ClosePasswordPlugin() {
  PasswordPluginState& s = PluginState();
  if (s.loaded) {
    PasswordPluginBlock block{};
    block.request = kPasswordPluginClose;
    IgnoreError(CallPlugin(&block), "the close request's result means nothing");
  }
  UnloadPluginLibrary(s.library);
  ForgetPlugin();
}

bool PasswordPluginInUse() { return PluginState().loaded; }

SInt16 PasswordPluginAllRights(SInt16 user) {
  return PluginQuestion(kPasswordPluginHasAllRights, user, 0);
}

SInt16 PasswordPluginMembership(SInt16 user, SInt16 group) {
  return PluginQuestion(kPasswordPluginIsMember, user, group);
}

SInt16 PasswordPluginReadEntry(SInt16 position, Str255 name, SInt16* number) {
  return SInt16(ExternalGetUserName(position, name, number) ? 0 : 1);
}

PasswordPluginHooks& CurrentPasswordPluginHooks() {
  static PasswordPluginHooks hooks;
  return hooks;
}

bool PasswordPluginLoaded() {
  auto* loaded = CurrentPasswordPluginHooks().loaded;
  return loaded != nullptr && loaded();
}

std::string PasswordPluginFolder() {
  return PluginState().loaded ? PluginState().folder : std::string();
}

SInt16 SendPasswordPluginRequest(PasswordPluginBlock* block) {
  if (!PluginState().loaded || block->request == kPasswordPluginOpen) return -1;
  return CallPlugin(block);
}

bool ExternalHasAllRights(SInt16 user) {
  return PluginQuestion(kPasswordPluginHasAllRights, user, 0) == 0;
}

bool ExternalIsMember(SInt16 user, SInt16 group) {
  return PluginQuestion(kPasswordPluginIsMember, user, group) == 0;
}

SInt16 ExternalCountEntries() {
  PasswordPluginBlock block{};
  block.request = kPasswordPluginCountEntries;
  if (SendPasswordPluginRequest(&block) != 0) return 0;
  return block.first;
}

bool ExternalGetUserName(SInt16 position, StringPtr name, SInt16* number) {
  name[0] = 0;
  *number = 0;
  PasswordPluginBlock block{};
  block.request = kPasswordPluginReadEntry;
  block.first = position;
  block.firstData = name;
  block.secondData = number;
  if (SendPasswordPluginRequest(&block) == 0) return true;
  // The plug-in may have written part of an answer before it failed.
  name[0] = 0;
  *number = 0;
  return false;
}

SInt16 ExternalLogIn(SInt16* user) {
  PasswordPluginBlock block{};
  block.request = kPasswordPluginLogIn;
  block.first = -1;
  const SInt16 result = SendPasswordPluginRequest(&block);
  *user = result == 0 ? block.first : -1;
  return result;
}

SInt16 ExternalClientMessage(const void* data, SInt16 length, PasswordPluginBlock* reply) {
  *reply = PasswordPluginBlock{};
  reply->request = kPasswordPluginClientMessage;
  reply->first = length;
  reply->firstData = const_cast<void*>(data);
  const SInt16 result = SendPasswordPluginRequest(reply);
  if (!PluginState().loaded) {
    reply->second = 0;
    reply->secondData = nullptr;
  }
  return result;
}

void ExternalReleaseReply(PasswordPluginBlock* reply) {
  reply->request = kPasswordPluginReleaseReply;
  IgnoreError(SendPasswordPluginRequest(reply), "releasing a reply has no result");
  reply->second = 0;
  reply->secondData = nullptr;
}

namespace password_plugin {
void ResetForTests() {
  UnloadPluginLibrary(PluginState().library);
  ForgetPlugin();
}
}  // namespace password_plugin
