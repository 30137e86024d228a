#include "language/commands/FolderCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/CommandPaths.h"
#include "language/core/LangValue.h"
#include "language/core/VariableRef.h"
#include "platform/VolumeFolderIds.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

constexpr SInt16 kItemArrayFilling = 62;

void FcToPString(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// The volume a path names by itself ("Name" or "Name:"), "" when it names
// none: only a path whose one ':' is its last character can.
std::string FcVolumeNamed(const std::string& text) {
  if (text.empty() || text.front() == ':' || text.front() == '/') return "";
  const size_t colon = text.find(':');
  if (colon != std::string::npos && colon + 1 != text.size()) return "";
  const std::string name = text.substr(0, colon);
  std::string volume;
  for (SInt32 i = 1; FSGetIndexedVolumeName(i, &volume) == noErr; ++i)
    if (volume == name) return name;
  return "";
}

// The folder a listing reads: a volume's root, else the resolved path, where
// a full path on no mounted volume lies in the database folder.
OSErr FcListedFolder(const std::string& text, FSRef* folder) {
  const std::string volume = FcVolumeNamed(text);
  if (!volume.empty()) return FSMakeRefFromColonPath(volume + ":", folder);
  OSErr err = ResolveCommandRef(text, folder);
  const size_t colon = text.find(':');
  if ((err == fnfErr || err == nsvErr) && colon != std::string::npos && colon != 0 &&
      text.front() != '/' && FcVolumeNamed(text.substr(0, colon + 1)).empty())
    err = ResolveCommandRef(":" + text, folder);
  if (err != noErr) return err;
  bool isFolder = false;
  if (OSErr exists = FSRefExists(*folder, &isFolder)) return exists;
  // A document is no folder to list.
  return isFolder ? OSErr(noErr) : OSErr(dirNFErr);
}

// Fills text array parameter i with the names; a memory failure reports
// item 62 and leaves the variable as it was. False on that failure.
bool FcStoreNames(CommandArgs* args, SInt16 i, const std::vector<std::string>& names) {
  LastFileError() = noErr;
  PrepareTextArrayArgument(*args, i, 0);
  for (const std::string& name : names) {
    Str255 text;
    FcToPString(name, text);
    AppendTextArrayElement(text);
  }
  if (LastFileError() != noErr) {
    DisposeValue(&WorkValue());
    PreviousValue() = LangValue{};
    ReportMemoryFailure(kItemArrayFilling);
    return false;
  }
  if (shell::LanguageErrorCode() != 0) {
    DisposeValue(&WorkValue());
    return false;
  }
  StoreArrayArgument(*args, i, &WorkValue());
  return true;
}

}  // namespace

OSErr ListFolderNames(const FSRef& folder, bool folders, std::vector<std::string>* names) {
  FSIterator* it = nullptr;
  if (OSErr err = FSOpenIterator(folder, &it)) return err;
  FSRef item;
  OSErr err;
  while ((err = FSGetNextItem(it, &item)) == noErr) {
    bool isFolder = false;
    if (FSRefExists(item, &isFolder) != noErr) continue;  // a link to nothing
    if (isFolder == folders) names->push_back(FSRefGetName(item));
  }
  FSCloseIterator(it);
  if (err != errFSNoMoreItems) return err;
  std::sort(names->begin(), names->end());
  return noErr;
}

std::string ParamPathText(const CommandArgs* args, SInt16 i, Str255 written) {
  ParamText(args, i, written);
  return std::string(reinterpret_cast<const char*>(written + 1), written[0]);
}

OSErr ResolveCommandRef(const std::string& text, FSRef* ref) {
  FSSpec spec;
  spec.name[0] = 0;
  const OSErr err = ResolveCommandPath(text, &spec);
  if (err != noErr && err != fnfErr) return err;
  // A missing folder leaves the specification unfilled: nothing can be made.
  if (err == fnfErr && spec.name[0] == 0) return fnfErr;
  const OSErr made = FSpMakeFSRef(spec, ref);
  return made == dirNFErr ? OSErr(fnfErr) : made;
}

void ReportPathError(SInt16 item, OSErr err, ConstStr255Param written) {
  shell::ReportFileError(item, err, written);
  LastFileError() = err;
}

void FinishFileCommand(SInt16 item, OSErr err, ConstStr255Param written) {
  if (err != noErr) {
    ReportPathError(item, err, written);
    return;
  }
  LastFileError() = noErr;
  SetOK(1);
}

void StoreByteCount(CommandArgs& args, SInt16 i, SInt64 count) {
  CommandParam* param = ArgumentParam(args, i);
  if (param == nullptr) return;
  if (param->kind == kParamVariable && GetArgumentType(args, i) != kLongintType) {
    VariableRef ref = MakeVariableRef(*param);
    SetVariableRefReal(&ref, double(count));
    return;
  }
  SetArgumentLong(args, i, SInt32(std::min<SInt64>(count, 2147483647)));
}

// Volume list: every mounted volume's name, the start-up volume first.
void Command471(CommandArgs* args, const CommandConstants&) {
  std::vector<std::string> names;
  std::string name;
  for (SInt32 i = 1; FSGetIndexedVolumeName(i, &name) == noErr; ++i) names.push_back(name);
  FcStoreNames(args, 1, names);
}

// Volume sizes: total, used and free bytes of a volume named with or
// without its trailing ':'.
void Command472(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written;
  std::string name = ParamPathText(args, 1, written);
  if (name.empty() || name.back() != ':') name += ':';
  SInt64 total = 0, free = 0;
  FSRef root;
  OSErr err = FcVolumeNamed(name).empty() ? OSErr(nsvErr) : OSErr(noErr);
  if (err == noErr) err = FSMakeRefFromColonPath(name, &root);
  if (err == noErr) err = FSGetVolumeSizes(root, &free, &total);
  if (err != noErr) total = free = 0;
  StoreByteCount(*args, 2, total);
  StoreByteCount(*args, 3, total - free);
  StoreByteCount(*args, 4, free);
  FinishFileCommand(kItemFolderListing, err, written);
}

// Folder listing: 473 the subfolders, 474 the documents.
void Command473(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written;
  const std::string text = ParamPathText(args, 1, written);
  FSRef folder;
  std::vector<std::string> names;
  OSErr err = FcListedFolder(text, &folder);
  if (err == noErr) err = ListFolderNames(folder, args->command == 473, &names);
  if (err != noErr) {
    ReportPathError(kItemFolderListing, err, written);
    return;
  }
  if (FcStoreNames(args, 2, names)) SetOK(1);
}

// Creates a folder whose parent exists.
void Command475(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written;
  const std::string text = ParamPathText(args, 1, written);
  FSRef folder;
  OSErr err = ResolveCommandRef(text, &folder);
  if (err == noErr) {
    err = dupFNErr;
  } else if (err == fnfErr && !folder.posixPath.empty()) {
    err = FSCreateFolderPath(folder);
    // Acknowledged only once the parent's entry survives a power cut.
    if (err == noErr) err = FSSyncParentFolder(folder);
  }
  FinishFileCommand(kItemFolderCreation, err, written);
}

// What a path names: 0 a folder, 1 a document, else the file error. Never
// reports, and leaves no error behind.
void Command476(CommandArgs* args, const CommandConstants&) {
  Str255 written;
  FSRef ref;
  OSErr err = ResolveCommandRef(ParamPathText(args, 1, written), &ref);
  bool isFolder = false;
  if (err == noErr) err = FSRefExists(ref, &isFolder);
  SetNumber(args, err != noErr ? err : isFolder ? 0 : 1);
  LastFileError() = noErr;
}

// Deletes an empty folder: -43 when there is none, -47 when it cannot go.
void Command693(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written;
  FSRef folder;
  OSErr err = ResolveCommandRef(ParamPathText(args, 1, written), &folder);
  bool isFolder = false;
  if (err == noErr) err = FSRefExists(folder, &isFolder);
  if (err == noErr && !isFolder) err = fnfErr;
  if (err != noErr) {
    err = fnfErr;
  } else if (FSDeleteObject(folder) != noErr) {
    err = fBsyErr;
  } else {
    err = FSSyncParentFolder(folder);
  }
  FinishFileCommand(kItemCopying, err, written);
}

void RegisterFolderCommands() {
  RegisterCommandRoutine(471, Command471);
  RegisterCommandRoutine(472, Command472);
  RegisterCommandRoutine(473, Command473);
  RegisterCommandRoutine(474, Command473);
  RegisterCommandRoutine(475, Command475);
  RegisterCommandRoutine(476, Command476);
  RegisterCommandRoutine(693, Command693);
}

}  // namespace language::commands
