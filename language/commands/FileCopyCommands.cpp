#include "language/commands/FileCopyCommands.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/FolderCommands.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"

namespace language::commands {

namespace {

// Splits a path at its last separator (':', or '/' in a POSIX path): the
// folder part keeps the separator, a path without one has none.
void CpSplit(const std::string& text, std::string* folder, std::string* name) {
  const char separator = !text.empty() && text.front() == '/' ? '/' : ':';
  const size_t at = text.rfind(separator);
  if (at == std::string::npos) {
    folder->clear();
    *name = text;
    return;
  }
  *folder = text.substr(0, at + 1);
  *name = text.substr(at + 1);
}

// Moves the item into the destination's folder when the folder parts
// differ, then renames it when the names differ.
OSErr CpMove(const std::string& source, const std::string& destination) {
  FSRef item;
  if (OSErr err = ResolveCommandRef(source, &item)) return err;
  std::string fromFolder, fromName, toFolder, toName;
  CpSplit(source, &fromFolder, &fromName);
  CpSplit(destination, &toFolder, &toName);
  FSRef oldParent;
  if (OSErr err = FSGetParentRef(item, &oldParent)) return err;
  if (fromFolder != toFolder && !toFolder.empty()) {
    FSRef folder;
    OSErr err = ResolveCommandRef(toFolder, &folder);
    if (err == noErr) err = FSMoveObject(item, folder, &item);
    if (err != noErr) return err;
  }
  if (fromName != toName && !toName.empty())
    if (OSErr err = FSRenameObject(item, toName, &item)) return err;
  // Both folders' entries must survive a power cut once OK says so.
  if (OSErr err = FSSyncParentFolder(item)) return err;
  return FSSyncFolder(oldParent);
}

// A name for the copy being written beside the destination, unique in this
// run and hidden from listings while it exists.
std::string CpTemporaryName() {
  static UInt32 counter = 0;
  return ".q7copy." + std::to_string(getpid()) + "." + std::to_string(++counter);
}

// The forks a copy holds, closed on every way out.
struct CpForks {
  SInt16 from = 0;
  SInt16 to = 0;
  ~CpForks() { Close(); }
  void Close() {
    if (from != 0) IgnoreStatus(FSCloseFork(from), "a fork only read");
    if (to != 0) IgnoreStatus(FSCloseFork(to), "a copy that failed is deleted");
    from = to = 0;
  }
};

void CpYield() {
  if (auto yield = CommandDispatchSeams().yieldIfSliceExpired)
    yield();
  else
    shell::YieldIfSliceExpired();
}

// Writes the copy's bytes in pieces and makes them durable.
OSErr CpCopyBytes(CpForks& forks) {
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(forks.from, &size)) return err;
  if (OSErr err = FSSetForkSize(forks.to, fsFromStart, size)) return err;
  std::unique_ptr<char[]> piece(new (std::nothrow) char[kCopyPieceBytes]);
  if (!piece) return memFullErr;
  for (SInt64 at = 0; at < size;) {
    const SInt32 want = SInt32(std::min<SInt64>(kCopyPieceBytes, size - at));
    SInt32 got = 0, put = 0;
    if (OSErr err = FSReadFork(forks.from, fsFromStart, at, want, piece.get(), &got)) return err;
    if (OSErr err = FSWriteFork(forks.to, fsFromStart, at, got, piece.get(), &put)) return err;
    at += want;
    CpYield();
  }
  return FSFlushFork(forks.to);
}

// The reference of an existing document, else folder, at a method's path.
OSErr CpExistingItem(const std::string& text, FSRef* ref) {
  OSErr err = ResolveCommandRef(text, ref);
  if (err == noErr) err = FSRefExists(*ref);
  return err;
}

}  // namespace

OSErr CopyDocument(const std::string& source, const std::string& destination, bool replace,
                   bool* same) {
  *same = false;
  FSRef from, to;
  OSErr err = ResolveCommandRef(source, &from);
  if (err == noErr) err = FSItemBehindLink(from, &from);
  FSCatalogInfo info;
  if (err == noErr) err = FSGetCatalogInfo(from, &info);
  if (err == noErr && info.isFolder) err = fnfErr;
  if (err != noErr) return err;
  err = ResolveCommandRef(destination, &to);
  if (err == fnfErr && to.posixPath.empty()) return fnfErr;
  if (err != noErr && err != fnfErr) return err;
  const bool existed = err == noErr;
  FSCatalogInfo old;
  if (existed) {
    if (OSErr e = FSItemBehindLink(to, &to)) return e;
    if (OSErr e = FSGetCatalogInfo(to, &old)) return e;
    if (old.isFolder) return dupFNErr;
    if (old.volumeID == info.volumeID && old.nodeID == info.nodeID) {
      *same = true;
      return noErr;
    }
    if (replace) {
      if (OSErr e = FSDeleteObject(to)) return e;
    } else if (old.locked) {
      return fLckdErr;
    }
  }
  FSRef folder, temp;
  if (OSErr e = FSGetParentRef(to, &folder)) return e;
  if (OSErr e = FSMakeChildRef(folder, CpTemporaryName(), &temp)) return e;
  CpForks forks;
  if (OSErr e = FSOpenFork(from, fsRdPerm, &forks.from)) return e;
  err = FSCreateReplacementFile(from, temp);
  if (err == noErr) err = FSSetFinderInfo(temp, info.fileType, info.fileCreator, info.finderFlags);
  if (err == noErr) err = FSOpenFork(temp, fsRdWrPerm, &forks.to);
  if (err == noErr) err = CpCopyBytes(forks);
  forks.Close();
  FSCatalogInfo made;
  if (err == noErr && existed && !replace && (err = FSGetCatalogInfo(temp, &made)) == noErr)
    err = FSSetCatalogDates(temp, old.createDate, made.contentModDate);
  if (err == noErr && info.locked) err = FSSetLocked(temp, true);
  if (err == noErr) err = FSReplaceObject(temp, to);
  if (err != noErr) {
    IgnoreStatus(FSSetLocked(temp, false), "the copy is deleted next");
    IgnoreStatus(FSDeleteObject(temp), "a copy that never took the destination's place");
    return err;
  }
  return FSSyncParentFolder(to);
}

// Moves and renames a document or folder.
void Command540(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written, destination;
  const std::string source = ParamPathText(args, 1, written);
  const OSErr err = CpMove(source, ParamPathText(args, 2, destination));
  FinishFileCommand(kItemMoving, err, written);
}

// Copies a document: data, type, creator, flags, permissions and the lock.
void Command541(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written, destinationText;
  const std::string source = ParamPathText(args, 1, written);
  const std::string destination = ParamPathText(args, 2, destinationText);
  if (source == destination) return;
  bool same = false;
  const OSErr err = CopyDocument(source, destination, OperatorMarker(args, 3) == 3, &same);
  if (same) {
    LastFileError() = noErr;
    return;
  }
  FinishFileCommand(kItemCopying, err, written);
}

// Makes an alias (a symbolic link) to a document, else a folder.
void Command694(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 targetText, aliasText;
  FSRef target, alias;
  const std::string targetPath = ParamPathText(args, 1, targetText);
  OSErr err = ResolveCommandRef(ParamPathText(args, 2, aliasText), &alias);
  if (err == fnfErr && !alias.posixPath.empty()) err = noErr;
  if (err == noErr && FSRefGetColonPath(alias).size() < 4) err = bdNamErr;
  if (err == noErr && FSIsOpenForkFile(alias)) err = fBsyErr;
  if (err == noErr) err = CpExistingItem(targetPath, &target);
  if (err == noErr) err = FSMakeAlias(alias, target);
  if (err == noErr) err = FSSyncParentFolder(alias);
  LastFileError() = err;
  SetOK(err == noErr ? 1 : 0);
}

// The full path of the item an alias refers to; a document that is no
// alias gives its own.
void Command695(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  SetArgumentTextFromBuffer(*args, 2, "", 0);
  Str255 written;
  FSRef item;
  OSErr err = CpExistingItem(ParamPathText(args, 1, written), &item);
  bool isFolder = false;
  if (err == noErr) err = FSResolveAliasFile(item, &item, &isFolder);
  LastFileError() = err;
  if (err != noErr) return;
  std::string path = FSRefGetColonPath(item);
  if (isFolder && path.back() != ':') path += ':';
  SetArgumentTextFromBuffer(*args, 2, path.data(), SInt32(path.size()));
  SetOK(1);
}

// There is no file browser to show the item in: the request is logged and
// OK stays 0.
void Command922(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  Str255 written;
  FSRef item;
  if (CpExistingItem(ParamPathText(args, 1, written), &item) != noErr) return;
  platform::Log(platform::LogLevel::kInfo, "show on disk (no file browser): " + item.posixPath);
}

void RegisterFileCopyCommands() {
  RegisterCommandRoutine(540, Command540);
  RegisterCommandRoutine(541, Command541);
  RegisterCommandRoutine(694, Command694);
  RegisterCommandRoutine(695, Command695);
  RegisterCommandRoutine(922, Command922);
}

}  // namespace language::commands
